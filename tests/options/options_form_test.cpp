// The options dialog as it is shown, worked and closed, on a core of its own
// (its own settings file and home), so a restart reads what OK wrote.
#include "options/options_form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <memory>

#include "accounting/price_rule_editor_widget.h"
#include "app/orvane_core.h"
#include "controls/zu_led_widget.h"
#include "controls/zu_num_edit_widget.h"
#include "fake_hot_key_grab.h"
#include "infopanel/info_panel_form.h"
#include "lang/lng_list.h"
#include "lang/translate_form_widget.h"
#include "platform/autostart.h"
#include "platform/diagnostic_log.h"
#include "platform/scripted_link_source.h"
#include "restrictions/rest_rule_editor_widget.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/paths.h"

using namespace orvane;
using namespace orvane::test;

namespace {

class OptionsDialog : public testing::Test {
  protected:
    OptionsDialog() : Clock(EncodeDateTime(2024, 3, 13, 12, 0, 0)) {}
    // The dialog was given the panel and the core, and the panel the core, so they go in the
    // reverse order of their making.
    void TearDown() override {
        Dialog.reset();
        Panel.reset();
        Core.reset();
    }

    QString SettingsFile() const { return Home + QStringLiteral("/Orvane.conf"); }
    // A core on the home and settings of this test, after its first tick (the
    // settings loaded), and the dialog on it.
    void Start(bool withPanel = false) {
        // The old run must be gone before the new core is made. Assigning to Core alone would have
        // two cores on one home for a moment and then destroy the old one under its dialog.
        Dialog.reset();
        Panel.reset();
        Core.reset();
        auto source = std::make_unique<TScriptedLinkSource>(Clock);
        Core = std::make_unique<TOrvaneCore>(std::move(source), Clock, Player, HomeCoreFiles(Home));
        Core->Loop().Tick();
        // Made before the dialog, which takes the pointer in its constructor; without a panel it
        // gets null.
        if (withPanel) Panel = std::make_unique<TFrmInfoPanel>(*Core);
        Dialog = std::make_unique<TFrmOptions>(*Core, Panel.get());
        // A fixed user, so that the nodes and rule names the tests expect, such as "me0", do not
        // depend on the account that runs them.
        Dialog->CurrentUser = QStringLiteral("me");
        // An empty folder as root keeps the pppd peers of the machine out of the connection boxes,
        // whose entries are counted.
        Dialog->PeersRoot = NewTempDir();
    }
    // Shows the dialog; what the user does runs while it is open, then the
    // button closes it (none: it must have closed already).
    bool Show(const std::function<void()>& work, QPushButton* TFrmOptions::*close = nullptr) {
        bool ran = false;
        // ShowOptions() blocks until the dialog closes, so the work has to be queued before the
        // call. The zero timer fires once the dialog's event loop runs.
        QTimer::singleShot(0, Dialog.get(), [&] {
            ran = true;
            work();
            // The work may have closed the dialog itself, hence the check. A failed ASSERT inside
            // the work only leaves that lambda, so the closing below it still happens.
            if (close && Dialog->isVisible()) (Dialog.get()->*close)->click();
            // This makes a Show() without a button end like Cancel, unless the work closed the
            // dialog.
            if (Dialog->isVisible()) Dialog->reject();  // never left hanging
        });
        const bool ok = Dialog->ShowOptions();
        // Without this, a ShowOptions() that returned at once would skip the checks inside the
        // work unnoticed.
        EXPECT_TRUE(ran);
        return ok;
    }
    TPriceRules& Prices() { return Core->PriceRules(); }

