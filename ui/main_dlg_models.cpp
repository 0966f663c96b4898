// The speech models dialog, opened from the settings column and the menu.
// Modeless: conversions go on while a model downloads.
#include <QDialog>

#include <ui_attribute.h>

#include "engine/models/hub_address.h"
#include "engine/models/models_folder.h"
#include "ui/c_main_dlg.h"
#include "ui/models_dlg.h"

namespace vlui {

// The folder the engine reads its models from, so what the dialog fetches
// is what the engine finds when it is set up again.
void CMainDlg::ShowModels() {
  if (!models_) {
    ModelsDlg::Options o;
    o.folder = vl::ResolveModelsFolder(options_.config->modelsFolder, options_.config->settingsPath);
    o.endpoint = vl::HubEndpoint();
    if (options_.modelCatalogue) o.catalogue = &options_.modelCatalogue();
    o.prompt = options_.prompt;  // unset: the dialog's own message box, over the dialog
    o.changed = [this] {
      engineReloadPending_ = true;
      ReloadEngineIfIdle();
    };
    models_ = new ModelsDlg(std::move(o), this);
    models_->setAttribute(Qt::WA_DeleteOnClose);
  }
  models_->show();
  models_->raise();
  models_->activateWindow();
}

// A model installed or removed is used from the next command on: at once
// when nothing runs, else when the next command starts.
void CMainDlg::ReloadEngineIfIdle() {
  if (!engineReloadPending_ || closing_ || !session_->ReloadEngine()) return;
  engineReloadPending_ = false;
  ApplyEngine();
}

// Closing the dialog stops its download and waits for the thread.
void CMainDlg::CloseModels() {
  if (models_) models_->close();
}

}  // namespace vlui
