// A bare Qt timer without windows, which bench/link_cpu.sh prints for
// reference: a QCoreApplication whose timer wakes it at the given interval
// (milliseconds, 1000 by default) to do nothing.
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int interval = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTimer timer;
    timer.setInterval(interval > 0 ? interval : 1000);
    QObject::connect(&timer, &QTimer::timeout, &app, [] {});
    timer.start();
    return app.exec();
}