    QString Home = NewTempDir(QStringLiteral("options"));
    TFakeHotKeyGrab Grab;  // outlives the cores that hold it
    // Clock and player are handed to the core and stand before it, so they are destroyed after it.
    TManualClock Clock;
    TRecordingSoundPlayer Player;
    std::unique_ptr<TOrvaneCore> Core;
    std::unique_ptr<TFrmInfoPanel> Panel;
    std::unique_ptr<TFrmOptions> Dialog;
    // Collects the message boxes with their texts. Tests count the entries, so one that raises
    // several boxes clears the list in between.
    TMessageBoxRecorder Boxes{IdYes};
};

TEST_F(OptionsDialog, OkSavesAndTheNextStartReadsIt) {
    Start();
    // The box is on by default, so the click below is a real change, and finding it off after the
    // restart proves that it was written.
    EXPECT_TRUE(Dialog->CbKeepZero->isChecked());
    QSignalSpy saved(Dialog.get(), &TFrmOptions::OptionsSaved);
    const bool ok = Show(
        [&] {
            Dialog->CbKeepZero->click();
            // The button appends under the selected node: with telephony selected, the new rule is
            // of kind PkPhoneTime, which is checked after the restart.
            Dialog->PriceEditor->TreePr->setCurrentItem(
                Dialog->PriceEditor->FixedItem(PnTelephony));
            Dialog->PriceEditor->SbPrAppend->click();
            Dialog->Pages->setCurrentIndex(TFrmOptions::PgSound);
        },
        &TFrmOptions::ButOK);
    EXPECT_TRUE(ok);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(Core->Options().KeepZero());
    // Drops the old core and dialog, so the checks from here on see only what the settings file
    // brought back.
    Start();  // the dialog writes its page as it goes
    EXPECT_FALSE(Core->Options().KeepZero());
    EXPECT_FALSE(Dialog->CbKeepZero->isChecked());
    ASSERT_EQ(Prices().Count(), 1);
    EXPECT_EQ(Prices().Item(0)->Kind, PkPhoneTime);
    EXPECT_EQ(Dialog->Pages->currentIndex(), TFrmOptions::PgSound);
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(OptionsDialog, CancelKeepsAChangeForTheRunOnly) {
    Start();
    // The click changes the core's options at once and Cancel does not take it back; only the next
    // start does, because nothing was written.
    const bool ok = Show([&] { Dialog->CbKeepZero->click(); }, &TFrmOptions::ButCancel);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Core->Options().KeepZero());  // in force for this run
    Start();
    EXPECT_TRUE(Core->Options().KeepZero());  // never written
}

TEST_F(OptionsDialog, EnterInANumericEditClosesWithOk) {
    Start();
    // No closing button is passed, and the fallback in Show() is reject(), so a result of true can
    // only come from the Return key.
    const bool ok = Show([&] {
        // The period edit is disabled while this box is off, and a disabled widget takes no focus.
        Dialog->CbDropEach->click();
        // The edit must be on the page shown to get the focus and the keys.
        Dialog->Pages->setCurrentWidget(Dialog->TabLog);
        TZuNumEdit* edit = Dialog->NEdDropPeriod;
        edit->setFocus();
        // With the loaded value selected, the typed 5 replaces it instead of being added to its
        // digits.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("5"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Core->Options().DropPeriod(), 5);
    Start();
    EXPECT_EQ(Core->Options().DropPeriod(), 5);
}

TEST_F(OptionsDialog, AnEmptyLogDropsNoRuleAndStillTakesARestriction) {
    Start();
    ASSERT_EQ(Core->Log().Count(), 0);
    TPriceRule* office = Prices().AddNew(PkPhoneTime);
    office->ConnName = QStringLiteral("Office");
    // Bob is neither in the log nor the user of this session, so his node in the tree can come
    // only from this rule.
    auto rest = std::make_unique<TRestRule>();
    rest->UserName = QStringLiteral("bob");
    rest->Name = QStringLiteral("bob's limit");
    Core->RestRules().Add(std::move(rest));
    Show(
        [&] {
            QComboBox* box = Dialog->PriceEditor->CbPrConnName;
            // Position 0 stands for all entries, and "Office" is known from the price rule alone,
            // as the log has no records and the peers folder is empty.
            ASSERT_EQ(box->count(), 2);
            EXPECT_EQ(box->itemText(1), QStringLiteral("Office"));
            TRestRuleEditorWidget* r = Dialog->RestEditor;
            ASSERT_NE(r->UserItem(QStringLiteral("bob")), nullptr);
            EXPECT_EQ(r->UserItem(QStringLiteral("bob"))->childCount(), 1);
            // This session's user takes a rule although no record names him.
            r->TreeRest->setCurrentItem(r->UserItem(QStringLiteral("me")));
            r->SbRrAppend->click();
            // Choosing the entry narrows the tree to its rules, and the Office rule must be among
            // them.
            box->setCurrentIndex(1);
            EXPECT_EQ(Dialog->PriceEditor->FixedItem(PnTelephony)->childCount(), 1);
        },
        &TFrmOptions::ButCancel);
    EXPECT_EQ(Prices().Count(), 1);
    // Bob's rule and the one appended for "me". Cancel does not take back an appended rule either.
    ASSERT_EQ(Core->RestRules().Count(), 2);
    EXPECT_EQ(Core->RestRules().Item(1)->Name, QStringLiteral("me0"));
}

TEST_F(OptionsDialog, TheTwoConnectionBoxesFollowEachOther) {
    Start();
    Prices().AddNew(PkPhoneTime)->ConnName = QStringLiteral("A");
    Prices().AddNew(PkPhoneTime)->ConnName = QStringLiteral("B");
    Show(
        [&] {
            QComboBox* prices = Dialog->PriceEditor->CbPrConnName;
            QComboBox* rests = Dialog->RestEditor->CbRestConnName;
            EXPECT_EQ(prices->currentIndex(), 0);
            // The entries are all, A and B, so index 2 is B. Both directions are tried, with
            // different indexes, so that a box that merely stayed where it was would fail.
            prices->setCurrentIndex(2);
            EXPECT_EQ(rests->currentIndex(), 2);
            rests->setCurrentIndex(1);
            EXPECT_EQ(prices->currentIndex(), 1);
            // The price box was moved by the other box here, and the tree must still show a rule,
            // under the name that an unnamed rule gets.
            EXPECT_EQ(Dialog->PriceEditor->FixedItem(PnTelephony)->child(0)->text(0),
                      QStringLiteral("New Rule"));
            // A second call has to return false at once. If it opened a nested loop, the closing
            // steps in Show() would not get their turn.
            EXPECT_FALSE(Dialog->ShowOptions());  // showing already
        },
        &TFrmOptions::ButOK);
    Start();
    // OK kept the choice for the next opening.
    Show([&] { EXPECT_EQ(Dialog->PriceEditor->CbPrConnName->currentIndex(), 1); });
}

TEST_F(OptionsDialog, EnablingFollowsTheOptionsAlsoWhenLoaded) {
    Start();
    // The dialog is not shown in this test: isEnabled() and the option links work without it, so
    // no Show() is needed.
    EXPECT_TRUE(Dialog->NEdRemoveAfterDays->isEnabled());
    EXPECT_FALSE(Dialog->NEdDropPeriod->isEnabled());  // DropEach is off by default
    // One click has to reach the option and both controls that depend on it.
    Dialog->CbRemoveOlder->click();
    EXPECT_FALSE(Core->Options().RemoveOlder());
    EXPECT_FALSE(Dialog->NEdRemoveAfterDays->isEnabled());
    EXPECT_FALSE(Dialog->CbBackup->isEnabled());
    // Now the other way round: the option is set from outside, and the box and the edit it governs
    // must follow.
    Core->Options().SetDropEach(true);  // as LoadIni sets it
    EXPECT_TRUE(Dialog->CbDropEach->isChecked());
    EXPECT_TRUE(Dialog->NEdDropPeriod->isEnabled());
    Core->Options().SetRemindPeriod(42);
    EXPECT_EQ(Dialog->NEdRemindPeriod->AsInteger(), 42);
}

TEST_F(OptionsDialog, QuickPollingSwitchesThePaceAtOnce) {
    Start();
    EXPECT_EQ(Core->Loop().Timer()->interval(), 1000);
    // The click alone is enough, without OK: the timer goes from one tick a second to four.
    Dialog->CbQuickPolling->click();
    EXPECT_EQ(Core->Loop().Timer()->interval(), 250);
}

TEST_F(OptionsDialog, TheInfoPanelPageActsOnThePanel) {
    Start(true);
    // Stands in for the colour chooser, so that the button gets its answer without a second dialog
    // waiting for a user.
    Dialog->ChooseColor = [](const QColor&) { return std::optional<QColor>(QColor(0, 128, 0)); };
    Show([&] {
        Dialog->Pages->setCurrentWidget(Dialog->TabInfoPanel);
        EXPECT_FALSE(Dialog->CbIpHeader->isChecked());
        Dialog->CbIpHeader->click();
        EXPECT_TRUE(Panel->Settings().ShowHeader);
        Dialog->SbIpBackground->click();
        // The chosen colour must arrive in two places, the panel itself and the sample on the
        // page.
        EXPECT_EQ(Panel->BackgroundColor(), QColor(0, 128, 0));
        EXPECT_EQ(Dialog->PanIpSample->palette().color(QPalette::Window), QColor(0, 128, 0));
        // Automatic size is on at first; switched off, it takes the right alignment box with it.
        Dialog->CbIpAutoSize->click();
        EXPECT_FALSE(Panel->Settings().AutoSize);
        EXPECT_FALSE(Dialog->CbIpRightAlign->isEnabled());
    });
    // Graphs start afresh once switched off.
    Panel->ResetGraph(3, 0);
    // Puts a value other than 0 into the graph, so that the 0 read below shows that the click
    // wiped it.
    Panel->AddGraphSample(3, 0, 200);
    Dialog->CbIpTrafficGraph->click();
    // The history itself must still be there after the reset, and it is dereferenced in the next
    // check.
    ASSERT_NE(Panel->Content().Graphs().History(3, 0), nullptr);
    EXPECT_EQ((*Panel->Content().Graphs().History(3, 0))[0], 0);
}

TEST_F(OptionsDialog, TheSoundPage) {
    Start();
    QString title;
    QString answer = QStringLiteral("/sounds/a!b.wav");
    // Both variables are captured by reference: changing answer between two clicks changes what
    // the next Browse gets.
    Dialog->ChooseSoundFile = [&](const QString& t, const QString&) {
        title = t;
        return answer;
    };
    const QString before = Core->Sounds()[SndClick].FileName;
    Show([&] {
        ASSERT_EQ(Dialog->ListSnd->count(), 6);
        EXPECT_EQ(Dialog->ListSnd->currentRow(), 0);
        EXPECT_EQ(Dialog->FEdSndFileName->text(), before);
        EXPECT_EQ(Dialog->LblSndDescription->text(), Core->Sounds()[SndClick].Description);
        // The file name is refused with a message box and the sound keeps its old file.
        Dialog->SbSndBrowse->click();  // a path with "!" would be cut on reload
        EXPECT_EQ(Core->Sounds()[SndClick].FileName, before);
        answer = QStringLiteral("/sounds/new.wav");
        Dialog->SbSndBrowse->click();
        EXPECT_EQ(Core->Sounds()[SndClick].FileName, answer);
        // The rows follow the order of the sound ids, so an id serves as the row. The box below
        // acts on the row selected.
        Dialog->ListSnd->setCurrentRow(SndConnect);
        Dialog->CbSndEnabled->click();
        EXPECT_FALSE(Core->Sounds()[SndConnect].Enabled);
    });
    EXPECT_EQ(title, QStringLiteral("Choose a sound file"));
    // One box for two uses of Browse: the refused name raised it, the good one raised none.
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(QStringLiteral("a!b.wav")));
    // Cancelled, but the sound stays silenced for the run.
    EXPECT_FALSE(Core->Sounds()[SndConnect].Enabled);
}

TEST_F(OptionsDialog, APriceRuleThatCannotBeSavedIsNamed) {
    Start();
    TPriceRule* rule = Prices().AddNew(PkRasTime);
    rule->Name = QStringLiteral("Night");
    // The "!" is what keeps this rule from being saved, as with the sound file's path above.
    rule->ConnName = QStringLiteral("Cafe!Net");
    Show([] {}, &TFrmOptions::ButOK);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    // The message gives the rule's name with its connection in brackets, since names alone need
    // not be unique.
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(QStringLiteral("Night (Cafe!Net)")));
    EXPECT_EQ(Prices().Count(), 1);  // still in force for the run
    TSettingsStore store(SettingsFile());
    // The default of -1 tells a count written as 0 from a count never written.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Options"), QStringLiteral("PriceCount"), -1), 0);
}

TEST_F(OptionsDialog, TheLanguageUpdateKeepsTheRuleNodesApart) {
    Start();
    TPriceRule* rule = Prices().AddNew(PkPhoneTime);
    rule->Name = QStringLiteral("Day");
    TLngList& languages = Core->Languages();
    // The signs can be looked up only after the languages are scanned.
    ASSERT_TRUE(languages.Scan());
    Show([&] {
        TPriceRuleEditorWidget* p = Dialog->PriceEditor;
        ASSERT_EQ(p->FixedItem(PnTelephony)->childCount(), 1);
        languages.Select(languages.IndexOfSign(QStringLiteral("RU")));
        Dialog->Localize();
        // The fixed node is translated, while the user's own rule below keeps its name and is
        // neither lost nor doubled.
        EXPECT_EQ(p->FixedItem(PnConnection)->text(0), QStringLiteral("Соединение"));
        ASSERT_EQ(p->FixedItem(PnTelephony)->childCount(), 1);
        EXPECT_EQ(p->FixedItem(PnTelephony)->child(0)->text(0), QStringLiteral("Day"));
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the
        // grandparent. This shows that the page still sits in the tabs after the update.
        EXPECT_EQ(Dialog->TabSound->parentWidget()->parentWidget(), Dialog->Pages);
        EXPECT_EQ(Dialog->Pages->tabText(TFrmOptions::PgSound), QStringLiteral("Звуки"));
    });
    QString title;
    Dialog->ChooseSoundFile = [&](const QString& t, const QString&) {
        title = t;
        return QString();
    };
    // The title must come in the language selected by now, although the dialog was built before
    // the change.
    Show([&] { Dialog->SbSndBrowse->click(); });
    EXPECT_EQ(title, QStringLiteral("Выбор звукового файла"));
}

// The manual is one page per language, the one Help contents opens; Help goes
// to the section of the options page shown.
TEST_F(OptionsDialog, HelpOpensTheManualAtThePageShownOrSaysWhereItLacks) {
    Start();
    TLngList& languages = Core->Languages();
    ASSERT_TRUE(languages.Scan());
    QList<QUrl> opened;
    // Takes the place of the browser; the return value tells the dialog whether the page could be
    // opened.
    Dialog->OpenUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    const QString manual = DataFolder() + QStringLiteral("/manual");
    // German stands last and stays selected after the loop, so the box checked further down must
    // name the German page.
    const struct {
        const char* Sign;
        int Page;
        const char* File;
        const char* Section;
    } cases[] = {
        {"EN", TFrmOptions::PgGeneral, "/index.html", "options-general"},
        {"RU", TFrmOptions::PgSound, "/RU/index.html", "options-sound"},
        {"DE", TFrmOptions::PgAccounting, "/DE/index.html", "options-accounting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sign);
        languages.Select(languages.IndexOfSign(QLatin1String(c.Sign)));
        Dialog->Pages->setCurrentIndex(c.Page);
        opened.clear();
        Dialog->ButHelp->click();
        EXPECT_TRUE(Boxes.Boxes.isEmpty());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].toLocalFile(),
                  QFileInfo(manual + QLatin1String(c.File)).absoluteFilePath());
        EXPECT_EQ(opened[0].fragment(), QLatin1String(c.Section));
    }
    // No browser opens it: the box names the page.
    Dialog->OpenUrl = [](const QUrl&) { return false; };
    Dialog->ButHelp->click();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(QStringLiteral("/DE/index.html")))
        << Boxes.Boxes[0].Text.toStdString();
    // Emptied so that the count of 1 after the next click belongs to that click alone.
    Boxes.Boxes.clear();
    Dialog->OpenUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    // A data folder without the manual: a language folder in the home folder
    // makes the home folder the data folder.
    const QString own = HomeFolder() + QStringLiteral("/language");
    ASSERT_TRUE(QDir().mkpath(own));
    opened.clear();
    Dialog->ButHelp->click();
    // Removed before the checks, because a failed ASSERT leaves the test at once and the folder
    // would go on redirecting the data folder for later tests.
    QDir(own).removeRecursively();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    // With no manual there, the message names the main index page although German is selected, and
    // nothing is handed to the browser.
    EXPECT_TRUE(Boxes.Boxes[0].Text.endsWith(HomeFolder() + QStringLiteral("/manual/index.html")));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OptionsDialog, CreationAndDestructionWriteTheirSteps) {
    const QString log = NewTempDir() + QStringLiteral("/errlog.txt");
    // Set before Start(), as the first step to be found is written while the dialog is being made.
    SetDiagnosticLog(log, StillClock());
    Start();
    // Destroyed here and not in TearDown(), so that its last step is written while the log is
    // still open.
    Dialog.reset();
    StopDiagnosticLog();
    const QString text = QString::fromUtf8(ReadFile(log));
    EXPECT_TRUE(text.contains(QStringLiteral("Create options: 0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Destroy options: 0"))) << text.toStdString();
}

