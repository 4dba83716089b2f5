// The heap growth an import asks for: while a HeapGrowthOnHugePages with a
// step lives, the C library's heap grows by the step at once and what it
// grew by is advised for huge pages (seen in the mapping's flags); with
// step 0, and once a growth object is gone, the heap grows as before. On a
// worker thread, the rest of the 64 MB region the block came from is opened
// for use and advised at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "geometry/huge_pages.h"

#if defined(__linux__)
#include <unistd.h>
#endif

using namespace lasmira;

namespace {

#if defined(__linux__) && defined(__GLIBC__)

std::uintptr_t heapEnd() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

// The access ("rw-p") and the VmFlags line of the mapping that holds
// `addr` (/proc/self/smaps).
struct MappingAt {
    std::string perms, flags;
};

MappingAt mappingAt(std::uintptr_t addr) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    MappingAt m;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long lo = 0, hi = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
            inside = lo <= addr && addr < hi;
            if (inside) head >> m.perms;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            m.flags = line + ' ';
            return m;
        }
    }
    return m;
}

std::string vmFlagsAt(std::uintptr_t addr) { return mappingAt(addr).flags; }

// Blocks of 64 KB (served from the heap, below the size that gets a
// mapping of its own) until the heap has grown; the old end, or 0 when it
// never grew (another allocator).
std::uintptr_t growHeap(std::vector<void*>& blocks) {
    const std::uintptr_t before = heapEnd();
    for (int i = 0; i < 4096 && heapEnd() == before; ++i) blocks.push_back(std::malloc(64 * 1024));
    return heapEnd() == before ? 0 : before;
}

TEST(HeapGrowthOnHugePages, GrowsByTheStepOnHugePagesWhileAlive) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "no transparent huge pages";
    constexpr std::size_t Step = std::size_t{64} << 20;
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    struct Case {
        std::size_t step;
        bool grewByStep;
    };
    // The step-0 case runs after the growth object of the first is gone,
    // so it also shows that the usual growth is back.
    for (const Case c : {Case{Step, true}, Case{0, false}}) {
        SCOPED_TRACE(c.step);
        std::vector<void*> blocks;
        std::uintptr_t before = 0, after = 0;
        std::string flags;
        {
            HeapGrowthOnHugePages growth(c.step);
            before = growHeap(blocks);
            growth.grew(blocks.empty() ? nullptr : blocks.back(), 64 * 1024);
            after = heapEnd();
            // A whole 2 MB page past the block that made the heap grow, or
            // the last page when it grew by less.
            const std::uintptr_t fresh = ((before + HugePage - 1) & ~(HugePage - 1)) + HugePage;
            flags = vmFlagsAt(fresh + HugePage < after ? fresh : after - 1);
        }
        for (void* b : blocks) std::free(b);
        if (before == 0) GTEST_SKIP() << "the heap does not grow by sbrk here";
        EXPECT_EQ(after - before >= Step, c.grewByStep) << after - before;
        EXPECT_EQ(flags.find(" hg ") != std::string::npos, c.grewByStep) << flags;
    }
}

// A worker's block comes from a 64 MB region of its heap whose unused rest
// is inaccessible until the C library opens it page by page. With a step,
// the region past the block is opened and advised at once; with step 0
// nothing changes. The step-0 case runs first: both threads get the same
// heap (the second takes over the first's when it ends).
TEST(HeapGrowthOnHugePages, OpensAndAdvisesAWorkersHeapRegion) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "no transparent huge pages";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "blocks come from the sanitizer's allocator";
#endif
    constexpr std::uintptr_t Region = std::uintptr_t{64} << 20;
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    struct Case {
        std::size_t step;
        bool opened;
    };
    for (const Case c : {Case{0, false}, Case{std::size_t{64} << 20, true}}) {
        SCOPED_TRACE(c.step);
        MappingAt lastBefore, lastAfter, pastBefore, pastAfter;
        bool heapRegion = false;
        std::thread worker([&] {
            void* block = std::malloc(1024);
            const auto addr = reinterpret_cast<std::uintptr_t>(block);
            const std::uintptr_t end = (addr & ~(Region - 1)) + Region;
            // A whole 2 MB page past the block, and the region's last page.
            const std::uintptr_t past = ((addr + 1024 + HugePage - 1) & ~(HugePage - 1)) + HugePage;
            lastBefore = mappingAt(end - 4096);
            pastBefore = mappingAt(past);
            heapRegion = mappingAt(addr).perms == "rw-p" && past < end;
            {
                HeapGrowthOnHugePages growth(c.step);
                growth.grew(block, 1024);
            }
            lastAfter = mappingAt(end - 4096);
            pastAfter = mappingAt(past);
            std::free(block);
        });
        worker.join();
        if (!heapRegion) GTEST_SKIP() << "the block is not in a worker heap region here";
        if (c.opened) {
            EXPECT_EQ(lastAfter.perms, "rw-p") << lastBefore.perms;
            EXPECT_EQ(pastAfter.perms, "rw-p") << pastBefore.perms;
            EXPECT_NE(pastAfter.flags.find(" hg "), std::string::npos) << pastAfter.flags;
        } else {
            EXPECT_EQ(lastAfter.perms, lastBefore.perms);
            EXPECT_EQ(pastAfter.perms, pastBefore.perms);
            EXPECT_EQ(pastAfter.flags, pastBefore.flags);
        }
    }
}

#endif

}  // namespace
