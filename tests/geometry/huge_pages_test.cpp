// The heap growth an import asks for: while a HeapGrowthOnHugePages with a
// step lives, the C library's heap grows by the step at once and what it
// grew by is advised for huge pages (seen in the mapping's flags); with
// step 0, and once a growth object is gone, the heap grows as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/huge_pages.h"

#if defined(__linux__)
#include <unistd.h>
#endif

using namespace lasmira;

namespace {

#if defined(__linux__) && defined(__GLIBC__)

std::uintptr_t heapEnd() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

// The VmFlags line of the mapping that holds `addr` (/proc/self/smaps).
std::string vmFlagsAt(std::uintptr_t addr) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long lo = 0, hi = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
            inside = lo <= addr && addr < hi;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line + ' ';
        }
    }
    return {};
}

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
            growth.grew();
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

#endif

}  // namespace
