/*
 * Pulls plain text out of a .docx: the archive is opened, its main part located and inflated under
 * a size cap, then parsed as XML and walked recursively. ReadDocxText does the archive half and
 * hands the bytes to DocumentXmlToText, which also works alone on XML in memory. BodyText appends
 * to one output string and carries the field state and nesting depth through the walk. On failure
 * a short reason goes to why and the caller's text stays unchanged.
 */
#include "tools/build_3party/docx_reader.h"

#include <pugixml.hpp>

#include <cstring>
#include <vector>

#include "tools/build_3party/limits.h"
#include "tools/build_3party/zip_handles.h"

namespace b3p {
namespace {

// Element names without their prefix: documents use "w:" by convention, but
// the prefix is the writer's choice.
const char* LocalName(const pugi::xml_node& node) {
  // For "w:p" this gives "p". A text node has an empty name, so it matches none of the element
  // names compared here.
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& node, const char* local) {
  return std::strcmp(LocalName(node), local) == 0;
}

// A missing attribute yields "", not null, so callers can compare or copy the result unchecked.
// The pointer belongs to the parsed document.
const char* AttributeOf(const pugi::xml_node& node, const char* local) {
  for (pugi::xml_attribute a : node.attributes()) {
    const char* name = a.name();
    const char* colon = std::strrchr(name, ':');
    if (std::strcmp(colon ? colon + 1 : name, local) == 0) return a.value();
  }
  return "";
}

// Walks the body in document order. Complex fields (fldChar begin /
// separate / end) nest; between begin and separate is the field code.
class BodyText {
 public:
  explicit BodyText(std::string& out) : out_(out) {}

  // False when the elements nest deeper than any real document does; the
  // walk is recursive and a crafted file must not exhaust the stack.
  bool Read(const pugi::xml_node& body) {
    Block(body);
    return !tooDeep_;
  }

 private:
  static constexpr int kMaxDepth = 200;

  // Counts one level of nesting for the lifetime of a walk step.
  struct Level {
    // The body is level 1, a paragraph in it level 2, its run level 3; level 201 sets the flag. It
    // stays set, so later steps return at once and the walk unwinds quickly.
    explicit Level(BodyText& t) : t_(t) { t_.tooDeep_ = t_.tooDeep_ || ++t_.depth_ > kMaxDepth; }
    ~Level() { --t_.depth_; }
    BodyText& t_;
  };

  // Wrappers are walked in place, which keeps their paragraphs in document order. An element not
  // named here, such as the section properties, adds no text. An empty paragraph still gives its
  // line break.
  void Block(const pugi::xml_node& parent) {
    Level level(*this);
    if (tooDeep_) return;
    for (pugi::xml_node n : parent.children()) {
      if (Is(n, "p")) {
        Inline(n);
        out_ += '\n';
      } else if (Is(n, "tbl")) {
        Table(n);
      } else if (Is(n, "sdt") || Is(n, "sdtContent") || Is(n, "customXml") || Is(n, "ins")) {
        Block(n);
      }
    }
  }

  // Cells "a" and "b" give "a\tb\n". An empty cell still gets its tab, so columns stay aligned.
  void Table(const pugi::xml_node& tbl) {
    for (pugi::xml_node row : tbl.children()) {
      if (!Is(row, "tr")) continue;
      bool first = true;
      for (pugi::xml_node cell : row.children()) {
        if (!Is(cell, "tc")) continue;
        if (!first) out_ += '\t';
        first = false;
        CellText(cell);
      }
      out_ += '\n';
    }
  }

  // A cell's paragraphs share its line, joined by a blank.
  void CellText(const pugi::xml_node& cell) {
    std::string saved;
    // The text so far is set aside so that Block fills an empty string; the line breaks replaced
    // below are then the cell's alone.
    saved.swap(out_);
    Block(cell);
    std::string text;
    text.swap(out_);
    out_.swap(saved);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Paragraphs "a" and "b" arrive as "a\nb\n", lose the last break above and become "a b". Rows
    // of a nested table are joined the same way.
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    out_ += text;
  }

  void Inline(const pugi::xml_node& parent) {
    Level level(*this);
    if (tooDeep_) return;
    for (pugi::xml_node n : parent.children()) {
      const char* name = LocalName(n);
      // Unknown elements are entered further down, so whatever must not reach the text has to be
      // listed here. Paragraph properties, for one, hold tab stops that are also named "tab" and
      // would come out as tabs.
      if (!std::strcmp(name, "del") || !std::strcmp(name, "moveFrom") ||
          !std::strcmp(name, "instrText") || !std::strcmp(name, "delText") ||
          !std::strcmp(name, "pPr") || !std::strcmp(name, "rPr") ||
          !std::strcmp(name, "footnoteReference") || !std::strcmp(name, "endnoteReference") ||
          !std::strcmp(name, "drawing") || !std::strcmp(name, "pict") ||
          !std::strcmp(name, "AlternateContent") || !std::strcmp(name, "object")) {
        continue;
      }
      if (!std::strcmp(name, "fldChar")) {
        // The field state lives in the object, not in this call, so a field may begin in one
        // paragraph and end in another.
        Field(AttributeOf(n, "fldCharType"));
      } else if (!std::strcmp(name, "t")) {
        if (!InFieldCode()) out_ += n.text().get();
      } else if (!std::strcmp(name, "tab")) {
        if (!InFieldCode()) out_ += '\t';
      } else if (!std::strcmp(name, "br") || !std::strcmp(name, "cr")) {
        if (!InFieldCode()) out_ += '\n';
      } else if (!std::strcmp(name, "noBreakHyphen")) {
        if (!InFieldCode()) out_ += '-';
      } else {
        Inline(n);  // runs, hyperlinks, smart tags, simple fields, insertions
      }
    }
  }