TEST_F(OptionsDialog, EveryControlHasANameForScreenReaders) {
    Start();
    for (QWidget* w : Dialog->findChildren<QWidget*>()) {
        // Skips the helper widgets that Qt creates inside its own controls, which have no name or
        // one that begins with "qt_".
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractItemView*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QToolButton*>(w);
        if (!input) continue;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        // A control must also be reachable with the Tab key; a name alone does not help somebody
        // who works without a mouse.
        EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->objectName().toStdString();
    }
    EXPECT_EQ(Dialog->PriceEditor->EdPrPrefix->accessibleName(), QStringLiteral("Price per unit"));
    EXPECT_EQ(Dialog->PriceEditor->SbPrAppend->accessibleName(),
              QStringLiteral("Append price rule"));
}

// What a screen reader reaches under the object and could focus without a
// name, or with another name than the widget was given (Qt names a combo box
// after its entry on Linux), and the labels that show nothing but read a name.
void CollectUnnamed(QAccessibleInterface* parent, QStringList* unnamed) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        // An invisible child is skipped with everything below it, so a single call covers only the
        // pages now shown.
        if (!child || child->state().invisible) continue;
        const QString name = child->text(QAccessible::Name);
        const auto* widget = qobject_cast<const QWidget*>(child->object());
        const QString given = widget ? widget->accessibleName() : QString();
        // An empty label shown reads the title of its group instead.
        const auto* label = qobject_cast<const QLabel*>(widget);
        // For example, a combo box given the name "Connection" that reads as "Office" is listed,
        // while a focusable object without a given name passes as long as it reads some name.
        if ((child->state().focusable && (name.isEmpty() || (!given.isEmpty() && name != given))) ||
            (label && label->text().isEmpty() && !name.isEmpty()))
            *unnamed << QStringLiteral("%1 %2 \"%3\"")
                            .arg(int(child->role()))
                            .arg(widget ? widget->objectName() : QString(), name);
        // Goes on below a child that was listed too, so one run reports the whole tree.
        CollectUnnamed(child, unnamed);
    }
}

