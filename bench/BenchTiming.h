// Timing of a benchmark step: the best of several runs (the least disturbed one), wall and
// processor time.
#pragma once
#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <functional>

struct Timing {
    double wall = 1e9;  // seconds, best run
    double cpu = 1e9;   // seconds of processor time, best run
};

inline Timing Best(int runs, const std::function<void()> &f)
{
    Timing best;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const std::clock_t c0 = std::clock();
        t.start();
        f();
        best.wall = std::min(best.wall, t.nsecsElapsed() / 1e9);
        best.cpu = std::min(best.cpu, double(std::clock() - c0) / CLOCKS_PER_SEC);
    }
    return best;
}
