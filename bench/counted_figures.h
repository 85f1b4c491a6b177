#pragma once

#include "sample_figures.h"

#include <benchmark/benchmark.h>

#include <string>

// A benchmark's figures over its samples (tests/support/sample_figures.h) as its counters.
namespace BenchFigures {

// `figure` as the counter `name`; a refused one fails the run with its reason instead (Google
// Benchmark's SkipWithError, which scripts/bench-smoke reads), and is not counted.
inline bool count(benchmark::State &state, const std::string &name,
                  const SampleFigures::Figure &figure)
{
    if (!figure.taken()) {
        state.SkipWithError(figure.refused.c_str());
        return false;
    }
    state.counters[name] = figure.value;
    return true;
}

// `amount` per second of `seconds` as the counter `name`; a run that took no time fails with
// `whenNoTime`.
inline bool countPerSecond(benchmark::State &state, const std::string &name, double amount,
                           double seconds, const std::string &whenNoTime)
{
    return count(state, name, SampleFigures::ratio({amount, {}}, {seconds, {}}, whenNoTime));
}

} // namespace BenchFigures
