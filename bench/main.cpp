// The benchmarks' main: a Qt application object first, as the code under test expects one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstring>

// A benchmark that must measure in a fresh process runs this executable again
// with its own first argument (see log_bench.cpp).
int RunLogLoadOnce(int argc, char** argv);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--log-load-once") == 0)
        return RunLogLoadOnce(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
