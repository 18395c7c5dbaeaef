// Counts every allocation in the process, so that the benchmark can show the figure per
// character. Kept apart so that the compiler does not inline it into its callers.

#include <atomic>
#include <cstdlib>
#include <new>

std::atomic<long> Allocations{0};

void* operator new(std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
