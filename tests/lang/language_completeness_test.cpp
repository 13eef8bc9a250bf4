// Every window that exists, opened and walked: each component that shows a text
// must have its key in English.lng, so no window shows only its design texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QHash>
#include <QMenuBar>
#include <QWidget>
#include <functional>
#include <memory>

#include "accounting/week_days_form.h"
#include "app/orvane_main_form.h"
#include "dialogs/about_form.h"
#include "dialogs/splash_form.h"
#include "infopanel/info_panel_form.h"
#include "lang/lng_list.h"
#include "lang/translate_form_widget.h"
#include "options/options_form.h"
#include "restrictions/restriction_form.h"
#include "test_core.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// One row of the window table. Section serves twice: it must equal the objectName of what Make
// returns, which the first test asserts, and it names the section of the .lng file in which that
// window's keys are looked up. Make hands ownership to the caller, and each loop below destroys
// the window at the end of its round.
struct TWindowFactory {
    const char* Section;  // the window's objectName
    std::function<std::unique_ptr<QWidget>(TOrvaneCore&)> Make;
};

// A new window joins the check with one line here.
const TWindowFactory Windows[] = {
    {"OrvaneMainForm", [](TOrvaneCore& core) { return std::make_unique<TOrvaneMainForm>(core); }},
    {"FrmRestriction",
     [](TOrvaneCore& core) {
         return std::make_unique<TFrmRestriction>(core.Store(), core.Languages(), nullptr);
     }},
    {"FrmInfoPanel", [](TOrvaneCore& core) { return std::make_unique<TFrmInfoPanel>(core); }},
    {"FrmOptions", [](TOrvaneCore& core) { return std::make_unique<TFrmOptions>(core, nullptr); }},
    {"FrmWeekDays", [](TOrvaneCore&) { return std::make_unique<TFrmWeekDays>(); }},
    {"FrmAbout", [](TOrvaneCore& core) { return std::make_unique<TFrmAbout>(core); }},
    {"FrmSplash", [](TOrvaneCore& core) { return std::make_unique<TFrmSplash>(core.Languages()); }},
};

// A hint is enough on its own; a caption counts only if the target takes one. So a target with
// Caption "x", no hint and TakesCaption false is passed over and needs no key.
bool ShowsText(const TTextTarget& t) {
    return !t.Hint.isEmpty() || (t.TakesCaption && !t.Caption.isEmpty());
}

