// Large buffers filled once from start to end (a file's text, a list of
// records reserved up front) cost a trip into the kernel for every 4 KB
// page they first touch. Where the system offers transparent huge pages on
// request, such a buffer can ask for them: its pages then arrive 2 MB at a
// time. A hint only: elsewhere, or when the system declines, nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lasmira {

// Asks for huge pages on the whole 2 MB pages inside [data, data + bytes).
void adviseHugePages(const void* data, std::size_t bytes);

// The same for the capacity of a vector (after its reserve, before it is
// filled).
template <typename T>
void adviseHugePages(const std::vector<T>& v) {
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// The same for the C library's heap while one import appends many small
// blocks to it (a vertex list per shape). The heap grows at its end a
// little at a time, and every fresh 4 KB page costs its trip on first
// touch. While this object lives, the heap grows by at least `step` bytes
// at a time, and `grew()`, called after each allocation, asks for huge
// pages on whatever the heap has grown by since the last call (only the
// pages no block has touched yet can become huge pages). Afterwards the
// heap grows as before.
//
// It acts only on Linux with the GNU C library and on the main thread,
// whose blocks are known to come from the heap that grows at its end (other
// threads allocate from heaps of their own); elsewhere, or with `step` 0,
// it does nothing. One side effect stays: asking the C library for a
// growth step turns off its adjustment of the size from which blocks are
// mapped on their own (it stays where it is then).
class HeapGrowthOnHugePages {
public:
    explicit HeapGrowthOnHugePages(std::size_t step);
    ~HeapGrowthOnHugePages();
    HeapGrowthOnHugePages(const HeapGrowthOnHugePages&) = delete;
    HeapGrowthOnHugePages& operator=(const HeapGrowthOnHugePages&) = delete;

    void grew();

private:
    [[maybe_unused]] bool active_ = false;
    [[maybe_unused]] std::uintptr_t end_ = 0;  // end of the heap at the last look
};

}  // namespace lasmira