  // A plain field goes from "begin" (code, withheld) through "separate" (result, kept) to "end". A
  // stray "separate" or "end" with no field open changes nothing.
  void Field(const char* type) {
    if (!std::strcmp(type, "begin")) {
      inCode_.push_back(true);
      ++codeDepth_;
    } else if (!std::strcmp(type, "separate")) {
      if (!inCode_.empty() && inCode_.back()) {
        inCode_.back() = false;
        --codeDepth_;
      }
    } else if (!std::strcmp(type, "end") && !inCode_.empty()) {
      // A field without a "separate" is still in its code part here and must give back its count,
      // or all later text would be withheld.
      if (inCode_.back()) --codeDepth_;
      inCode_.pop_back();
    }
  }

  // Looks at all open fields, not just the innermost: the result of a field nested in another's
  // code part is itself code. There codeDepth_ drops from 2 to 1 at the inner "separate", and the
  // text stays withheld.
  bool InFieldCode() const { return codeDepth_ > 0; }

  std::string& out_;
  std::vector<bool> inCode_;  // per open field: still in its code part
  // Equals the number of true entries in inCode_.
  size_t codeDepth_ = 0;
  int depth_ = 0;
  bool tooDeep_ = false;
};

// Reads one entry whole, refusing more than `cap` bytes whatever the
// archive's directory claims.
bool ReadEntry(zip_t* zip, zip_int64_t index, size_t cap, std::string& data, std::string& why) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
    why = "the document part cannot be read";
    return false;
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    why = "the document is encrypted";
    return false;
  }
  // Turns away an honest oversized entry before inflating it; the check in the read loop holds
  // when the stated size is absent or wrong.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > cap) {
    why = "the document part is larger than the limit";
    return false;
  }
  ZipEntry entry(zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0));
  if (!entry) {
    why = "the document part cannot be opened";
    return false;
  }
  data.clear();
  std::vector<char> chunk(1 << 16);
  for (;;) {
    zip_int64_t n = zip_fread(entry.get(), chunk.data(), chunk.size());
    if (n < 0) {
      why = "the document is damaged";
      return false;
    }
    if (n == 0) break;
    // Checked before appending, so data never grows past cap.
    if (data.size() + static_cast<size_t>(n) > cap) {
      why = "the document part is larger than the limit";
      return false;
    }
    data.append(chunk.data(), static_cast<size_t>(n));
  }
  return true;
}

// The main part's name: word/document.xml by convention, else the target
// of the package's officeDocument relationship.
std::string MainPartName(zip_t* zip) {
  if (zip_name_locate(zip, "word/document.xml", 0) >= 0) return "word/document.xml";
  zip_int64_t rels = zip_name_locate(zip, "_rels/.rels", 0);
  std::string xml, why;
  // The reason is dropped: an empty name makes ReadDocxText report "not a Word document".
  if (rels < 0 || !ReadEntry(zip, rels, 1 << 20, xml, why)) return "";
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return "";
  for (pugi::xml_node r : doc.document_element().children()) {
    std::string type = AttributeOf(r, "Type");
    const std::string suffix = "/officeDocument";
    // Only the end is compared, because the namespace in front differs between transitional and
    // strict documents.
    if (type.size() < suffix.size() || type.compare(type.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    // A target may be written from the package root, as "/word/document.xml", while entry names in
    // the archive have no leading slash.
    std::string target = AttributeOf(r, "Target");
    while (!target.empty() && target[0] == '/') target.erase(0, 1);
    return target;
  }
  return "";
}

}  // namespace

bool DocumentXmlToText(const char* xml, size_t size, std::string& utf8, std::string& why) {
  pugi::xml_document doc;
  // Without parse_ws_pcdata a run holding only a blank would lose its text, and the words around
  // it would join.
  pugi::xml_parse_result parsed = doc.load_buffer(xml, size, pugi::parse_default | pugi::parse_ws_pcdata);
  if (!parsed) {
    why = "the document is damaged";
    return false;
  }
  pugi::xml_node root = doc.document_element();
  pugi::xml_node body;
  for (pugi::xml_node n : root.children()) {
    if (Is(n, "body")) body = n;
  }
  if (!Is(root, "document") || !body) {
    why = "not a Word document";
    return false;
  }
  std::string out;
  if (!BodyText(out).Read(body)) {
    why = "the document is nested too deeply";
    return false;
  }
  // Swapped in only after the whole walk succeeded, so a failure leaves the caller's string as it
  // was.
  utf8.swap(out);
  return true;
}

bool ReadDocxText(const std::string& path, std::string& utf8, std::string& why) {
  int err = 0;
  ZipArchive zip(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
  if (!zip) {
    why = err == ZIP_ER_NOZIP || err == ZIP_ER_INCONS ? "not a Word document or damaged"
                                                        : "the document cannot be opened";
    return false;
  }
  std::string part = MainPartName(zip.get());
  zip_int64_t index = part.empty() ? -1 : zip_name_locate(zip.get(), part.c_str(), 0);
  if (index < 0) {
    why = "not a Word document";
    return false;
  }
  std::string xml;
  if (!ReadEntry(zip.get(), index, kMaxDocumentXmlBytes, xml, why)) return false;
  return DocumentXmlToText(xml.data(), xml.size(), utf8, why);
}

}  // namespace b3p
