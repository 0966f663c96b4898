/*
 * Fills a table with one row per model the store lists and drives at most one download from it.
 * The selected row's name picks the model that Download and Remove act on, and UpdateButtons
 * derives the buttons from that name, the store's state and download_. Download creates the worker
 * object, whose callbacks come back through OnProgress and OnDone; OnDone clears download_ and
 * reads the store again. Closing or destroying the dialog goes through StopDownload, which must
 * run while ui_ still exists.
 */
#include "ui/models_dlg.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <ui_models.h>

#include "engine/models/hub_address.h"
#include "support/paths.h"
#include "ui/model_download.h"
#include "ui/tip_dlg.h"

namespace vlui {
namespace {

enum Column { kName, kTask, kLanguages, kSize, kState };

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Size(uint64_t bytes) { return Q(vl::FormatFileSize(static_cast<int64_t>(bytes))); }

QString TaskText(const std::string& task) {
  if (task == "speech-to-text") return ModelsDlg::tr("语音转文字");
  if (task == "text-to-speech") return ModelsDlg::tr("文字转语音");
  return Q(task);
}

QString LanguagesText(const std::vector<std::string>& codes) {
  QStringList names;
  for (const std::string& c : codes) {
    // Codes without a translated name pass through as they are: {"zh", "fr"} gives the word for
    // Chinese, then "fr".
    if (c == "zh") names << ModelsDlg::tr("中文");
    else if (c == "en") names << ModelsDlg::tr("英文");
    else names << Q(c);
  }
  return names.join(QStringLiteral(", "));
}

QString StateText(const vl::ModelStatus& s, bool downloading) {
  // A running download hides the stored state, which would otherwise read as missing or partial.
  if (downloading) return ModelsDlg::tr("下载中");
  switch (s.state) {
    case vl::ModelState::kInstalled: return ModelsDlg::tr("已安装");
    case vl::ModelState::kPartial:
      // Damage outranks the byte count: a partial model with any damaged file shows no size.
      if (!s.damaged.empty()) return ModelsDlg::tr("已损坏");
      return ModelsDlg::tr("部分下载（%1）").arg(Size(s.bytesPresent));
    case vl::ModelState::kMissing: break;
  }
  return ModelsDlg::tr("未安装");
}

void SetCell(QTableWidget* table, int row, int column, const QString& text, const QString& tip) {
  // A cell that was never filled has no item yet. The table owns the new one, and later refreshes
  // reuse it.
  QTableWidgetItem* item = table->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    table->setItem(row, column, item);
  }
  item->setText(text);
  item->setToolTip(tip);
}

}  // namespace

// The store is built from options_, not from the parameter, which has been moved from by then;
// options_ must therefore stay declared before store_.
ModelsDlg::ModelsDlg(Options options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)), store_(options_.folder, options_.endpoint, *options_.catalogue), ui_(new Ui::ModelsDlg) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("ModelsDlg"));
  resize(760, 440);
  setMinimumSize(680, 360);
  ui_->txt_models_folder->setText(tr("模型文件夹：%1").arg(Q(options_.folder)));
  QHeaderView* header = ui_->tbl_models->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Comes after the call for all sections, which would otherwise undo the stretch of the name
  // column.
  header->setSectionResizeMode(kName, QHeaderView::Stretch);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui_->tbl_models->verticalHeader()->hide();
  ui_->win_download->hide();
  ui_->txt_models_message->hide();
  Refresh();
  ui_->tbl_models->selectRow(0);
  connect(ui_->tbl_models, &QTableWidget::itemSelectionChanged, this, &ModelsDlg::UpdateButtons);
  connect(ui_->btn_download, &QPushButton::clicked, this, &ModelsDlg::Download);
  connect(ui_->btn_cancel_download, &QPushButton::clicked, this, &ModelsDlg::CancelDownload);
  connect(ui_->btn_remove_model, &QPushButton::clicked, this, &ModelsDlg::Remove);
  connect(ui_->btn_models_close, &QPushButton::clicked, this, &ModelsDlg::reject);
  UpdateButtons();
}

ModelsDlg::~ModelsDlg() {
  StopDownload();
  delete ui_;
}

