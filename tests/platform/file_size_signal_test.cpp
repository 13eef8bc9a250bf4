// A file size limit fails the write with EFBIG instead of ending the process,
// and the programs the process starts meet the limit as usual.
#include "platform/file_size_signal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cerrno>

#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(FileSizeSignal, AWritePastTheLimitFailsAndChildrenDoNotIgnoreTheSignal) {
    struct sigaction before {};
    sigaction(SIGXFSZ, nullptr, &before);
    CatchFileSizeSignal();

    const QString name = NewTempDir(QStringLiteral("fsize")) + QStringLiteral("/file");
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limit = saved;
    limit.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT, 0600);
    const ssize_t written = ::write(fd, "twenty bytes or more", 20);
    const ssize_t more = ::write(fd, "x", 1);
    const int error = errno;
    ::close(fd);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(written, 10);  // up to the limit
    EXPECT_EQ(more, -1);
    EXPECT_EQ(error, EFBIG);

    // An ignored signal would stay ignored in a program started from here.
    QProcess child;
    child.start(QStringLiteral("/bin/cat"), {QStringLiteral("/proc/self/status")});
    ASSERT_TRUE(child.waitForFinished(5000));
    const QRegularExpressionMatch ignored =
        QRegularExpression(QStringLiteral("SigIgn:\\s*([0-9a-f]+)"))
            .match(QString::fromLatin1(child.readAllStandardOutput()));
    ASSERT_TRUE(ignored.hasMatch());
    EXPECT_EQ(ignored.captured(1).toULongLong(nullptr, 16) & (1ULL << (SIGXFSZ - 1)), 0u);

    sigaction(SIGXFSZ, &before, nullptr);
}

}  // namespace
