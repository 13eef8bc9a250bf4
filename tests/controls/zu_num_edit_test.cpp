// The numeric edit as the user types, pastes and composes into it, and as the
// program sets its value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

#include "controls/zu_num_edit_widget.h"
#include "util/date_time.h"

using namespace orvane;

namespace {

class NumEdit : public testing::Test {
  protected:
    void SetUp() override {
        // The format locale is shared by the whole process; it is saved here and put back in
        // TearDown, so a German test does not change the separator for later ones.
        Old = FormatLocale();
        Edit.show();
        Edit.setFocus();
        // A new box holds "0", which typed keys would otherwise be added to.
        Edit.clear();
    }
    void TearDown() override { SetFormatLocale(Old); }
    void Type(const char* keys) { QTest::keyClicks(&Edit, QString::fromUtf8(keys)); }
    void Paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        Edit.paste();
    }
    QLocale Old;
    TZuNumEdit Edit;
};

TEST_F(NumEdit, AsDesigned) {
    // Uses a box of its own because SetUp has already cleared the shared one.
    TZuNumEdit fresh;
    EXPECT_EQ(fresh.text(), QStringLiteral("0"));
    EXPECT_TRUE(fresh.IntNumber());
    EXPECT_FALSE(fresh.LeadingZero());
    EXPECT_EQ(fresh.Radix(), 10);
    EXPECT_EQ(fresh.sizeHint().width(), 65);
    EXPECT_EQ(TZuNumEdit::Version(), QStringLiteral("1.10"));
}

TEST_F(NumEdit, TypingARealWithACommaSeparator) {
    SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    Edit.SetIntNumber(false);
    Edit.clear();
    Type("1.5");
    EXPECT_EQ(Edit.text(), QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(Edit.AsDouble(), 1.5);
    EXPECT_EQ(Edit.AsInteger(), 1);
    Type(".,x");  // a second separator and a letter are refused
    EXPECT_EQ(Edit.text(), QStringLiteral("1,5"));
}

TEST_F(NumEdit, PastedAndComposedTextPassesTheSameFilter) {
    SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    Edit.SetIntNumber(false);
    Edit.clear();
    Paste(QStringLiteral("1.5"));
    EXPECT_EQ(Edit.text(), QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(Edit.AsDouble(), 1.5);
    Edit.clear();
    // Stands in for an input method that commits a whole string at once: the point turns into the
    // comma, and the blank and letters are dropped.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("2.5 kg"));
    QApplication::sendEvent(&Edit, &composed);
    EXPECT_EQ(Edit.text(), QStringLiteral("2,5"));
    // A group separator set from outside is never read as one: 1.500 is not 1500.
    Edit.setText(QStringLiteral("1.500"));
    EXPECT_DOUBLE_EQ(Edit.AsDouble(), 0.0);
}

TEST_F(NumEdit, KeysThatInsertNothingStillWork) {
    Edit.SetAsInteger(123);
    // With the cursor behind the last digit Backspace removes the 3; Home and Delete then remove
    // the 1.
    Edit.setCursorPosition(3);
    QTest::keyClick(&Edit, Qt::Key_Backspace);
    EXPECT_EQ(Edit.text(), QStringLiteral("12"));
    QTest::keyClick(&Edit, Qt::Key_Home);
    QTest::keyClick(&Edit, Qt::Key_Delete);
    EXPECT_EQ(Edit.text(), QStringLiteral("2"));
    QTest::keyClick(&Edit, Qt::Key_A, Qt::ControlModifier);  // select all, not a letter
    QTest::keyClick(&Edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2"));
    QTest::keyClick(&Edit, Qt::Key_Z, Qt::ControlModifier);  // undo
    EXPECT_EQ(Edit.text(), QStringLiteral("12"));
}

TEST_F(NumEdit, IntegerTexts) {
    // A minus after the first place fills a place with the value 0: 1000 + 200 + 0 + 3 = 1203. In
    // front it makes the number negative.
    Edit.setText(QStringLiteral("12-3"));
    EXPECT_EQ(Edit.AsInteger(), 1203);
    Edit.setText(QStringLiteral("-12"));
    EXPECT_EQ(Edit.AsInteger(), -12);
    Edit.setText(QString());
    EXPECT_EQ(Edit.AsInteger(), 0);
    Type("a");  // no letter in base 10
    EXPECT_EQ(Edit.text(), QString());
    // The fraction is gone for good, since AsDouble afterwards gives 2.0 and not 2.7.
    Edit.SetAsDouble(2.7);  // an integer box truncates
    EXPECT_EQ(Edit.text(), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(Edit.AsDouble(), 2.0);
}

TEST_F(NumEdit, RadixChangesTheText) {
    Edit.SetAsInteger(255);
    Edit.SetRadix(16);
    EXPECT_EQ(Edit.text(), QStringLiteral("FF"));
    // A refused radix leaves both the old radix and the text alone.
    Edit.SetRadix(12);  // not a radix of the box
    EXPECT_EQ(Edit.Radix(), 16);
    EXPECT_EQ(Edit.text(), QStringLiteral("FF"));
    Edit.clear();
    Type("a1");
    EXPECT_EQ(Edit.text(), QStringLiteral("A1"));
    // A1 is 10 * 16 + 1 = 161, and 128 + 32 + 1 gives the binary text below.
    EXPECT_EQ(Edit.AsInteger(), 161);
    Edit.SetRadix(2);
    EXPECT_EQ(Edit.text(), QStringLiteral("10100001"));
}

TEST_F(NumEdit, ChangeOnlyWhenTheTextChanges) {
    Edit.SetAsInteger(5);
    QSignalSpy changes(&Edit, &TZuNumEdit::Change);
    Edit.SetAsInteger(7);
    EXPECT_EQ(changes.count(), 1);
    // The text is the same as before, so no signal may be sent.
    Edit.SetAsInteger(7);
    EXPECT_EQ(changes.count(), 1);
    Edit.SetLeadingZero(true);  // kept, pads nothing
    EXPECT_EQ(Edit.text(), QStringLiteral("7"));
    EXPECT_EQ(changes.count(), 1);
    // The key lands behind the 7, giving 71.
    Type("1");
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(Edit.AsInteger(), 71);
}

}  // namespace
