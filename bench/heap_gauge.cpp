/*
 * Counts the process's live and peak heap bytes by defining the malloc family itself and passing
 * each call on to glibc's allocator. Blocks handed out go through taken() and blocks given back
 * through given(), which share two atomic counters that HeapGauge reads. Under AddressSanitizer,
 * which brings its own malloc, nothing is replaced and counted() returns false, so the zeros are
 * not measurements.
 */
#include "heap_gauge.h"

#include <atomic>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)

namespace HeapGauge {

bool counted()
{
    return false;
}
std::size_t liveBytes()
{
    return 0;
}
std::size_t peakBytes()
{
    return 0;
}
void resetPeak() { }

} // namespace HeapGauge

#else

// glibc's own allocator under the counting one; its names are glibc's.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *pointer);
}
// NOLINTEND(readability-identifier-naming)

namespace {

std::atomic<std::size_t> heapLive {0};
std::atomic<std::size_t> heapPeak {0};

void *taken(void *pointer)
{
    if (pointer) {
        // fetch_add returns the total before the addition, so the size is added again: 1000 live
        // and a block of 104 give 1104.
        const std::size_t now
            = heapLive.fetch_add(malloc_usable_size(pointer)) + malloc_usable_size(pointer);
        std::size_t peak = heapPeak.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends once another thread has stored a peak
        // at least as high.
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) { }
    }
    return pointer;
}

void given(void *pointer)
{
    if (pointer)
        heapLive.fetch_sub(malloc_usable_size(pointer));
}

} // namespace

extern "C" {

void *malloc(std::size_t size)
{
    return taken(__libc_malloc(size));
}

void *calloc(std::size_t count, std::size_t size)
{
    return taken(__libc_calloc(count, size));
}

void *realloc(void *pointer, std::size_t size)
{
    given(pointer);
    void *moved = __libc_realloc(pointer, size);
    // A failed move keeps the old block.
    return taken(moved ? moved : (size ? pointer : nullptr));
}

void free(void *pointer)
{
    // Must come before the release, as the size is read from the block itself.
    given(pointer);
    __libc_free(pointer);
}

void *memalign(std::size_t alignment, std::size_t size)
{
    return taken(__libc_memalign(alignment, size));
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    return taken(__libc_memalign(alignment, size));
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size)
{
    void *pointer = taken(__libc_memalign(alignment, size));
    if (!pointer)
        return 12; // ENOMEM
    *out = pointer;
    return 0;
}

} // extern "C"

namespace HeapGauge {

bool counted()
{
    return true;
}
std::size_t liveBytes()
{
    return heapLive.load();
}
std::size_t peakBytes()
{
    return heapPeak.load();
}
void resetPeak()
{
    heapPeak.store(heapLive.load());
}

} // namespace HeapGauge

#endif
