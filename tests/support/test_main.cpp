// The main of every test executable: a private temporary home before Qt starts,
// so no test touches the user's real settings or log.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#ifdef ORVANE_TEST_GUI
#include <QApplication>
#endif

namespace orvane::test {
QString& TempRootStorage();
}

int main(int argc, char** argv) {
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/orvane-test-XXXXXX"));
    const QByteArray root = temp.path().toLocal8Bit();
    orvane::test::TempRootStorage() = temp.path();
    for (const char* sub : {"home", "config", "data", "state", "orvane"})
        QDir(temp.path()).mkpath(QString::fromLatin1(sub));
    setenv("HOME", QByteArray(root + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", QByteArray(root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", QByteArray(root + "/data").constData(), 1);
    // Records a test's log could not take must never reach the user's own folder.
    setenv("XDG_STATE_HOME", QByteArray(root + "/state").constData(), 1);
    setenv("ORVANE_HOME", QByteArray(root + "/orvane").constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
#ifdef ORVANE_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