TEST_F(OptionsDialog, AScreenReaderFindsEveryControlOfEveryPageNamed) {
    Start();
    ASSERT_TRUE(Core->Languages().Scan());
    auto rest = std::make_unique<TRestRule>();
    rest->UserName = QStringLiteral("me");
    rest->Name = QStringLiteral("limit");
    // Gives "me" one rule to select, so that the restriction page has its details filled.
    Core->RestRules().Add(std::move(rest));
    for (const char* sign : {"EN", "RU"}) {
        SCOPED_TRACE(sign);
        TLngList& languages = Core->Languages();
        languages.Select(languages.IndexOfSign(QLatin1String(sign)));
        Dialog->Localize();
        Show(
            [&] {
                // A rule chosen on both rule pages, so that their boxes show an entry.
                TPriceRuleEditorWidget* prices = Dialog->PriceEditor;
                prices->TreePr->setCurrentItem(prices->FixedItem(PnTelephony));
                prices->SbPrAppend->click();
                TRestRuleEditorWidget* rests = Dialog->RestEditor;
                QTreeWidgetItem* me = rests->UserItem(QStringLiteral("me"));
                ASSERT_TRUE(me && me->childCount() == 1);
                rests->TreeRest->setCurrentItem(me->child(0));
                ASSERT_FALSE(rests->CbRrType->currentText().isEmpty());
                // Each page is brought to the front in turn, and with it each inner page of the
                // price details, since controls on hidden pages count as invisible.
                for (int page = 0; page < Dialog->Pages->count(); ++page) {
                    Dialog->Pages->setCurrentIndex(page);
                    for (int inner = 0; inner < prices->PgPrDetails->count(); ++inner) {
                        prices->PgPrDetails->setCurrentIndex(inner);
                        QStringList unnamed;
                        CollectUnnamed(QAccessible::queryAccessibleInterface(Dialog.get()),
                                       &unnamed);
                        EXPECT_TRUE(unnamed.isEmpty())
                            << "page " << page << ": " << unnamed.join(u',').toStdString();
                    }
                }
            },
            &TFrmOptions::ButCancel);
    }
}

