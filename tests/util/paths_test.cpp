/*
 * Checks how the home folder is chosen and created, and how data files are found and copied into
 * it. ORVANE_HOME decides first; without it, a marker file beside the executable or XDG_DATA_HOME
 * gives the place. Data lookups try home before the shared folders. Environment variables belong
 * to the whole process, so tests set them through a guard that undoes the change when it goes out
 * of scope.
 */
#include "util/paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_support.h"

using namespace orvane;

namespace {

// Sets an environment variable for one test and puts the old value back.
class TEnvGuard {
  public:
    // A null `value` unsets the variable; an empty one that isn't null sets it to nothing.
    TEnvGuard(const char* name, const QString& value)
        : Name(name), Had(qEnvironmentVariableIsSet(name)) {
        Old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~TEnvGuard() {
        if (Had)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
    const char* Name;
    // Tells an unset variable from an empty one, since `Old` is empty in both cases.
    bool Had;
    QByteArray Old;
};

TEST(Paths, HomeFromOrvaneHomeIsCreatedAndHasNoTrailingSlash) {
    // Neither `a` nor `b` exists yet, so HomeFolder has to create both levels.
    const QString dir = test::NewTempDir() + QStringLiteral("/a/b");
    TEnvGuard home("ORVANE_HOME", dir + u'/');
    EXPECT_EQ(HomeFolder(), dir);
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(HomeFile(QStringLiteral("orvane.txt")), dir + QStringLiteral("/orvane.txt"));
}

TEST(Paths, AHomeWeCreateIsTheUsersAlone) {
    const QString parent = test::NewTempDir();
    const QString dir = parent + QStringLiteral("/made/orvane");
    TEnvGuard home("ORVANE_HOME", dir);
    ASSERT_EQ(HomeFolder(), dir);
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The mask keeps the owner, group and other bits and drops Qt's User bits (0x0700), which
    // describe the current user. Only 0x7000 may be left.
    EXPECT_EQ(QFile::permissions(dir) & 0x7077, owner);
    // The folders above it are the desktop's, and one the user made keeps its rights.
    EXPECT_NE(QFile::permissions(parent + QStringLiteral("/made")) & 0x7077, owner);
    // Rights are set only on creation: the 0x7050 given here must outlast the next HomeFolder
    // call.
    QFile::setPermissions(dir, owner | QFile::ReadGroup | QFile::ExeGroup);
    HomeFolder();
    EXPECT_EQ(QFile::permissions(dir) & 0x7077, owner | QFile::ReadGroup | QFile::ExeGroup);
}

TEST(Paths, HomeFallsBackToXdgDataHome) {
    const QString data = test::NewTempDir();
    // Unsetting ORVANE_HOME keeps a value from the surrounding environment from winning over
    // XDG_DATA_HOME.
    TEnvGuard home("ORVANE_HOME", QString());
    TEnvGuard xdg("XDG_DATA_HOME", data);
    EXPECT_EQ(HomeFolder(), data + QStringLiteral("/orvane"));
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/orvane")).isDir());
}

TEST(Paths, PortableMarkerMakesTheExecutableFolderHome) {
    const QString marker =
        QCoreApplication::applicationDirPath() + QStringLiteral("/orvane.portable");
    // Going on would overwrite the existing marker and delete it at the end.
    if (QFileInfo::exists(marker)) GTEST_SKIP() << "a marker is already there";
    test::WriteFile(marker, QByteArray());
    // Removes the marker on every way out of the test; left behind, it would change the home of
    // later tests.
    struct TRemove {
        QString Path;
        ~TRemove() { QFile::remove(Path); }
    } remove{marker};
    TEnvGuard home("ORVANE_HOME", QString());
    EXPECT_EQ(HomeFolder(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
    // ORVANE_HOME still wins over the marker.
    const QString dir = test::NewTempDir();
    // Guards are undone in reverse order: this one goes back to unset, then `home` restores the
    // value from before the test.
    TEnvGuard set("ORVANE_HOME", dir);
    EXPECT_EQ(HomeFolder(), dir);
}

TEST(Paths, DataFileLooksAtHomeFirst) {
    TEnvGuard home("ORVANE_HOME", test::NewTempDir());
    const QString name = QStringLiteral("sounds/click.wav");
    // Home is still empty, so this must come from a shared folder; the same call below finds the
    // user's copy instead.
    const QString shared = DataFile(name);
    EXPECT_TRUE(QFileInfo(shared).isFile()) << qPrintable(shared);
    EXPECT_FALSE(shared.startsWith(HomeFolder()));

    const QString own = test::WriteFile(HomeFile(name), "mine");
    EXPECT_EQ(DataFile(name), own);
}

TEST(Paths, MissingDataFileNamesTheInstalledPlace) {
    // A file found nowhere still gets a path, so a result from DataFile is no proof that the file
    // exists.
    EXPECT_EQ(DataFile(QStringLiteral("no/such.file")),
              QStringLiteral(ORVANE_INSTALL_DATA_DIR "/no/such.file"));
}

TEST(Paths, DataFolderHoldsTheLanguageFolder) {
    TEnvGuard home("ORVANE_HOME", test::NewTempDir());
    const QString folder = DataFolder();
    EXPECT_FALSE(folder.endsWith(u'/'));
    EXPECT_NE(folder, HomeFolder());
    // A home folder with its own language files is searched first.
    QDir().mkpath(HomeFile(QStringLiteral("language")));
    // The `language` folder is empty, so its presence alone makes home the data folder.
    EXPECT_EQ(DataFolder(), HomeFolder());
}

// The copy comes from the first shared place that has the file, and a file the
// user already has stays as it is.
TEST(Paths, SeedCopiesMissingFilesOnly) {
    TEnvGuard home("ORVANE_HOME", test::NewTempDir());
    const QString userCss = test::WriteFile(HomeFile(QStringLiteral("report.css")), "body{}");
    SeedHomeFolder();
    EXPECT_EQ(test::ReadFile(userCss), QByteArray("body{}"));

    // Repeats the expected search order, installed folder before source folder; the isEmpty test
    // keeps the first hit.
    QString source;
    for (const QString& place :
         {QStringLiteral(ORVANE_INSTALL_DATA_DIR), QStringLiteral(ORVANE_SOURCE_DATA_DIR)})
        if (source.isEmpty() && QFileInfo::exists(place + QStringLiteral("/runmenu.ini")))
            source = place + QStringLiteral("/runmenu.ini");
    const QString target = HomeFile(QStringLiteral("runmenu.ini"));
    if (source.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(target));
    } else {
        EXPECT_EQ(test::ReadFile(target), test::ReadFile(source));
        // Qt may add the current user's rights to the owner's, so those two bits are masked out.
        // Any execute, group or other right makes this fail.
        EXPECT_EQ(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

}  // namespace
