#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace orvane::test {

QString& TempRootStorage() {
    static QString root;
    return root;
}

QString TempRoot() { return TempRootStorage(); }

QString NewTempDir(const QString& hint) {
    QString dir = TempRoot() + u'/' + hint + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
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

TMessageBoxRecorder::TMessageBoxRecorder(int answer) : Answer(answer) {
    Previous = SetMessageBoxHandler([this](const TMessageBoxRequest& r) {
        Boxes.append(r);
        return Answer;
    });
}

TMessageBoxRecorder::~TMessageBoxRecorder() { SetMessageBoxHandler(Previous); }

}  // namespace orvane::test
