// Helpers every test may use: a private home and config folder per process,
// the recorder for message boxes, and paths to the test data.
#pragma once

#include <QList>
#include <QString>

#include "util/message_box.h"

namespace orvane::test {

// The temporary folder that HOME, ORVANE_HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME point into for this test process.
QString TempRoot();
// A fresh empty folder below TempRoot().
QString NewTempDir(const QString& hint = QStringLiteral("t"));
QString WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
QString TestDataDir();  // tests/data in the source tree
QString SourceDataDir();  // data/ in the source tree

// Records every box shown while it lives and answers with Answer.
class TMessageBoxRecorder {
public:
    explicit TMessageBoxRecorder(int answer = IdOk);
    ~TMessageBoxRecorder();
    QList<TMessageBoxRequest> Boxes;
    int Answer;

private:
    TMessageBoxHandler Previous;
};

}  // namespace orvane::test