TEST_F(OptionsDialog, TheHotKeyLedShowsWhetherTheKeyWorks) {
    Start();
    // Put in before the first key is typed, so the test claims no real key from the desktop.
    Core->HotKey().SetGrab(&Grab);
    TZuLed* led = Dialog->LedHotKey;
    EXPECT_EQ(led->LedStyle(), ldsSoft);
    EXPECT_EQ(led->size(), QSize(17, 17));
    EXPECT_EQ(led->State(), HotKeyLedNone);
    EXPECT_FALSE(led->toolTip().isEmpty());

    // Typed in lower case, shown and claimed in upper case: green.
    QTest::keyClicks(Dialog->EdHotKey, QStringLiteral("r"));
    EXPECT_EQ(Dialog->EdHotKey->text(), QStringLiteral("R"));
    EXPECT_EQ(Core->Options().HotKey(), QStringLiteral("R"));
    // The option keeps "R", while the grab holds the lower-case letter.
    EXPECT_EQ(Grab.Held, u'r');
    EXPECT_EQ(led->State(), HotKeyLedHeld);
    // isVisibleTo() tells whether the label would show if the dialog did; isVisible() would be
    // false here in any case, as the dialog is not open.
    EXPECT_FALSE(Dialog->LblHotKeyState->isVisibleTo(Dialog.get()));

    // Held by another program: red, and the page says why.
    Grab.Answer = THotKeyRefusal::Taken;
    Dialog->EdHotKey->clear();
    QTest::keyClicks(Dialog->EdHotKey, QStringLiteral("k"));
    EXPECT_EQ(led->State(), HotKeyLedRefused);
    EXPECT_TRUE(Dialog->LblHotKeyState->isVisibleTo(Dialog.get()));
    EXPECT_EQ(Dialog->LblHotKeyState->text(),
              Core->Messages().Message(QStringLiteral("MsgHotKeyTaken")));
    // The LED carries the reason as text as well, so it does not depend on telling red from green.
    EXPECT_EQ(led->StateText(), Dialog->LblHotKeyState->text());

    // Cleared: grey, and the key is let go.
    QTest::keyClick(Dialog->EdHotKey, Qt::Key_Backspace);
    EXPECT_EQ(Core->Options().HotKey(), QString());
    EXPECT_EQ(led->State(), HotKeyLedNone);
    EXPECT_TRUE(Grab.Held.isNull());
    EXPECT_FALSE(Dialog->LblHotKeyState->isVisibleTo(Dialog.get()));
    EXPECT_EQ(led->StateText(), Core->Messages().Message(QStringLiteral("MsgHotKeyNone")));
}

