#include "ui/path_text.h"

#include "support/shown_text.h"
#include "support/strings.h"

namespace vlui {
namespace {

constexpr char16_t kByteBase = 0xDC00;

// The code point of the well-formed UTF-8 sequence at p and its length
// (1-4), or 0 when the bytes there are not one.
int DecodeOne(const unsigned char* p, size_t left, char32_t* cp) {
  const unsigned char c = p[0];
  int n = 0;
  char32_t value = 0, min = 0;
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, value = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, value = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, value = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < static_cast<size_t>(n)) return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return n;
}

}  // namespace

QString PathText(const std::string& bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const int n = DecodeOne(p + i, bytes.size() - i, &cp);
    if (n == 0) {
      out += QChar(static_cast<char16_t>(kByteBase + p[i]));
      ++i;
      continue;
    }
    if (QChar::requiresSurrogates(cp)) {
      out += QChar(QChar::highSurrogate(cp));
      out += QChar(QChar::lowSurrogate(cp));
    } else {
      out += QChar(static_cast<char16_t>(cp));
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

std::string PathBytes(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      vl::AppendUtf8(out, QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
      ++i;
    } else if (u >= kByteBase + 0x80 && u <= kByteBase + 0xFF) {
      out += static_cast<char>(u - kByteBase);
    } else if (QChar::isSurrogate(u)) {
      vl::AppendUtf8(out, 0xFFFD);  // a stray half of a pair: no name holds one
    } else {
      vl::AppendUtf8(out, u);
    }
  }
  return out;
}

QStringList PathArguments(int argc, char** argv) {
  QStringList out;
  for (int i = 1; i < argc && argv[i]; ++i) out << PathText(argv[i]);
  return out;
}

QString ShownName(const std::string& bytes) { return QString::fromStdString(vl::ShownText(bytes)); }

QString ShownPath(const QString& text) { return ShownName(PathBytes(text)); }

}  // namespace vlui
