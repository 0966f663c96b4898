/*
 * Translates the start-up's texts at run time through Qt, with the Chinese text itself as the key.
 * A text without a translation comes back as it was, which lets StartText take arbitrary strings.
 * The list only feeds the extraction tool; the lookups do not read it.
 */
#include "ui/start_texts_qt.h"

#include <QCoreApplication>

namespace vlui {
namespace {

// Has to equal the literal in the macros below, or the lookups miss the extracted entries.
constexpr char kContext[] = "vlui::StartTexts";

// Listed for lupdate, which reads only ui/: the same texts as
// startup/start_texts.h (a test compares them), the low-disk lines with the
// place as %1.
[[maybe_unused]] const char* const kListed[] = {
    QT_TRANSLATE_NOOP("vlui::StartTexts", "更新"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "发现新版本，是否立即升级到最新版本?"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "下载更新"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "取消"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "无法启动升级程序"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "提示"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "确定"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "错误"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "无法加载DLL,catchhelper.dll"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "无法获取导出函数,getBLLDumpCatchMgrExportInterface"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "函数返回空,getBLLDumpCatchMgrExportInterface"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "磁盘( %1 )剩余空间过小！"),
    QT_TRANSLATE_NOOP("vlui::StartTexts", "请及时清理磁盘( %1 )，避免影响程序的正常运行!"),
};

std::string Translated(const char* text) { return QCoreApplication::translate(kContext, text).toStdString(); }

// The pattern is translated before the place goes in, because the catalogue's key contains "%1".
// Untranslated, the place "C" gives "磁盘( C )剩余空间过小！".
std::string WithPlace(const char* pattern, const std::string& place) {
  return QCoreApplication::translate(kContext, pattern).arg(QString::fromStdString(place)).toStdString();
}

}  // namespace

std::string StartText(const std::string& text) { return Translated(text.c_str()); }

// This literal is a lookup key: change it together with its line in kListed.
std::string LowDiskText1(const std::string& place) { return WithPlace("磁盘( %1 )剩余空间过小！", place); }

std::string LowDiskText2(const std::string& place) {
  return WithPlace("请及时清理磁盘( %1 )，避免影响程序的正常运行!", place);
}

}  // namespace vlui