void ModelsDlg::done(int result) {
  StopDownload();
  QDialog::done(result);
}

void ModelsDlg::Refresh() {
  const std::vector<vl::ModelStatus> all = store_.List();
  ui_->tbl_models->setRowCount(static_cast<int>(all.size()));
  for (size_t i = 0; i < all.size(); ++i) ShowRow(static_cast<int>(i), all[i]);
  UpdateButtons();
}

// A row that is not installed says, as its tip, what the engine would say
// of it: that includes the command that fetches it outside the window.
void ModelsDlg::ShowRow(int row, const vl::ModelStatus& s) {
  const vl::ModelEntry& e = *s.entry;
  const bool busy = download_ && download_->name() == e.name;
  std::string why;
  // Called only for the reason it writes to why; an installed model keeps an empty tip.
  if (s.state != vl::ModelState::kInstalled) store_.FindModel(e.name, &why);
  QTableWidget* t = ui_->tbl_models;
  SetCell(t, row, kName, Q(e.name), Q(e.repository));
  SetCell(t, row, kTask, TaskText(e.task), QString());
  SetCell(t, row, kLanguages, LanguagesText(e.languages), QString());
  // Installed models show what they take up on disk, the others the full size of a complete
  // download.
  SetCell(t, row, kSize, Size(s.state == vl::ModelState::kInstalled ? s.bytesPresent : s.bytesTotal), QString());
  SetCell(t, row, kState, StateText(s, busy), Q(why));
}

std::string ModelsDlg::SelectedName() const {
  const QList<QTableWidgetItem*> chosen = ui_->tbl_models->selectedItems();
  if (chosen.isEmpty()) return {};
  // The text of the name cell doubles as the model's key, so it must stay the plain catalogue
  // name, without translation or decoration.
  const QTableWidgetItem* name = ui_->tbl_models->item(chosen.front()->row(), kName);
  return name ? name->text().toStdString() : std::string();
}

int ModelsDlg::RowOf(const std::string& name) const {
  const QString wanted = Q(name);
  for (int r = 0; r < ui_->tbl_models->rowCount(); ++r) {
    const QTableWidgetItem* item = ui_->tbl_models->item(r, kName);
    if (item && item->text() == wanted) return r;
  }
  return -1;
}

void ModelsDlg::UpdateButtons() {
  const std::string name = SelectedName();
  const vl::ModelEntry* entry = vl::FindCatalogueEntry(name);
  const vl::ModelState state = entry ? store_.StatusOf(*entry).state : vl::ModelState::kMissing;
  // Busy means this very model is downloading. Download is off during any transfer, while Remove
  // is off only for the model in transfer. A partial model that is idle can be both resumed and
  // removed.
  const bool busy = download_ && download_->name() == name;
  ui_->btn_download->setEnabled(entry && !download_ && state != vl::ModelState::kInstalled);
  ui_->btn_remove_model->setEnabled(entry && !busy && state != vl::ModelState::kMissing);
  ui_->btn_cancel_download->setEnabled(download_ && !download_->cancelled());
}

void ModelsDlg::Say(const QString& text, bool problem) {
  QLabel* l = ui_->txt_models_message;
  l->setText(text);
  l->setVisible(!text.isEmpty());
  l->setProperty("problem", problem);
  // A changed property does not restyle a widget by itself; unpolish and polish make the style
  // look at "problem" again.
  l->style()->unpolish(l);
  l->style()->polish(l);
}

void ModelsDlg::Download() {
  const std::string name = SelectedName();
  if (name.empty() || download_) return;
  if (!vl::IsUsableEndpoint(options_.endpoint)) {
    Say(tr("模型服务器地址无法使用（HF_ENDPOINT=%1），需要 http:// 或 https:// 地址。").arg(Q(options_.endpoint)), true);
    return;
  }
  Say(QString(), false);
  // Must be set before ShowRow and UpdateButtons below, since both read download_ to show the row
  // as downloading and to enable Cancel.
  download_ = new ModelDownload(
      store_, name, [this](const ModelDownloadProgress& p) { OnProgress(p); },
      [this](const vl::PullResult& r) { OnDone(r); }, this);
  ui_->bar_download->setValue(0);
  ui_->bar_download->setFormat(tr("正在连接…"));
  ui_->win_download->show();
  const int row = RowOf(name);
  if (const vl::ModelEntry* e = vl::FindCatalogueEntry(name); e && row >= 0) ShowRow(row, store_.StatusOf(*e));
  UpdateButtons();
}