// A change that another part puts back at once (the tray icon that must stay)
// shows in the box that made it.
TEST_F(OptionsDialog, ABoxShowsTheValueThatHolds) {
    Start();
    // The option is put back while the click is still being handled, so the box has to end on the
    // option's value and not on its own. Setting it emits Changed again, and the test for off ends
    // that second round.
    QObject::connect(&Core->Options(), &TOptions::Changed, Dialog.get(), [this](TOptionId id) {
        if (id == TOptionId::ShowIcon && !Core->Options().ShowIcon())
            Core->Options().SetShowIcon(true);
    });
    Dialog->CbShowIcon->click();
    EXPECT_TRUE(Core->Options().ShowIcon());
    EXPECT_TRUE(Dialog->CbShowIcon->isChecked());
}

// Adds the autostart entry to the fixture. StartRun() takes the place of Start(), because the
// entry's place and the program's path must be known before the settings are read.
class StartupEntry : public OptionsDialog {
  protected:
    // The dialog before the first tick, as the program makes it.
    void StartRun(const QString& executable) {
        Dialog.reset();
        Core.reset();
        Core = std::make_unique<TOrvaneCore>(
            std::make_unique<TScriptedLinkSource>(Clock), Clock, Player,
            TCoreFiles{Home, SettingsFile(), SourceDataDir() + QStringLiteral("/language"),
                       QString()});
        Dialog = std::make_unique<TFrmOptions>(*Core, nullptr);
        // These come before the first tick: that tick loads the settings, and the entry is made or
        // removed accordingly. Set later, they would miss it.
        Dialog->Startup().File = Entry;
        Dialog->Startup().Executable = executable;
        Dialog->Startup().Enabled = Enabled;
        Core->Loop().Tick();
        // As the main window's language update does, after the settings.
        Dialog->Localize();
    }
    // The autostart folder does not exist yet, so writing the entry has to create it.
    QString Entry =
        NewTempDir(QStringLiteral("config")) + QStringLiteral("/autostart/orvane.desktop");
    // Read by StartRun(), so a test must change it before that call.
    bool Enabled = true;
};

