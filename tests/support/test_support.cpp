/*
 * Gives tests temporary files, child processes with a time limit, a clock that stands still,
 * captured message boxes and a hold on flushing. Its fdatasync asks SpiedFlush, which notes the
 * file in the living TFlushSpy and answers with an error to report, or with -2 to go on to the
 * real call. Temporary folders hang under the root that main stores through TempRootStorage, so
 * that must be set first.
 */
#include "test_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <cerrno>

#include "file_faults.h"

namespace orvane::test {

namespace {
// A single pointer, so tests keep one spy at a time: a second would take over, and the end of
// either clears it.
TFlushSpy* ActiveFlushSpy = nullptr;

QString PathOfDescriptor(int fd) {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::number(fd));
}
}  // namespace

TFlushSpy::TFlushSpy() { ActiveFlushSpy = this; }
TFlushSpy::~TFlushSpy() { ActiveFlushSpy = nullptr; }

void TFlushSpy::Fail(const QString& path, int error, int times) {
    // A file yet to be made is named by its folder's real path.
    const QFileInfo info(path);
    // SpiedFlush compares with the path the system gives, links resolved, so the name is resolved
    // here too. With /t/l a link to /t/r, a new /t/l/a becomes /t/r/a.
    const QString canonical = path.isEmpty()  ? QString()
                              : info.exists() ? info.canonicalFilePath()
                                              : QFileInfo(info.absolutePath()).canonicalFilePath() +
                                                    u'/' + info.fileName();
    std::lock_guard<std::mutex> hold(Lock);
    FailingPath = canonical;
    Error = error;
    Times = times;
}

QStringList TFlushSpy::Flushed() const {
    std::lock_guard<std::mutex> hold(Lock);
    return Paths;
}

int SpiedFlush(int fd) {
    TFlushSpy* spy = ActiveFlushSpy;
    if (!spy) return -2;
    const QString path = PathOfDescriptor(fd);
    std::lock_guard<std::mutex> hold(spy->Lock);
    // Noted before the fault is decided, so failed flushes are listed too.
    spy->Paths.append(path);
    if (spy->Error == 0 || spy->Times == 0 || path != spy->FailingPath) return -2;
    // A negative count never runs down; 2 fails two flushes, then 0 lets the rest through.
    if (spy->Times > 0) --spy->Times;
    return spy->Error;
}

}  // namespace orvane::test

// Every fdatasync of a test program passes through here, so a test can see
// what is flushed and make it fail; the system's own does the work.
extern "C" int fdatasync(int fd) {
    using TFlush = int (*)(int);
    // RTLD_NEXT finds the definition after this one; calling fdatasync by name would come back
    // here.
    static const TFlush real = reinterpret_cast<TFlush>(dlsym(RTLD_NEXT, "fdatasync"));
    const int fault = orvane::test::SpiedFlush(fd);
    if (fault != -2) {
        errno = fault;
        return -1;
    }
    return real ? real(fd) : 0;
}

namespace orvane::test {

QString& TempRootStorage() {
    static QString root;
    return root;
}

QString TempRoot() { return TempRootStorage(); }

QString NewTempDir(const QString& hint) {
    QString dir =
        TempRoot() + u'/' + hint + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(dir);
    return dir;
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString TestDataDir() { return QStringLiteral(ORVANE_TEST_DATA_DIR); }
QString SourceDataDir() { return QStringLiteral(ORVANE_SOURCE_DATA_DIR); }

TRun RunProgram(const QString& program, const QStringList& args,
                const QList<QPair<QString, QString>>& env, int timeoutMs) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env) e.insert(name, value);
    p.setProcessEnvironment(e);
    p.start(program, args);
    TRun r;
    // False also when the program could not start. Output is read only from a finished run; a
    // timeout returns r as built.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

const TClock& StillClock() {
    static const TManualClock clock(EncodeDateTime(2024, 3, 13, 12, 0, 0));
    return clock;
}

TMessageBoxRecorder::TMessageBoxRecorder(int answer) : Answer(answer) {
    Previous = SetMessageBoxHandler([this](const TMessageBoxRequest& r) {
        Boxes.append(r);
        // Runs with the box already stored and before Answer is read.
        if (OnBox) OnBox();
        return Answer;
    });
}

// The handler holds this, so it must be taken out before the recorder goes; nested recorders have
// to end in reverse order.
TMessageBoxRecorder::~TMessageBoxRecorder() { SetMessageBoxHandler(Previous); }

}  // namespace orvane::test
