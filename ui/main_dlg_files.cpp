// Filling and emptying the conversion list.
#include <dirent.h>
#include <sys/stat.h>

#include <QFileDialog>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <ui_list.h>
#include <ui_main_wnd.h>
#include <ui_text.h>

#include "support/paths.h"
#include "ui/c_main_dlg.h"
#include "ui/path_text.h"
#include "ui/tip_dlg.h"

namespace vlui {
namespace {

vl::TipText Busy() {
  return Notice(QObject::tr("正在执行转换操作中！"), QObject::tr("请在转换完成后再执行此操作。"));
}

QString Quoted(const QString& path) { return QStringLiteral("\"%1\"").arg(ShownPath(path)); }

enum class Kind { kOther, kFolder, kFile };

// What a path names, by its bytes; a link to a folder counts as other when
// links are not to be followed (a folder's walk never loops back up).
Kind KindOf(const std::string& path, bool followFolderLinks) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Kind::kOther;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  if (!S_ISDIR(st.st_mode)) return Kind::kOther;
  struct stat link {};
  if (!followFolderLinks && (lstat(path.c_str(), &link) != 0 || S_ISLNK(link.st_mode))) return Kind::kOther;
  return Kind::kFolder;
}

// A folder's entries by their bytes (hidden ones too), in name order: a
// name that is not UTF-8 is listed like any other.
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
  for (std::string& name : names) name = prefix + name;
  return names;
}

}  // namespace

// Every extension in both cases, as file dialogs compare them with case.
QString AddFilesFilter(bool speech) {
  return speech ? QObject::tr("音频文件") + QStringLiteral("(*.amr *.mp3 *.wav *.AMR *.MP3 *.WAV)")
                : QObject::tr("文本文件") + QStringLiteral("(*.doc *.docx *.txt *.DOC *.DOCX *.TXT)");
}

// Duplicates are found by the path the user gave: a document's work path is
// a temporary copy, so the same .docx added twice must still be one row.
bool CMainDlg::AddFile(const QString& path) {
  const std::string p = PathBytes(path);
  const std::optional<vl::FileItem> existing = session_->ItemBySourcePath(p);
  const int index = session_->RowOfWorkPath(existing ? existing->workPath : p);
  if (index >= 0) {
    listUi_->lv_test->selectRow(index);
    adapter_->SetCurrentRow(index);
    return true;
  }
  const vl::ConversionMode mode = speechMode_ ? vl::ConversionMode::kSpeechToText : vl::ConversionMode::kTextToSpeech;
  if (vl::GetFormatCode(p, mode) == vl::FormatCode::kUnsupported) return false;
  if (!session_->AddPath(p, mode)) return false;
  // The row is keyed from the item just appended, not from a lookup.
  const vl::FileItem item = session_->Item(session_->ItemCount() - 1);
  ListRow row;
  row.key = PathText(item.workPath);
  row.source = path;
  row.name = row.sizeText = row.thirdText = tr("加载中...");
  adapter_->AddRow(row);
  const int last = adapter_->rowCount() - 1;
  adapter_->SetCurrentRow(last);
  ShowListPage();
  RefreshListHeader(last);
  session_->ProbeAll();
  return true;
}

bool CMainDlg::AddFolder(const QString& folder) {
  bool added = false;
  int rejected = 0;
  for (const std::string& entry : EntriesOf(PathBytes(folder))) {
    const Kind kind = KindOf(entry, false);
    if (kind == Kind::kFolder) {
      if (AddFolder(PathText(entry))) added = true;
    } else if (kind == Kind::kFile) {
      if (AddFile(PathText(entry))) added = true;
      else ++rejected;
    }
  }
  if (added && rejected > 0) {
    Prompt(Question(Quoted(folder), tr("已过滤掉%1个不支持的格式文件！").arg(rejected)));
    return true;
  }
  if (added) return true;
  Prompt(Question(Quoted(folder), tr("此目录下没可支持的格式文件！")));
  return false;
}

int CMainDlg::CountRejected(const QStringList& paths) {
  int rejected = 0;
  for (const QString& p : paths)
    if (!AddFile(p)) ++rejected;
  return rejected;
}

// The last folder the dialog was used in; the first time, the home folder
// (the output folder's dialog: the folder in its box).
QString CMainDlg::StartFolder(LastFolders::Dialog dialog) const {
  const QString last = folders_->Folder(dialog);
  if (!last.isEmpty()) return last;
  return dialog == LastFolders::kOutputTo ? ui_->edit_outpath->text() : QDir::homePath();
}