TEST(LanguageCompleteness, EveryShownTextOfEveryWindowHasAnEnglishKey) {
    TLngList list(SourceDataDir() + QStringLiteral("/language"), QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    // After a scan the first file by name is current, so English has to be picked by its sign.
    list.Select(list.IndexOfSign(QStringLiteral("EN")));
    ASSERT_TRUE(list.HasValidCurrent());

    // Declared before the loop, so the core outlives each window built on it.
    TTestCore core;
    for (const TWindowFactory& factory : Windows) {
        const std::unique_ptr<QWidget> window = factory.Make(*core.Core);
        const QString section = QString::fromLatin1(factory.Section);
        // A wrong section would report each text of the window as missing, so the test stops here
        // instead.
        ASSERT_EQ(window->objectName(), section);
        // Counts the texts looked at. Without it a window whose targets were not found would pass
        // with nothing checked.
        int checked = 0;
        for (const TTextTarget& target : TextTargets(window.get())) {
            if (!ShowsText(target)) continue;
            ++checked;
            // Asks for the presence of the key, not for its value: RawValue gives an optional, and
            // what it holds is not compared.
            EXPECT_TRUE(list.RawValue(section, target.Key))
                << "English.lng [" << factory.Section << "] lacks " << target.Key.toStdString()
                << " (" << (target.Caption.isEmpty() ? target.Hint : target.Caption).toStdString()
                << ")";
        }
        EXPECT_GT(checked, 0) << factory.Section << ": no text found to check";
    }
}

// Each shipped language really reaches the window: a caption it gives is the
// caption shown afterwards.
TEST(LanguageCompleteness, EveryShippedLanguageTranslatesEveryWindow) {
    TLngList list(SourceDataDir() + QStringLiteral("/language"), QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    TTestCore core;
    for (int i = 0; i < list.LanguageCount(); ++i) {
        // TranslateForm and RawValue both answer from the current language, so what the window is
        // given and what is expected come from the same file.
        list.Select(i);
        const std::string file = list.CurrentLanguage()->FileName.toStdString();
        for (const TWindowFactory& factory : Windows) {
            // A new window for each language, so a caption left by the previous language cannot
            // satisfy the check.
            const std::unique_ptr<QWidget> window = factory.Make(*core.Core);
            TranslateForm(list, window.get());
            // The targets are collected after the translation, so they hold the texts now shown.
            for (const TTextTarget& target : TextTargets(window.get())) {
                const std::optional<QString> value =
                    list.RawValue(window->objectName(), target.Key);
                // Skipped are keys this file does not give, targets without a caption, and kinds
                // other than CaptionHint, whose values are not compared by this split.
                if (!value || !target.TakesCaption || target.Kind != TTextTarget::CaptionHint)
                    continue;
                QString caption, hint;
                SplitCaptionHint(*value, &caption, &hint);
                const std::string where = file + ": " + target.Key.toStdString();
                // Either half may be empty: "!Apply Filter" gives no caption, so only its hint is
                // compared.
                if (!caption.isEmpty()) {
                    EXPECT_EQ(target.Caption, caption) << where;
                }
                if (!hint.isEmpty()) {
                    EXPECT_EQ(target.Hint, hint) << where;
                }
            }
        }
    }
}

// The accelerator of a caption: the character after the first single "&".
QChar Accelerator(const QString& caption) {
    // Ends one short of the last character, so caption[i + 1] stays in range and a trailing "&"
    // gives no accelerator.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        // Lower case, so that "&File" and "&find" count as the same key.
        if (caption[i + 1] != u'&') return caption[i + 1].toLower();
        // "&&" shows a plain "&", so its second half is stepped over too. In "A&&B&c" the pair at
        // 1 and 2 is skipped and the "&" at 4 gives "c"; without this step the second "&" would
        // wrongly give "b".
        ++i;
    }
    return QChar();
}

// Alt plus a letter opens one menu of the menu bar, in every language.
TEST(LanguageCompleteness, TheMenusOfAMenuBarNeverShareAnAccelerator) {
    TLngList list(SourceDataDir() + QStringLiteral("/language"), QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    TTestCore core;
    for (int i = -1; i < list.LanguageCount(); ++i) {  // -1: the design texts
        if (i >= 0) list.Select(i);
        const std::string language =
            i >= 0 ? list.CurrentLanguage()->FileName.toStdString() : std::string("design");
        for (const TWindowFactory& factory : Windows) {
            const std::unique_ptr<QWidget> window = factory.Make(*core.Core);
            // In the design round the window keeps the texts it was built with.
            if (i >= 0) TranslateForm(list, window.get());
            for (const QMenuBar* bar : window->findChildren<QMenuBar*>()) {
                // Starts empty for each menu bar, so only menus of the same bar can clash.
                QHash<QChar, QString> seen;
                for (const QAction* menu : bar->actions()) {
                    const QChar key = Accelerator(menu->text());
                    // Menus without an accelerator cannot clash; without this line two of them
                    // would both be stored under the null character and be reported.
                    if (key.isNull()) continue;
                    EXPECT_FALSE(seen.contains(key))
                        << language << ": " << menu->text().toStdString() << " and "
                        << seen.value(key).toStdString();
                    // Replaces the earlier holder of the key after a clash, so a third menu with
                    // the same letter is reported against the second.
                    seen.insert(key, menu->text());
                }
            }
        }
    }
}

}  // namespace
