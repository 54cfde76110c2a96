#pragma once
// Shared by the template benchmarks: the shop sizes to run, process CPU time, and a floor measured in
// the same run that later benchmarks report their ratio against.

#include <QtGlobal>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <vector>

namespace benchscale {

// 10,000 and 100,000 products, 1,000,000 with QM_BENCH_LARGE=1; QM_BENCH_PRODUCTS runs that one size
// (for profiling).
inline std::vector<int> sizes() {
    if (qEnvironmentVariableIntValue("QM_BENCH_PRODUCTS") > 0)
        return {qEnvironmentVariableIntValue("QM_BENCH_PRODUCTS")};
    std::vector<int> out{10000, 100000};
    if (qEnvironmentVariableIntValue("QM_BENCH_LARGE") == 1)
        out.push_back(1000000);
    return out;
}

inline double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU time of each repetition of the floor last run; its median is what the others compare with.
class Floor {
public:
    // The repetitions of one shop size go together; a new size starts afresh.
    void add(int size, double seconds) {
        if (size != m_size)
            m_times.clear();
        m_size = size;
        m_times.push_back(seconds);
    }
    double median() const {
        if (m_times.empty())
            return 0;
        std::vector<double> t = m_times;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }

private:
    int m_size = 0;
    std::vector<double> m_times;
};

// Runs body once per iteration and records its CPU seconds as floor or as a ratio to it; returns the
// CPU seconds of one iteration.
template <typename Body>
double measure(benchmark::State &state, int size, Floor *floor, const Floor *against, Body body) {
    double cpu = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        body();
        cpu += cpuSeconds() - start;
    }
    const double perIteration = cpu / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (floor)
        floor->add(size, perIteration);
    if (against && against->median() > 0) {
        state.counters["floor_cpu_ms"] = against->median() * 1000.0;
        state.counters["x_floor_cpu"] = perIteration / against->median();
    }
    return perIteration;
}

// A second floor beside the first, under its own name.
inline void compare(benchmark::State &state, const char *name, double seconds, const Floor &against) {
    if (against.median() > 0)
        state.counters[name] = seconds / against.median();
}

} // namespace benchscale
