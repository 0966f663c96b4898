#pragma once
// What every start of the window does to the application object: the media
// backend, the look and the translation for the system's language.
class QApplication;
class QLocale;
class QTranslator;

namespace vlui {

// Before the QApplication exists: pick the media backend that fails
// quietly without an audio device.
void ChooseMediaBackend();
// Names, icon and style sheet.
void InstallLook(QApplication& app);
// The English texts when the system's language is not Chinese (the texts in
// the sources are Chinese). The translator must outlive the window.
bool InstallTranslation(QTranslator& english);
// Qt's own texts (file dialogs, standard buttons) in the system's language
// when it is Chinese, from Qt's installed translations; they are English
// otherwise, as the window then is. The translator must outlive the window.
bool InstallToolkitTranslation(QTranslator& toolkit, const QLocale& locale);

}  // namespace vlui
