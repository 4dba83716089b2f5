#include "geometry/huge_pages.h"

#include <climits>
#include <cstdint>

#ifdef __linux__
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__linux__) && defined(__GLIBC__) && defined(M_TOP_PAD)
#define LASMIRA_HEAP_GROWTH 1
#endif

namespace lasmira {

void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (!data || bytes < HugePage || begin > UINTPTR_MAX - bytes) return;
    const std::uintptr_t first = (begin + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(HugePage - 1);
    if (first >= last) return;
    // Refused (no such advice, a range the allocator shares): 4 KB pages as before.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

#ifdef LASMIRA_HEAP_GROWTH

namespace {

// The C library's own growth padding (128 KB), restored afterwards.
constexpr int DefaultTopPad = 128 * 1024;

std::uintptr_t heapEnd() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

}  // namespace

HeapGrowthOnHugePages::HeapGrowthOnHugePages(std::size_t step) {
    // The main thread allocates from the heap that grows by moving its end
    // (sbrk); the heaps of other threads are mapped regions of their own.
    if (step == 0 || syscall(SYS_gettid) != getpid()) return;
    const int pad = step > INT_MAX ? INT_MAX : static_cast<int>(step);
    if (mallopt(M_TOP_PAD, pad) == 0) return;
    active_ = true;
    end_ = heapEnd();
}

HeapGrowthOnHugePages::~HeapGrowthOnHugePages() {
    if (active_) (void)mallopt(M_TOP_PAD, DefaultTopPad);
}

void HeapGrowthOnHugePages::grew() {
    if (!active_) return;
    const std::uintptr_t end = heapEnd();
    if (end == static_cast<std::uintptr_t>(-1)) return;
    // Only the fresh part: the block that made the heap grow sits at its
    // old end, so the 2 MB page around that end is already in use.
    if (end > end_) adviseHugePages(reinterpret_cast<const void*>(end_), end - end_);
    end_ = end;
}

#else

HeapGrowthOnHugePages::HeapGrowthOnHugePages(std::size_t step) { (void)step; }
HeapGrowthOnHugePages::~HeapGrowthOnHugePages() = default;
void HeapGrowthOnHugePages::grew() {}

#endif

}  // namespace lasmira
