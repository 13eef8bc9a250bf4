// An X server of the test's own (Xvfb on a display it picks itself), for the
// tests that need a real X server; they skip where Xvfb cannot run.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

namespace orvane::test {

// Waits up to ms for done, with the events running; false when it never came.
inline bool WaitFor(const std::function<bool()>& done, int ms, int stepMs = 20) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QTest::qWait(stepMs);
    }
    return true;
}

// xdotool with the arguments, to its end.
inline bool Xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

class TXvfbServer {
  public:
    TXvfbServer() = default;
    ~TXvfbServer() { Stop(); }
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    // The display's number, or -1 when the server did not start.
    int Start() {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        Pid = fork();
        if (Pid < 0) return -1;
        if (Pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string text;
        pollfd p{fds[0], POLLIN, 0};
        while (text.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
        close(fds[0]);
        return text.find('\n') == std::string::npos ? -1 : std::atoi(text.c_str());
    }
    void Stop() {
        if (Pid <= 0) return;
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
        Pid = 0;
    }

  private:
    pid_t Pid = 0;
};

// The main of a test program that needs an X server, after InitGoogleTest:
// the server is started unless the tests are only listed or a program is
// missing (skipReason says why then, for the tests to skip), and the tests run
// in an App (QGuiApplication or QApplication) on it, or offscreen.
template <class App>
int RunTestsOnXvfb(int argc, char** argv, TXvfbServer& server,
                   std::initializer_list<const char*> programs, QString& skipReason) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--gtest_list_tests")) listing = true;
    for (const char* program : programs)
        if (skipReason.isEmpty() &&
            QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            skipReason = QStringLiteral("%1 is not installed (scripts/setup installs it)")
                             .arg(QString::fromLatin1(program));
    int display = -1;
    if (!listing && skipReason.isEmpty()) {
        display = server.Start();
        if (display < 0) skipReason = QStringLiteral("Xvfb did not start");
    }
    if (display >= 0) {
        setenv("DISPLAY", QByteArray(":" + QByteArray::number(display)).constData(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result;
    {
        App app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    server.Stop();
    return result;
}

}  // namespace orvane::test