void ModelsDlg::OnProgress(const ModelDownloadProgress& p) {
  // Progress that arrives after Cancel is dropped, so it cannot overwrite the stopping text in the
  // bar.
  if (!download_ || download_->cancelled()) return;
  QProgressBar* bar = ui_->bar_download;
  if (p.waiting) {
    bar->setValue(0);
    bar->setFormat(tr("另一个程序正在下载此模型，等它完成…"));
    return;
  }
  // Taking the larger value keeps the share within 1000 even if more arrives than was announced.
  // With 1500 of 4000 bytes done, permille is 375 and the text says 37%; a total of 0 gives 0
  // instead of a division by zero.
  const uint64_t total = std::max(p.total, p.done);
  const int permille = total ? static_cast<int>(p.done * 1000 / total) : 0;
  bar->setValue(permille);
  // The text is the bar's format: sizes hold no '%', the percent is ours.
  bar->setFormat(tr("%1 / %2（%3%）").arg(Size(p.done), Size(total)).arg(permille / 10));
}

void ModelsDlg::CancelDownload() {
  if (!download_) return;
  // Only asks for the stop. download_ stays set until OnDone or StopDownload clears it, so no
  // second download can start meanwhile.
  download_->Cancel();
  ui_->bar_download->setFormat(tr("正在停止…"));
  UpdateButtons();
}

void ModelsDlg::OnDone(const vl::PullResult& result) {
  if (!download_) return;
  const QString name = Q(download_->name());
  // Deleted later, not here, because this call comes from a callback of that object. Its name was
  // copied above, and the pointer is cleared before Refresh so that the row and buttons no longer
  // count it as running.
  download_->deleteLater();  // its thread has ended; this call is its last
  download_ = nullptr;
  ui_->win_download->hide();
  if (result.ok()) {
    Say(tr("%1 已下载并校验完毕，现在就可以使用。").arg(name), false);
    if (options_.changed) options_.changed();
  } else if (result.status == vl::DownloadStatus::kStopped) {
    Say(tr("%1 的下载已停止。已下载的部分会保留，再次下载时从中断处继续。").arg(name), false);
  } else {
    Say(tr("%1 无法下载：%2").arg(name, Q(result.reason)), true);
  }
  Refresh();
}

// Waits for the thread: the cancel flag ends a transfer within about a
// second, and the part files stay for the next download.
void ModelsDlg::StopDownload() {
  if (!download_) return;
  // No deferred delete here: the dialog may be on its way out, and the callbacks capture this.
  // OnDone's message and changed() are not reached on this path.
  delete download_;
  download_ = nullptr;
  ui_->win_download->hide();
  Refresh();
}

void ModelsDlg::Remove() {
  const std::string name = SelectedName();
  // The same conditions as for the button, checked again before anything is asked.
  if (name.empty() || (download_ && download_->name() == name)) return;
  const vl::TipText ask = Question(tr("是否删除模型 %1？").arg(Q(name)), tr("它的文件将从模型文件夹中删除。"));
  int answer = vl::kTipCancel;
  if (options_.prompt) {
    answer = options_.prompt(ask);
  } else {
    TipDlg dlg(ask, this);
    answer = dlg.exec();
  }
  // Any answer other than OK, closing the question included, leaves the files alone.
  if (answer != vl::kTipOk) return;
  std::string why;
  if (store_.Remove(name, &why)) {
    Say(tr("%1 已删除。").arg(Q(name)), false);
    if (options_.changed) options_.changed();
  } else {
    Say(tr("%1 无法删除：%2").arg(Q(name), Q(why)), true);
  }
  // Runs after a failure too, so the row shows what the store finds now.
  Refresh();
}

}  // namespace vlui