void CMainDlg::AddFilesDialog() {
  if (closing_) return;
  if (session_->Running()) {
    Prompt(Busy());
    return;
  }
  const QStringList files = QFileDialog::getOpenFileNames(this, QString(), StartFolder(LastFolders::kAddFrom),
                                                          AddFilesFilter(speechMode_));
  if (files.isEmpty()) return;
  folders_->Remember(LastFolders::kAddFrom, files.front());
  if (files.size() == 1) {
    if (!AddFile(files.front())) Prompt(Question(tr("不支持此文件格式！")));
    return;
  }
  const int rejected = CountRejected(files);
  if (rejected == files.size()) Prompt(Notice(tr("选中的文件均为不支持的格式文件！")));
  if (rejected > 0) Prompt(Question(tr("已过滤掉%1个不支持的格式文件！").arg(rejected)));
}

void CMainDlg::AddFolderDialog() {
  if (closing_) return;
  const QString folder =
      QFileDialog::getExistingDirectory(this, tr("请选择要添加的文件夹"), StartFolder(LastFolders::kAddFrom));
  if (folder.isEmpty()) return;
  // The next dialog opens where this folder lies, to pick its neighbour.
  folders_->Remember(LastFolders::kAddFrom, QFileInfo(folder).absolutePath());
  AddFolder(folder);
}

void CMainDlg::OnFileDrop(const QStringList& paths) {
  int rejected = 0;
  for (const QString& p : paths) {
    const Kind kind = KindOf(PathBytes(p), true);
    if (kind == Kind::kFolder) AddFolder(p);
    else if (kind == Kind::kFile && !AddFile(p)) ++rejected;
  }
  if (rejected > 0) Prompt(Notice(tr("已过滤掉%1个不支持的格式文件。").arg(rejected)));
}

void CMainDlg::OpenPaths(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const std::string first = PathBytes(paths.front());
  const bool audio = vl::GetFormatCode(first, vl::ConversionMode::kSpeechToText) != vl::FormatCode::kUnsupported;
  if (audio != speechMode_ && session_->ItemCount() == 0) audio ? SwitchToSpeech() : SwitchToText();
  OnFileDrop(paths);
}

void CMainDlg::RefreshListHeader(int row) {
  const int count = session_->ItemCount();
  if (row >= 0 && row < count) listUi_->lv_test->selectRow(row);
  listUi_->txt_listTilte->setText(tr("源文件 (%1个)").arg(count));
  // Keep the header's columns above the rows' when the scroll bar shows.
  QScrollBar* bar = listUi_->lv_test->verticalScrollBar();
  const bool scrolls = bar->maximum() > 0;
  listUi_->header_inset->setFixedWidth(scrolls ? bar->sizeHint().width() : 0);
}

bool CMainDlg::OnItemClick(int row) {
  adapter_->SetCurrentRow(row);
  return true;
}

bool CMainDlg::OnItemRemove(int row) {
  if (session_->Running()) {
    Prompt(Busy());
    return false;
  }
  if (Prompt(Question(tr("是否从列表中移除该文件？"))) != vl::kTipOk) return false;
  if (row < 0 || row >= session_->ItemCount()) return false;
  // Its intermediates (the try-listen WAV too) lie in the run folder and
  // go with it.
  const vl::FileItem item = session_->Item(row);
  session_->RemoveRow(row);
  adapter_->RemoveByKey(PathText(item.workPath));
  const int count = session_->ItemCount();
  RefreshListHeader(row < count ? row : count - 1);
  if (count > 0) return true;
  ShowEmptyPages();
  return true;
}

void CMainDlg::Clear() {
  if (session_->Running()) {
    Prompt(Busy());
    return;
  }
  if (session_->ItemCount() > 0) {
    if (Prompt(Question(tr("是否从列表中移除所有文件?"))) == vl::kTipOk) ClearList();
    return;
  }
  if (text_->richedit_words->toPlainText().isEmpty()) return;
  if (Prompt(Question(tr("是否清空编辑框中的所有内容？"))) != vl::kTipOk) return;
  text_->richedit_words->clear();
  text_->richedit_words->clearFocus();
  RestoreEditorHints();
  ClearList();
}

void CMainDlg::RemoveAllRows() {
  while (session_->ItemCount() > 0) session_->RemoveRow(0);
}

void CMainDlg::ClearList() {
  RemoveAllRows();
  adapter_->Clear();
  RefreshListHeader(-1);
  ShowEmptyPages();
  ui_->btn_empty->setText(speechMode_ ? tr("清空列表") : tr("清空文本"));
}

}  // namespace vlui
