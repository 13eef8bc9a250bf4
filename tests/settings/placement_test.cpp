/*
 * Checks that a window's position and state survive being written to the settings as a 44 byte
 * record and read back. The record tests compare TPlacement with its exact bytes. The window tests
 * save a real widget with SavePlacement, look at the record through Stored, and give it to another
 * widget with RestorePlacement; Store44 puts in records that would be awkward to get from a
 * window. They share one section and value name, and need a running QGuiApplication with a screen.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include "settings/placement_widget.h"
#include "settings/settings_store.h"
#include "test_support.h"

using namespace orvane;
using orvane::test::NewTempDir;

namespace {

const QString Section = QStringLiteral("Main");
const QString Name = QStringLiteral("Placement");

class PlacementTest : public ::testing::Test {
  protected:
    // The fixture is built anew for each test, so a record left by one is not seen by the next.
    PlacementTest()
        : Store(NewTempDir(QStringLiteral("placement")) + QStringLiteral("/Orvane.conf")) {}

    // Uses EXPECT because ASSERT needs a function returning void; after a failure the test goes on
    // with whatever p holds.
    TPlacement Stored() {
        TPlacement p;
        EXPECT_TRUE(TPlacement::FromBytes(Store.ReadBinary(Section, Name), &p));
        return p;
    }
    // ShowCommand and Normal are set here, the other fields keep the defaults of TPlacement. A
    // failed ASSERT leaves this helper but not the test that called it.
    void Store44(int showCommand, const QRect& normal) {
        TPlacement p;
        p.ShowCommand = showCommand;
        p.Normal = normal;
        ASSERT_TRUE(Store.WriteBinary(Section, Name, p.ToBytes()));
    }

    TSettingsStore Store;
};

TEST(PlacementRecord, IsElevenLittleEndianIntegers) {
    TPlacement p;
    p.Flags = 2;
    p.ShowCommand = SwMaximized;
    p.MinPosition = QPoint(-1, -1);
    p.MaxPosition = QPoint(-4, -4);
    // QRect's own right() would be 289 here, as it counts the last pixel inside; the record holds
    // 290, which is 22010000 in the bytes below.
    p.Normal = QRect(QPoint(-10, 20), QSize(300, 200));
    // The eleven integers are the length 44, flags, show command, two for each of the minimized
    // and maximized positions, and left, top, right and bottom.
    const QByteArray bytes = p.ToBytes();
    // Right and bottom are exclusive: -10 + 300 and 20 + 200.
    EXPECT_EQ(bytes.toHex(), QByteArray("2c0000000200000003000000ffffffffffffffff"
                                        "fcfffffffcfffffff6ffffff1400000022010000dc000000"));
    TPlacement back;
    ASSERT_TRUE(TPlacement::FromBytes(bytes, &back));
    EXPECT_EQ(back.Flags, 2);
    EXPECT_EQ(back.ShowCommand, SwMaximized);
    EXPECT_EQ(back.MaxPosition, QPoint(-4, -4));
    EXPECT_EQ(back.Normal, p.Normal);

    // Only exactly 44 bytes that say 44.
    EXPECT_FALSE(TPlacement::FromBytes(bytes.left(40), &back));
    EXPECT_FALSE(TPlacement::FromBytes(bytes + "x", &back));
    QByteArray wrongLength = bytes;
    // Byte 0 is the low byte of the length, so the record now claims 40 while still being 44 bytes
    // long.
    wrongLength[0] = 40;
    EXPECT_FALSE(TPlacement::FromBytes(wrongLength, &back));
}

TEST(PlacementRecord, WorkAreaIsThePrimaryScreensFreePart) {
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(WorkAreaRect(), QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_FALSE(WorkAreaRect().isEmpty());
}

TEST_F(PlacementTest, AShownWindowRoundTrips) {
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    window.show();
    ASSERT_TRUE(SavePlacement(&window, Store, Section));
    EXPECT_EQ(Store.ReadBinary(Section, Name).size(), 44);
    const TPlacement p = Stored();
    EXPECT_EQ(p.ShowCommand, SwNormal);
    EXPECT_EQ(p.Normal, QRect(100, 120, 300, 200));

    QWidget restored;
    // A different rectangle to begin with, so the final one can only come from the record. The
    // widget is not shown either: restoring does that too.
    restored.setGeometry(0, 0, 50, 50);
    ASSERT_TRUE(RestorePlacement(&restored, Store, Section));
    EXPECT_TRUE(restored.isVisible());
    EXPECT_EQ(restored.geometry(), QRect(100, 120, 300, 200));
}

TEST_F(PlacementTest, MaximizedAndMinimizedKeepTheNormalRectangle) {
    QWidget window;
    window.setGeometry(40, 50, 200, 100);
    window.show();
    // From here geometry() describes the maximized window; the record must keep the rectangle to
    // return to.
    window.showMaximized();
    ASSERT_TRUE(SavePlacement(&window, Store, Section));
    EXPECT_EQ(Stored().ShowCommand, SwMaximized);
    EXPECT_EQ(Stored().Normal, QRect(40, 50, 200, 100));

    QWidget restored;
    ASSERT_TRUE(RestorePlacement(&restored, Store, Section));
    EXPECT_TRUE(restored.isMaximized());
    EXPECT_EQ(restored.normalGeometry(), QRect(40, 50, 200, 100));

    Store44(SwMinimized, QRect(10, 10, 120, 80));
    QWidget minimized;
    ASSERT_TRUE(RestorePlacement(&minimized, Store, Section));
    EXPECT_TRUE(minimized.isMinimized());
    // Saving the restored window again shows that its normal rectangle was set, although it was
    // never seen at that size.
    ASSERT_TRUE(SavePlacement(&minimized, Store, Section));
    EXPECT_EQ(Stored().ShowCommand, SwMinimized);
    EXPECT_EQ(Stored().Normal, QRect(10, 10, 120, 80));
}

TEST_F(PlacementTest, ShowCommandZeroRestoresHidden) {
    Store44(SwHide, QRect(30, 40, 160, 90));
    QWidget window;
    // Shown first, so that the restoring has something to hide; the rectangle is applied all the
    // same.
    window.show();
    ASSERT_TRUE(RestorePlacement(&window, Store, Section));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(30, 40, 160, 90));
}

TEST_F(PlacementTest, AHiddenWindowSavesZeroButAMinimizedMainWindowTwo) {
    QWidget window;
    window.setGeometry(10, 20, 100, 60);
    ASSERT_TRUE(SavePlacement(&window, Store, Section));
    EXPECT_EQ(Stored().ShowCommand, SwHide);

    // "Launch minimized": the main window is minimized before it is saved, and
    // may be off the screen by then.
    QMainWindow main;
    main.setGeometry(10, 20, 400, 300);
    main.showMinimized();
    // Hiding after minimizing leaves a window that is both; the minimized state must win, or the
    // next start would restore it hidden.
    main.hide();
    ASSERT_TRUE(SavePlacement(&main, Store, Section));
    EXPECT_EQ(Stored().ShowCommand, SwMinimized);
    EXPECT_EQ(Stored().Normal, QRect(10, 20, 400, 300));
}

TEST_F(PlacementTest, UnusableValuesAreIgnored) {
    QWidget window;
    window.setGeometry(5, 6, 70, 80);
    // No section at all.
    EXPECT_FALSE(RestorePlacement(&window, Store, Section));

    TPlacement p;
    p.Normal = QRect(100, 100, 300, 200);
    const QByteArray record = p.ToBytes();
    // Too short with 40 bytes, too long with 48, and empty.
    const QByteArray unusable[] = {record.left(40), record + QByteArray(4, '\0'), QByteArray()};
    for (const QByteArray& bytes : unusable) {
        ASSERT_TRUE(Store.WriteBinary(Section, Name, bytes));
        EXPECT_FALSE(RestorePlacement(&window, Store, Section)) << bytes.size();
    }
    // A text where the raw value belongs, and a rectangle with no area.
    Store.WriteText(Section, Name, QString::fromLatin1(record.toHex()));
    EXPECT_FALSE(RestorePlacement(&window, Store, Section));
    // A width of 0 makes the rectangle empty even though the record itself is well formed.
    Store44(SwNormal, QRect(100, 100, 0, 50));
    EXPECT_FALSE(RestorePlacement(&window, Store, Section));

    // Checked once after all the refused records: none of them may have moved or shown the window.
    EXPECT_EQ(window.geometry(), QRect(5, 6, 70, 80));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PlacementTest, ARectangleOffEveryScreenComesBack) {
    Store44(SwNormal, QRect(50000, 40000, 200, 100));
    QWidget window;
    ASSERT_TRUE(RestorePlacement(&window, Store, Section));
    // Near the work area's top left (a platform may add its frame).
    EXPECT_TRUE(
        QRect(WorkAreaRect().topLeft(), QSize(20, 20)).contains(window.geometry().topLeft()))
        << window.geometry().x() << "," << window.geometry().y();
    // The rectangle is moved, not shrunk.
    EXPECT_EQ(window.geometry().size(), QSize(200, 100));
}

TEST(PlacementSave, AFailedWriteAnswersFalse) {
    const QString blocker = NewTempDir(QStringLiteral("blocked")) + QStringLiteral("/file");
    orvane::test::WriteFile(blocker, "x");
    TSettingsStore store(blocker + QStringLiteral("/Orvane.conf"));
    QWidget window;
    EXPECT_FALSE(SavePlacement(&window, store, Section));
    // A null window is answered with false, not followed.
    EXPECT_FALSE(SavePlacement(nullptr, store, Section));
}

}  // namespace
