// The baseline of the start-up benchmark: an empty main window whose 200 ms
// single-shot timer ends it; prints the milliseconds from the start of the
// event loop to the timer.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    QElapsedTimer running;
    QTimer::singleShot(200, &app, [&] {
        std::printf("%.3f\n", double(running.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        app.quit();
    });
    running.start();
    return app.exec();
}
