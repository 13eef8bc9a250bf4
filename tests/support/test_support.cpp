#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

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
        if (OnBox) OnBox();
        return Answer;
    });
}

TMessageBoxRecorder::~TMessageBoxRecorder() { SetMessageBoxHandler(Previous); }

}  // namespace orvane::test
