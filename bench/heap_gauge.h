#pragma once

#include <cstddef>

// The heap of this process as the benchmarks of what a thing costs read it: the bytes allocated
// and not yet freed, and the most there were since the last reset, counted by the allocator's
// entry points of the program that includes heap_gauge.cpp (it replaces malloc's, forwarding to
// the C library's own). None under the sanitizers, whose allocator is their own: `counted` says.
namespace HeapGauge {

bool counted();
std::size_t liveBytes();
std::size_t peakBytes();
// The peak starts again from what is live now.
void resetPeak();

} // namespace HeapGauge
