#pragma once
// The speech models of the catalogue and what of each is on this machine,
// with Download (progress, Cancel) and Remove. Nothing is fetched unless
// Download is clicked. One download at a time runs on a thread of its own;
// closing the dialog stops it and keeps the part files for the next try.
#include <QDialog>

#include <functional>
#include <string>

#include "engine/models/model_store.h"
#include "model/prompter.h"

namespace Ui {
class ModelsDlg;
}

namespace vlui {

class ModelDownload;
struct ModelDownloadProgress;

class ModelsDlg : public QDialog {
  Q_OBJECT
 public:
  struct Options {
    std::string folder;    // the models folder
    std::string endpoint;  // the hub or a mirror
    // The models offered, with the sizes and checksums their files must
    // have; must outlive the dialog.
    const std::vector<vl::ModelEntry>* catalogue = &vl::ModelCatalogue();
    // Asks before a removal; the answer as TipDlg gives it. Default: TipDlg.
    std::function<int(const vl::TipText&)> prompt;
    // Called once a model was installed or removed, so the engine can use
    // what is there now.
    std::function<void()> changed;
  };

  explicit ModelsDlg(Options options, QWidget* parent = nullptr);
  ~ModelsDlg() override;

  // Stops a running download (waiting for its thread) before closing.
  void done(int result) override;
  bool downloading() const { return download_ != nullptr; }

 private:
  void Refresh();
  void ShowRow(int row, const vl::ModelStatus& status);
  void UpdateButtons();
  std::string SelectedName() const;
  int RowOf(const std::string& name) const;

  void Download();
  void CancelDownload();
  void Remove();
  void StopDownload();
  void OnProgress(const ModelDownloadProgress& p);
  void OnDone(const vl::PullResult& result);
  void Say(const QString& text, bool problem);

  Options options_;
  vl::ModelStore store_;
  Ui::ModelsDlg* ui_;
  ModelDownload* download_ = nullptr;  // a child; at most one
};

}  // namespace vlui
