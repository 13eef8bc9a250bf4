// The demo's folders: its own home, settings and temporary folder, and never a
// folder in the shared temporary folder that someone else prepared.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "app/demo_mode.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Checks how PrepareDemoEnvironment picks and sets up the demo's folder. SetUp saves three
// environment variables, points TMPDIR at a new folder and unsets ORVANE_HOME, so each test starts
// from a known environment; TearDown puts the saved values back. PrepareDemoEnvironment itself
// rewrites all three, so a test that calls it again must first set TMPDIR anew. Expected builds
// the first-choice name from Temp and the user id, without reading the environment.
class DemoFolders : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : Names) Saved.append(qgetenv(name));
        Temp = NewTempDir(QStringLiteral("demo"));
        qputenv("TMPDIR", QFile::encodeName(Temp));
        qunsetenv("ORVANE_HOME");
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            // A variable that was not set was saved as a null array, so it is unset again instead
            // of being left set but empty.
            if (Saved[i].isNull())
                qunsetenv(Names[i]);
            else
                qputenv(Names[i], Saved[i]);
        }
    }
    QString Expected() const {
        return Temp + QStringLiteral("/orvane-demo-") + QString::number(getuid());
    }

    // Saved is filled in this order, so Saved[i] belongs to Names[i]; the bound of 3 in TearDown
    // has to follow the length of this array.
    static constexpr const char* Names[3] = {"ORVANE_HOME", "XDG_CONFIG_HOME", "TMPDIR"};
    QList<QByteArray> Saved;
    QString Temp;
};

TEST_F(DemoFolders, APrivateFolderUnderTheTemporaryFolder) {
    // Asked before the environment is prepared, because that moves TMPDIR into the demo's own
    // folder.
    EXPECT_EQ(DemoFolder(), Expected());
    const QString folder = PrepareDemoEnvironment();
    ASSERT_EQ(folder, Expected());
    EXPECT_EQ(qEnvironmentVariable("ORVANE_HOME"), folder);
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    EXPECT_EQ(qEnvironmentVariable("TMPDIR"), folder + QStringLiteral("/tmp"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The demo never writes into the user's log, wherever the user keeps it.
TEST_F(DemoFolders, ASetHomeIsReplacedByTheDemosOwn) {
    qputenv("ORVANE_HOME", "/somewhere/chosen");
    const QString folder = PrepareDemoEnvironment();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(qEnvironmentVariable("ORVANE_HOME"), folder);
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
}

TEST_F(DemoFolders, AFolderThatIsNotPrivateIsPassedOver) {
    const QString other = NewTempDir(QStringLiteral("elsewhere"));
    const QByteArray expected = QFile::encodeName(Expected());
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            // Open to everyone, as another user could have left it.
            ASSERT_TRUE(QDir().mkpath(Expected()));
            chmod(expected.constData(), 0777);
        } else {
            // The folder of round 0 must go first: symlink fails when the name is taken.
            ASSERT_TRUE(QDir(Expected()).removeRecursively());
            ASSERT_EQ(symlink(QFile::encodeName(other).constData(), expected.constData()), 0);
        }
        // Round 0 left TMPDIR pointing inside the folder it chose; without this line round 1 would
        // not meet the link at all.
        qputenv("TMPDIR", QFile::encodeName(Temp));
        const QString folder = PrepareDemoEnvironment();
        ASSERT_FALSE(folder.isEmpty()) << round;
        EXPECT_NE(folder, Expected()) << round;
        EXPECT_TRUE(folder.startsWith(Expected() + u'-')) << folder.toStdString();
        EXPECT_EQ(
            QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
            QFileDevice::Permissions());
    }
    // Nothing was created through the link of round 1.
    EXPECT_TRUE(QDir(other).isEmpty());
    QFile::remove(Expected());
}

}  // namespace
