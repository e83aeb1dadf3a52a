#pragma once
// The demonstration data's own pseudo-random source (splitmix64): the standard library's
// distributions differ between implementations, this one gives the same numbers everywhere.
#include <QDate>
#include <cstdint>
#include <vector>

class DemoRandom {
public:
    explicit DemoRandom(uint64_t seed) : m_state(seed) {}

    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Inclusive range.
    int Range(int lo, int hi) { return lo + int(Next() % uint64_t(int64_t(hi) - lo + 1)); }
    bool Chance(int percent) { return Range(0, 99) < percent; }
    QDate DateBetween(const QDate &from, const QDate &to) { return from.addDays(Range(0, int(from.daysTo(to)))); }
    template <class T> const T &Pick(const std::vector<T> &items) { return items[size_t(Range(0, int(items.size()) - 1))]; }

private:
    uint64_t m_state;
};
