// Helpers every test may use: a private home and config folder per process,
// the recorder for message boxes, and paths to the test data.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/sound_player.h"
#include "util/clock.h"
#include "util/message_box.h"

namespace orvane::test {

// The temporary folder that HOME, ORVANE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME
// and XDG_STATE_HOME point into for this test process.
QString TempRoot();
// A fresh empty folder below TempRoot().
QString NewTempDir(const QString& hint = QStringLiteral("t"));
QString WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
QString TestDataDir();    // tests/data in the source tree
QString SourceDataDir();  // data/ in the source tree

// A program run to its end: exit code (-1 when it crashed or hung), and what it printed.
struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
};
// Runs a program with extra environment values (name, value, ...) on top of ours.
TRun RunProgram(const QString& program, const QStringList& args,
                const QList<QPair<QString, QString>>& env = {}, int timeoutMs = 30000);

// Records every box shown while it lives and answers with Answer.
class TMessageBoxRecorder {
  public:
    explicit TMessageBoxRecorder(int answer = IdOk);
    ~TMessageBoxRecorder();
    QList<TMessageBoxRequest> Boxes;
    int Answer;
    std::function<void()> OnBox;  // called as each box comes up

  private:
    TMessageBoxHandler Previous;
};

// A clock standing still at noon on 13 March 2024, for the parts a test gives
// a clock it has no need to move.
const TClock& StillClock();

// A sound player that records what would have played and every beep.
class TRecordingSoundPlayer : public TSoundPlayer {
  public:
    void Play(const QString& fileName) override { Played << fileName; }
    void Beep() override { ++Beeps; }
    QStringList Played;
    int Beeps = 0;
};

}  // namespace orvane::test
