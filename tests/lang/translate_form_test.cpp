/*
 * Checks how TranslateForm carries the texts of a language file onto the widgets of a window. A
 * key is matched by object name inside the section named after the window, with a number behind it
 * for entries that go by position. The fixture stamps and writes one language file, scans it, and
 * builds a window full of design texts, so a test can tell a translated text from one left alone.
 * Window and list are made anew for each test, because a translation overwrites the design texts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "lang/lng_list.h"
#include "lang/translate_form_widget.h"
#include "lng_test_files.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Hands the object back with its own type, so a member can be made, named and stored in one
// initialiser. The name has to equal the key in SampleLanguage, or the widget keeps its design
// text.
template <typename T>
T* Named(const char* name, T* obj) {
    obj->setObjectName(QString::fromLatin1(name));
    return obj;
}

// A small window with one component of each kind the translation knows.
struct TSampleForm {
    // Declared first because the members below take its address as their parent while they are
    // initialised. As the parent it also deletes them, so nothing here frees a widget.
    QWidget Form;
    QPushButton* ButGo = Named("ButGo", new QPushButton(QStringLiteral("Go"), &Form));
    QPushButton* ButStay = Named("ButStay", new QPushButton(QStringLiteral("Stay"), &Form));
    QCheckBox* CbKeep = Named("CbKeep", new QCheckBox(QStringLiteral("Keep"), &Form));
    QLabel* LblWarn = Named("LblWarn", new QLabel(QStringLiteral("Warn"), &Form));
    QLineEdit* EdName = Named("EdName", new QLineEdit(QStringLiteral("typed by the user"), &Form));
    QComboBox* CbMode = Named("CbMode", new QComboBox(&Form));
    QGroupBox* RGrpKind = Named("RGrpKind", new QGroupBox(QStringLiteral("Kind"), &Form));
    // KindA and KindB have no object name and are reached by position, as RGrpKind0 and RGrpKind1.
    // RbOwn sits in the same box but has a name, and goes by that.
    QRadioButton* KindA = new QRadioButton(QStringLiteral("a"), RGrpKind);
    QRadioButton* KindB = new QRadioButton(QStringLiteral("b"), RGrpKind);
    QRadioButton* RbOwn = Named("RbOwn", new QRadioButton(QStringLiteral("own"), RGrpKind));
    QButtonGroup* RGrpUnit = Named("RGrpUnit", new QButtonGroup(&Form));
    QRadioButton* UnitMin = new QRadioButton(QStringLiteral("min"), &Form);
    QRadioButton* UnitKb = new QRadioButton(QStringLiteral("kb"), &Form);
    QTreeWidget* LvLog = Named("LvLog", new QTreeWidget(&Form));
    QTreeWidget* TvTree = Named("TvTree", new QTreeWidget(&Form));
    QTabWidget* Pages = Named("Pages", new QTabWidget(&Form));
    // Made without a parent; addTab in the constructor hands it to Pages.
    QWidget* TabSound = Named("TabSound", new QWidget);
    QMenu* MnuLog = Named("MnuLog", new QMenu(QStringLiteral("Log"), &Form));
    QAction* MnuExport = Named("MnuExport", MnuLog->addAction(QStringLiteral("Export")));
    QDialog* Child = Named("FrmChild", new QDialog(&Form));
    // Shares the name ButGo with the window's own button, so a lookup that went down into the
    // dialog would show up here as "&Go now".
    QPushButton* ChildGo = Named("ButGo", new QPushButton(QStringLiteral("Go"), Child));

    TSampleForm() {
        Form.setObjectName(QStringLiteral("FrmSample"));
        Form.setWindowTitle(QStringLiteral("Design title"));
        CbKeep->setToolTip(QStringLiteral("design hint"));
        CbMode->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
        // A choice other than the first makes a lost selection visible once the entries have been
        // rewritten.
        CbMode->setCurrentIndex(2);
        RGrpUnit->addButton(UnitKb);  // the order added, not the order made
        RGrpUnit->addButton(UnitMin);
        LvLog->setHeaderLabels({QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2")});
        LvLog->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("row0")}));
        LvLog->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("row1")}));
        // Counted with each parent before its children, the nodes are root 0, first 1, deep 2 and
        // second 3. Counting level by level would swap the last two.
        auto* root = new QTreeWidgetItem(QStringList{QStringLiteral("root")});
        auto* first = new QTreeWidgetItem(root, QStringList{QStringLiteral("first")});
        new QTreeWidgetItem(first, QStringList{QStringLiteral("deep")});
        new QTreeWidgetItem(root, QStringList{QStringLiteral("second")});
        TvTree->addTopLevelItem(root);
        Pages->addTab(TabSound, QStringLiteral("Sound tab"));
    }
};

// A value is a caption, optionally followed by "!" and a hint. CbMode1, LvLogCol1, LvLog0 and
// TvTree1 have no entry, so the design texts in those places have to survive. "[Info]" must be
// followed directly by a line feed, because WriteLngFile looks for exactly that to insert the
// checksum.
const QString SampleLanguage = QStringLiteral(
    "[Info]\nSign=EN\nTitle=English\n"
    "[FrmSample]\n"
    "FrmSample=Translated title\n"
    "ButGo=&Go now!Starts it\\!\n"
    "ButStay=\n"
    "CbKeep=!Keep the records\n"
    "LblWarn=Warn\\!\n"
    "EdName=Not a caption!Your name\n"
    "CbMode0=Zero\n"
    "CbMode2=Two\\n\n"
    "RGrpKind=Kind of rule\n"
    "RGrpKind0=Alpha\n"
    "RGrpKind1=Beta\n"
    "RbOwn=Own key\n"
    "RGrpUnit0=Kilobytes\n"
    "RGrpUnit1=Minutes\n"
    "LvLogCol0=User\n"
    "LvLogCol2=Bytes\n"
    "LvLog1=Second row\n"
    "TvTree0=Root\n"
    "TvTree2=Deep\n"
    "TvTree3=Second\n"
    "TabSound=Sounds!Sound events\n"
    "MnuLog=&Log\n"
    "MnuExport=&Export...!Export the shown records to a text file\n"
    "[FrmChild]\n"
    "ButGo=Child's own\n");

class TranslateFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteLngFile(Dir + QStringLiteral("/sample.lng"), SampleLanguage);
        ASSERT_TRUE(List.Scan());
        // No language is chosen by hand: the scan alone has to make the one file current. Without
        // this check a failed load would surface later as puzzling design texts.
        ASSERT_TRUE(List.HasValidCurrent());
    }
    QString Dir = NewTempDir(QStringLiteral("tf"));
    // Has to stay below Dir, whose value it takes, as members are initialised in the order
    // declared.
    TLngList List{Dir, QStringLiteral("*.lng")};
    TSampleForm S;
};

TEST_F(TranslateFormTest, CaptionsAndHintsSplitAtTheFirstBang) {
    TranslateForm(List, &S.Form);
    EXPECT_EQ(S.Form.windowTitle(), QStringLiteral("Translated title"));
    EXPECT_EQ(S.ButGo->text(), QStringLiteral("&Go now"));
    EXPECT_EQ(S.ButGo->toolTip(), QStringLiteral("Starts it!"));
    EXPECT_EQ(S.LblWarn->text(), QStringLiteral("Warn\\"));  // split before the escape is read
    EXPECT_EQ(S.MnuLog->title(), QStringLiteral("&Log"));
    EXPECT_EQ(S.MnuExport->text(), QStringLiteral("&Export..."));
    EXPECT_EQ(S.MnuExport->toolTip(), QStringLiteral("Export the shown records to a text file"));
    EXPECT_EQ(S.MnuExport->statusTip(), QStringLiteral("Export the shown records to a text file"));
    EXPECT_EQ(S.Pages->tabText(0), QStringLiteral("Sounds"));
    EXPECT_EQ(S.Pages->tabToolTip(0), QStringLiteral("Sound events"));
    // The text of an edit belongs to the user, so the caption part "Not a caption" is dropped,
    // from the placeholder too, and the hint alone is used.
    EXPECT_EQ(S.EdName->text(), QStringLiteral("typed by the user"));
    EXPECT_EQ(S.EdName->placeholderText(), QString());
    EXPECT_EQ(S.EdName->toolTip(), QStringLiteral("Your name"));
}

TEST_F(TranslateFormTest, AnEmptyPartKeepsTheDesignText) {
    TranslateForm(List, &S.Form);
    EXPECT_EQ(S.CbKeep->text(), QStringLiteral("Keep"));
    // The hint still replaces "design hint", although the caption in front of the "!" is empty.
    EXPECT_EQ(S.CbKeep->toolTip(), QStringLiteral("Keep the records"));
    EXPECT_EQ(S.ButStay->text(), QStringLiteral("Stay"));  // empty value
    EXPECT_EQ(S.LblWarn->toolTip(), QString());            // "!" at the end: empty hint
}

TEST_F(TranslateFormTest, EntriesGoByIndexAndKeepTheSelection) {
    TranslateForm(List, &S.Form);
    EXPECT_EQ(S.CbMode->itemText(0), QStringLiteral("Zero"));
    EXPECT_EQ(S.CbMode->itemText(1), QStringLiteral("one"));
    EXPECT_EQ(S.CbMode->itemText(2), QStringLiteral("Two\\n"));  // entries take no escapes
    EXPECT_EQ(S.CbMode->currentIndex(), 2);

    EXPECT_EQ(S.RGrpKind->title(), QStringLiteral("Kind of rule"));
    EXPECT_EQ(S.KindA->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(S.KindB->text(), QStringLiteral("Beta"));
    EXPECT_EQ(S.RbOwn->text(), QStringLiteral("Own key"));
    // Index 0 is the button added first, so kb becomes Kilobytes although min was made before it.
    EXPECT_EQ(S.UnitKb->text(), QStringLiteral("Kilobytes"));
    EXPECT_EQ(S.UnitMin->text(), QStringLiteral("Minutes"));
}

TEST_F(TranslateFormTest, ListColumnsRowsAndTreeNodes) {
    TranslateForm(List, &S.Form);
    QTreeWidgetItem* header = S.LvLog->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("User"));
    EXPECT_EQ(header->text(1), QStringLiteral("c1"));
    EXPECT_EQ(header->text(2), QStringLiteral("Bytes"));
    EXPECT_EQ(S.LvLog->topLevelItem(0)->text(0), QStringLiteral("row0"));
    EXPECT_EQ(S.LvLog->topLevelItem(1)->text(0), QStringLiteral("Second row"));

    QTreeWidgetItem* root = S.TvTree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Root"));
    // The node has no key but still takes up number 1; if it were skipped in the count, Deep would
    // land on "second".
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("first"));
    EXPECT_EQ(root->child(0)->child(0)->text(0), QStringLiteral("Deep"));  // full tree order
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("Second"));
}

TEST_F(TranslateFormTest, ADialogOwnedByTheWindowKeepsItsOwnSection) {
    TranslateForm(List, &S.Form);
    // The first call leaves the dialog alone; its button changes when the dialog itself is passed
    // and FrmChild becomes the section.
    EXPECT_EQ(S.ChildGo->text(), QStringLiteral("Go"));
    TranslateForm(List, S.Child);
    EXPECT_EQ(S.ChildGo->text(), QStringLiteral("Child's own"));
}

TEST_F(TranslateFormTest, NothingChangesWithoutAValidLanguage) {
    WriteLngFile(Dir + QStringLiteral("/sample.lng"), SampleLanguage, false);
    // Scan succeeds although the checksum no longer matches, so its result does not vouch for a
    // valid language; SetUp asks HasValidCurrent for that.
    ASSERT_TRUE(List.Scan());
    TranslateForm(List, &S.Form);
    EXPECT_EQ(S.Form.windowTitle(), QStringLiteral("Design title"));
    EXPECT_EQ(S.ButGo->text(), QStringLiteral("Go"));
    EXPECT_EQ(S.CbMode->itemText(0), QStringLiteral("zero"));

    TLngList none(Dir + QStringLiteral("/empty"), QStringLiteral("*.lng"));
    TranslateForm(none, &S.Form);
    EXPECT_EQ(S.Form.windowTitle(), QStringLiteral("Design title"));
}

}  // namespace
