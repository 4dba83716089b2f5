#include "geometry/huge_pages.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#ifdef __linux__
#include <fcntl.h>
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

constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;

// Size and alignment of the regions the C library reserves for the heaps of
// threads other than the main one (64-bit builds).
constexpr std::uintptr_t ThreadHeapRegion = std::uintptr_t{64} << 20;

// Blocks at least this large may be mappings of their own, not heap blocks
// (the library maps blocks of 128 KB and more on their own by default).
constexpr std::size_t MaxHeapBlock = 64 * 1024;

// Regions looked at per import at most (each look reads the process's
// mapping list); an import fills a few.
constexpr std::size_t MaxLooks = 64;

std::uintptr_t heapEnd() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

bool onMainThread() { return syscall(SYS_gettid) == getpid(); }

// One line of /proc/self/maps: range, access and whether it maps no file.
struct Mapping {
    std::uintptr_t lo = 0, hi = 0;
    char perms[4] = {};
    bool anonymous = false;
};

bool parseHex(const char*& p, const char* end, std::uintptr_t& out) {
    const auto r = std::from_chars(p, end, out, 16);
    if (r.ec != std::errc{}) return false;
    p = r.ptr;
    return true;
}

// "lo-hi perms offset dev inode [path]"
bool parseMapping(const char* p, const char* end, Mapping& m) {
    if (!parseHex(p, end, m.lo) || p == end || *p++ != '-' || !parseHex(p, end, m.hi)) return false;
    if (end - p < 6 || *p++ != ' ') return false;
    for (char& c : m.perms) c = *p++;
    // Offset, device and inode, then the path, if any.
    for (int field = 0; field < 3; ++field) {
        while (p != end && *p == ' ') ++p;
        const char* f = p;
        while (p != end && *p != ' ') ++p;
        if (f == p) return false;
        if (field == 2) m.anonymous = (p - f == 1 && *f == '0');
    }
    while (p != end && *p == ' ') ++p;
    m.anonymous = m.anonymous && p == end;
    return true;
}

bool readMappings(std::string& text) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[16384];
    ssize_t n = 0;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return n == 0;
}

// Whether [region, region + ThreadHeapRegion) is a thread heap's region as
// the mappings show it: anonymous read-write mappings, one after the other,
// hold `addr` and run from the region's start (or before it), and either
// reach its end or are followed by an inaccessible anonymous mapping that
// ends exactly there (a reservation reaching further is someone else's).
// The read-write part may be cut into several mappings where parts of it
// were advised. `accessibleEnd` is where the read-write part ends.
bool threadHeapRegion(std::uintptr_t addr, std::uintptr_t region, std::uintptr_t& accessibleEnd) {
    std::string text;
    try {
        if (!readMappings(text)) return false;
    } catch (const std::exception&) {
        return false;
    }
    const std::uintptr_t regionEnd = region + ThreadHeapRegion;
    // The run of adjacent anonymous read-write mappings being read.
    bool inRun = false;
    std::uintptr_t runStart = 0, runEnd = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        Mapping m;
        const bool parsed = parseMapping(text.data() + pos, text.data() + eol, m);
        pos = eol + 1;
        if (!parsed) return false;
        const bool adjacent = inRun && m.lo == runEnd;
        const bool readWrite = m.anonymous && std::memcmp(m.perms, "rw-p", 4) == 0;
        const bool runHoldsAddr = inRun && runStart <= addr && addr < runEnd;
        if (runHoldsAddr && !(adjacent && readWrite)) {
            // The run holding the block ended here.
            if (runStart > region) return false;
            accessibleEnd = runEnd;
            if (runEnd >= regionEnd) return true;
            return adjacent && m.anonymous && std::memcmp(m.perms, "---p", 4) == 0 &&
                   m.hi == regionEnd;
        }
        if (readWrite) {
            if (!adjacent) runStart = m.lo;
            runEnd = m.hi;
            inRun = true;
        } else {
            inRun = false;
            if (m.lo <= addr && addr < m.hi) return false;
        }
    }
    // The list ended inside the run holding the block.
    if (!(inRun && runStart <= addr && addr < runEnd && runStart <= region)) return false;
    accessibleEnd = runEnd;
    return runEnd >= regionEnd;
}

}  // namespace

HeapGrowthOnHugePages::HeapGrowthOnHugePages(std::size_t step) {
    if (step == 0) return;
    if (!onMainThread()) {
        // The regions are 64 MB on 64-bit builds only.
        if constexpr (sizeof(void*) == 8) mode_ = Mode::ThreadHeaps;
        return;
    }
    // The main thread allocates from the heap that grows by moving its end
    // (sbrk).
    const int pad = step > INT_MAX ? INT_MAX : static_cast<int>(step);
    if (mallopt(M_TOP_PAD, pad) == 0) return;
    mode_ = Mode::MainHeap;
    end_ = heapEnd();
}

HeapGrowthOnHugePages::~HeapGrowthOnHugePages() {
    if (mode_ == Mode::MainHeap) (void)mallopt(M_TOP_PAD, DefaultTopPad);
}

void HeapGrowthOnHugePages::grew(const void* block, std::size_t bytes) {
    if (mode_ == Mode::MainHeap) {
        const std::uintptr_t end = heapEnd();
        if (end == static_cast<std::uintptr_t>(-1)) return;
        // Only the fresh part: the block that made the heap grow sits at its
        // old end, so the 2 MB page around that end is already in use.
        if (end > end_) adviseHugePages(reinterpret_cast<const void*>(end_), end - end_);
        end_ = end;
        return;
    }
    if (mode_ != Mode::ThreadHeaps || !block || bytes >= MaxHeapBlock) return;
    const auto addr = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t region = addr & ~(ThreadHeapRegion - 1);
    if (region == lastRegion_) return;
    lastRegion_ = region;
    for (const std::uintptr_t r : regions_)
        if (r == region) return;
    if (regions_.size() >= MaxLooks) return;
    try {
        regions_.push_back(region);
    } catch (const std::exception&) {
        return;
    }
    std::uintptr_t accessibleEnd = 0;
    if (!threadHeapRegion(addr, region, accessibleEnd)) return;
    const std::uintptr_t regionEnd = region + ThreadHeapRegion;
    // From the first 2 MB page past the block: the pages below hold blocks
    // already. Advised before they are made accessible, so that no page of
    // the fresh part is touched first.
    const std::uintptr_t from = (addr + bytes + HugePage - 1) & ~(HugePage - 1);
    if (from >= regionEnd) return;
    (void)madvise(reinterpret_cast<void*>(from), regionEnd - from, MADV_HUGEPAGE);
    if (accessibleEnd < regionEnd)
        (void)mprotect(reinterpret_cast<void*>(accessibleEnd), regionEnd - accessibleEnd,
                       PROT_READ | PROT_WRITE);
}

#else

HeapGrowthOnHugePages::HeapGrowthOnHugePages(std::size_t step) { (void)step; }
HeapGrowthOnHugePages::~HeapGrowthOnHugePages() = default;
void HeapGrowthOnHugePages::grew(const void* block, std::size_t bytes) {
    (void)block;
    (void)bytes;
}

#endif

}  // namespace lasmira
