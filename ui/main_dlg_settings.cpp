// The settings column and the output folder: the choices are kept in the
// controls and handed to the dispatcher when a command is queued.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QRadioButton>
#include <QSlider>
#include <utility>

#include <ui_attribute.h>
#include <ui_main_wnd.h>

#include "cloud/service_codes.h"
#include "support/paths.h"
#include "ui/c_main_dlg.h"
#include "ui/last_folders.h"

namespace vlui {
namespace {

// The subtitle and rate boxes list their choices in these orders.
constexpr vl::SpeechSubtitles kSubtitleChoices[] = {vl::SpeechSubtitles::kNone, vl::SpeechSubtitles::kSrt,
                                                    vl::SpeechSubtitles::kLrc, vl::SpeechSubtitles::kVtt};
constexpr int kRateChoices[] = {0, 16000, 22050, 24000, 44100};  // 0: the voice's own

template <class T, size_t N>
T Choice(const T (&choices)[N], int index) {
  return index >= 0 && static_cast<size_t>(index) < N ? choices[index] : choices[0];
}

}  // namespace

void CMainDlg::ConnectSettings() {
  // In the order the service numbers its voices; their codes are cloud's.
  QRadioButton* const voices[] = {attr_->radio_standardGirl, attr_->radio_standardBoy, attr_->radio_emotionGirl,
                                  attr_->radio_emotionBoy};
  for (int index = 0; index < 4; ++index) {
    const QString value = QString::fromStdString(vl::VoiceCodeOf(index));
    connect(voices[index], &QRadioButton::clicked, this, [this, value] { voice_ = value; });
  }
  connect(attr_->com_audioFormat, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    // The box lists Mp3, Wav and Amr in the order of their codes.
    const std::optional<vl::FormatCode> format = vl::FormatCodeFromValue(i);
    if (format && vl::IsAudioFormat(*format)) audioFormat_ = *format;
  });
  const std::pair<QSlider*, QLabel*> sliders[] = {{attr_->slider_speed, attr_->win_speed},
                                                  {attr_->slider_volume, attr_->win_volume},
                                                  {attr_->slider_tone, attr_->win_tone}};
  for (const auto& [slider, label] : sliders) {
    QLabel* l = label;
    connect(slider, &QSlider::valueChanged, this, [l](int v) { l->setText(QString::number(v)); });
  }
  connect(attr_->radio_chi, &QRadioButton::clicked, this, [this] { language_ = QStringLiteral("zh"); });
  connect(attr_->radio_eng, &QRadioButton::clicked, this, [this] { language_ = QStringLiteral("en"); });
  const std::pair<QRadioButton*, vl::FormatCode> documents[] = {{attr_->format_txt, vl::FormatCode::kTxt},
                                                                {attr_->format_doc, vl::FormatCode::kDoc},
                                                                {attr_->format_docx, vl::FormatCode::kDocx},
                                                                {attr_->format_srt, vl::FormatCode::kSrt},
                                                                {attr_->format_vtt, vl::FormatCode::kVtt}};
  for (const auto& [radio, kind] : documents) {
    const vl::FormatCode k = kind;
    connect(radio, &QRadioButton::clicked, this, [this, k] { docFormat_ = k; });
  }
  connect(attr_->btn_init, &QPushButton::clicked, this, &CMainDlg::ResetSettings);
  connect(attr_->btn_models, &QPushButton::clicked, this, &CMainDlg::ShowModels);
  connect(ui_->original_folder, &QRadioButton::clicked, this, &CMainDlg::ChooseOriginalFolder);
  connect(ui_->custom_folder, &QRadioButton::clicked, this, &CMainDlg::ChooseCustomFolder);
  connect(ui_->btn_selectFolder, &QPushButton::clicked, this, &CMainDlg::SelectFolderDialog);
}

void CMainDlg::ResetSettings() {
  attr_->radio_standardGirl->setChecked(true);
  voice_ = QString::fromStdString(vl::VoiceCodeOf(0));
  attr_->com_audioFormat->setCurrentIndex(0);
  audioFormat_ = vl::FormatCode::kMp3;
  attr_->com_subtitles->setCurrentIndex(0);
  attr_->com_sampleRate->setCurrentIndex(0);
  for (QSlider* s : {attr_->slider_speed, attr_->slider_volume, attr_->slider_tone}) s->setValue(5);
  for (QLabel* l : {attr_->win_speed, attr_->win_volume, attr_->win_tone}) l->setText(QStringLiteral("5"));
}

void CMainDlg::ChooseOriginalFolder() {
  if (!ui_->original_folder->isChecked()) return;
  ui_->edit_outpath->setEnabled(false);
  ui_->btn_selectFolder->setEnabled(false);
}

// The default custom folder is the Desktop (the home folder without one).
void CMainDlg::ChooseCustomFolder() {
  ui_->edit_outpath->setEnabled(true);
  ui_->btn_selectFolder->setEnabled(true);
  if (ui_->edit_outpath->text().isEmpty())
    ui_->edit_outpath->setText(QString::fromStdString(vl::GetDesktopFolder()) + QLatin1Char('/'));
}

void CMainDlg::SelectFolderDialog() {
  ui_->custom_folder->setChecked(true);
  ChooseCustomFolder();
  const QString chosen =
      QFileDialog::getExistingDirectory(this, tr("请选择输出目录"), StartFolder(LastFolders::kOutputTo));
  if (chosen.isEmpty()) return;
  folders_->Remember(LastFolders::kOutputTo, chosen);
  outputFolder_ = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
  ui_->edit_outpath->setText(outputFolder_);
}

// A typed folder gets its separator, so its name is never glued to a file's.
QString CMainDlg::RunOutputFolder() {
  if (!ui_->custom_folder->isChecked()) return QString();
  QString folder = ui_->edit_outpath->text().trimmed();
  if (folder.startsWith(QLatin1String("~/"))) folder = QDir::homePath() + folder.mid(1);
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  outputFolder_ = folder;
  return folder;
}

vl::ConversionSettings CMainDlg::PanelSettings() const {
  vl::ConversionSettings s;
  s.mode = speechMode_ ? vl::ConversionMode::kSpeechToText : vl::ConversionMode::kTextToSpeech;
  s.outputKind = speechMode_ ? docFormat_ : audioFormat_;
  s.voice = voice_.toStdString();
  s.speed = attr_->win_speed->text().toStdString();
  s.volume = attr_->win_volume->text().toStdString();
  s.pitch = attr_->win_tone->text().toStdString();
  s.language = language_.toStdString();
  s.devPid = vl::DevPidOf(s.language);
  s.speechFiles.subtitles = Choice(kSubtitleChoices, attr_->com_subtitles->currentIndex());
  s.speechFiles.sampleRate = Choice(kRateChoices, attr_->com_sampleRate->currentIndex());
  return s;
}

// Each command runs on the snapshot handed over when it is queued.
void CMainDlg::HandOverList() { session_->SetSettings(PanelSettings()); }

// The typed text and a row's try-listen are spoken with the voice column,
// whatever the document column holds.
void CMainDlg::HandOverText() {
  vl::ConversionSettings s = PanelSettings();
  s.mode = vl::ConversionMode::kTextToSpeech;
  s.outputKind = audioFormat_;
  session_->SetSettings(s);
}

}  // namespace vlui