TEST_F(StartupEntry, TheEntryFollowsTheSettingReadAndTheProgramsPlace) {
    // A first start: StartUp is on by default, so the entry is made.
    StartRun(QStringLiteral("/usr/bin/orvane"));
    EXPECT_EQ(AutostartExecutable(Entry), QStringLiteral("/usr/bin/orvane"));
    // Started from another place: the entry follows.
    StartRun(QStringLiteral("/opt/orvane/orvane"));
    EXPECT_EQ(AutostartExecutable(Entry), QStringLiteral("/opt/orvane/orvane"));

    // Switched off and cancelled: gone at once, but the setting still says on,
    // so the next start makes it again.
    Show([&] { Dialog->CbStartup->click(); }, &TFrmOptions::ButCancel);
    EXPECT_FALSE(QFileInfo::exists(Entry));
    StartRun(QStringLiteral("/opt/orvane/orvane"));
    EXPECT_TRUE(QFileInfo::exists(Entry));

    // Switched off with OK: the next start leaves it away.
    Show([&] { Dialog->CbStartup->click(); }, &TFrmOptions::ButOK);
    StartRun(QStringLiteral("/opt/orvane/orvane"));
    EXPECT_FALSE(QFileInfo::exists(Entry));
    EXPECT_FALSE(Dialog->CbStartup->isChecked());
    // Switched on again, the entry is written at once, without OK or a restart.
    Dialog->CbStartup->click();
    EXPECT_EQ(AutostartExecutable(Entry), QStringLiteral("/opt/orvane/orvane"));
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(StartupEntry, TheDemoNeverTouchesIt) {
    Enabled = false;
    StartRun(QStringLiteral("/usr/bin/orvane"));
    EXPECT_FALSE(QFileInfo::exists(Entry));
    // Two clicks try both directions, off and on again; neither may create the file.
    Dialog->CbStartup->click();
    Dialog->CbStartup->click();
    EXPECT_FALSE(QFileInfo::exists(Entry));
}

TEST_F(StartupEntry, AFailureIsToldOnTheGeneralPage) {
    // A folder stands at the entry's name.
    ASSERT_TRUE(QDir().mkpath(Entry));
    StartRun(QStringLiteral("/usr/bin/orvane"));
    QLabel* problem = Dialog->LblStartupProblem;
    EXPECT_TRUE(problem->isVisibleTo(Dialog.get()));
    EXPECT_TRUE(
        problem->text().startsWith(Core->Messages().Message(QStringLiteral("MsgNoStartupEntry"))))
        << problem->text().toStdString();
    EXPECT_TRUE(problem->text().contains(Entry));
    // Once it can be written, the word goes.
    ASSERT_TRUE(QDir(Entry).removeRecursively());
    // The first click switches the setting off, the second on again, which makes a new attempt to
    // write the entry.
    Dialog->CbStartup->click();
    Dialog->CbStartup->click();
    EXPECT_FALSE(problem->isVisibleTo(Dialog.get()));
    EXPECT_TRUE(QFileInfo::exists(Entry));
}

}  // namespace

