#pragma once
// A main window for a test: prompts answered from a script and recorded,
// folders "opened" into a list, jobs optionally replaced.
#include <QAbstractButton>
#include <QApplication>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/prompter.h"
#include "tests/common/test_support.h"
#include "tests/ui/qt_app_environment.h"
#include "ui/c_main_dlg.h"

namespace vltest {

// A 440 Hz tone of `seconds`, 16 kHz mono WAV, made by sox.
inline bool Tone(const std::string& path, double seconds) {
  return RunTool({"sox", "-D", "-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth", std::to_string(seconds), "sine",
                  "440", "vol", "0.5"}) == 0;
}

// Records each prompt and answers it from the front of `answers`, OK once
// they run out. Both must outlive the function.
inline std::function<int(const vl::TipText&)> ScriptedPrompt(std::vector<vl::TipText>& asked, std::deque<int>& answers) {
  return [&asked, &answers](const vl::TipText& t) {
    asked.push_back(t);
    if (answers.empty()) return int(vl::kTipOk);
    const int a = answers.front();
    answers.pop_front();
    return a;
  };
}

struct WindowFixture {
  std::vector<vl::TipText> prompts;
  std::deque<int> answers;  // popped per prompt; OK when empty
  std::vector<QString> opened;
  std::vector<QString> openedFiles;  // files opened (a row's output)
  std::vector<QStringList> started;  // programs started: path, then arguments
  std::unique_ptr<vlui::CMainDlg> window;

  // `more` adjusts the window's options before it is made.
  explicit WindowFixture(vl::Session::JobsFactory jobs = {},
                         const std::function<void(vlui::CMainDlg::Options&)>& more = {}) {
    vlui::CMainDlg::Options o;
    o.makeJobs = std::move(jobs);
    o.startProgram = [this](const QString& program, const QStringList& args) {
      started.push_back(QStringList{program} + args);
      return true;
    };
    o.prompt = ScriptedPrompt(prompts, answers);
    o.openFolder = [this](const QString& f) { opened.push_back(f); };
    o.openFile = [this](const QString& f) { openedFiles.push_back(f); };
    if (more) more(o);
    window = std::make_unique<vlui::CMainDlg>(o);
    window->show();
  }

  template <class T = QWidget>
  T* get(const char* name) const {
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  void click(const char* name) { get<QAbstractButton>(name)->click(); }
  // Every row probed (no "加载中..." left, in the window's language).
  bool Probed(int rows) const {
    auto& a = window->adapter();
    if (a.rowCount() != rows) return false;
    const QString loading = vlui::CMainDlg::tr("加载中...");
    for (int i = 0; i < rows; ++i)
      if (a.Row(i).sizeText == loading) return false;
    return true;
  }
  std::string lastPromptText() const {
    if (prompts.empty()) return "";
    const vl::TipText& t = prompts.back();
    return t.headline + "|" + t.line1 + "|" + t.line2 + "|" + t.line3;
  }
};

}  // namespace vltest
