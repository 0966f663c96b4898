#pragma once
// File names between the system's bytes and the toolkit's UTF-16 text.
// Qt decodes a name that is not UTF-8 with U+FFFD in place of its bytes,
// after which no file of that name can be found. Here a byte that is not
// part of valid UTF-8 travels as the lone surrogate U+DC00 + byte (which
// valid UTF-8 never gives), so every name goes through the window, the
// hand-over to a running window and back to the core unchanged.
#include <QString>
#include <QStringList>

#include <string>

namespace vlui {

QString PathText(const std::string& bytes);
// The exact bytes of a name PathText made (other text: its UTF-8).
std::string PathBytes(const QString& text);

// The command line after the program name, from argv as the system gave
// it (after QApplication took its own options out).
QStringList PathArguments(int argc, char** argv);

// A name as the list and the messages show it: control characters,
// bidirectional controls and foreign bytes escaped (vl::ShownText).
QString ShownName(const std::string& bytes);
QString ShownPath(const QString& text);

}  // namespace vlui