namespace {

TEST_F(OptionsDialog, ModalToItsOwnerAloneSoWindowsWithoutOneStayUsable) {
    Start();
    Show([&] {
        // Window modality blocks only the windows the dialog belongs to, where application
        // modality would block all of them. It is checked inside Show(), as the dialog is the
        // active modal widget only while open.
        EXPECT_EQ(Dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(QApplication::activeModalWidget(), Dialog.get());
    });
}

// The program runs on Linux: no caption speaks of Windows, its browser or its RAS.
TEST_F(OptionsDialog, NoCaptionNamesWindowsOrItsBrowser) {
    Start();
    TLngList& languages = Core->Languages();
    ASSERT_TRUE(languages.Scan());
    // The design texts must come first, since the first Localize() replaces them.
    for (int i = -1; i < languages.LanguageCount(); ++i) {  // -1: the design texts
        if (i >= 0) {
            languages.Select(i);
            Dialog->Localize();
        }
        // Captions and hints are both searched, and with regard to case, so "RAS" does not match
        // the same letters in an ordinary lower-case word.
        for (const TTextTarget& t : TextTargets(Dialog.get()))
            for (const char* word : {"Windows", "IE4", "IE5", "RAS"})
                EXPECT_FALSE(t.Caption.contains(QLatin1String(word)) ||
                             t.Hint.contains(QLatin1String(word)))
                    << i << " " << t.Key.toStdString();
    }
}

}  // namespace
