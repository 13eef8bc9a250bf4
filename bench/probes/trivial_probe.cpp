// The trivial Qt program the benchmarks measure the running program against:
// an empty main window on the offscreen platform.
//
// Without arguments it is the start-up benchmark's baseline: a 200 ms
// single-shot timer ends it, and it prints the milliseconds from the start of
// the event loop to the timer. With "--tick MS" it is bench/link_cpu.sh's: a
// timer wakes it every MS milliseconds to do nothing, until it is killed.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    if (argc > 2 && std::strcmp(argv[1], "--tick") == 0) {
        const int interval = QString::fromLocal8Bit(argv[2]).toInt();
        QTimer timer;
        timer.setInterval(interval > 0 ? interval : 1000);
        QObject::connect(&timer, &QTimer::timeout, &app, [] {});
        timer.start();
        return app.exec();
    }
    QElapsedTimer running;
    QTimer::singleShot(200, &app, [&] {
        std::printf("%.3f\n", double(running.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        app.quit();
    });
    running.start();
    return app.exec();
}
