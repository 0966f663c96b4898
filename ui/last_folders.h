#pragma once
// The folders the window's file dialogs were last used in, kept in a small
// file beside the settings (window.ini) so the next start opens them there
// too. Only folders are kept: the conversion choices stay per run.
#include <QString>

namespace vlui {

class LastFolders {
 public:
  // file: the INI file to keep them in ("" keeps nothing).
  explicit LastFolders(QString file) : file_(std::move(file)) {}

  enum Dialog { kAddFrom, kOutputTo };
  // The folder to open the dialog in: the last one while it still exists,
  // else "".
  QString Folder(Dialog dialog) const;
  // A path chosen in the dialog: a file's folder, or the folder itself.
  void Remember(Dialog dialog, const QString& chosen);

 private:
  QString file_;
};

}  // namespace vlui
