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
// blocks to it (a vertex list per shape). The heap grows a little at a
// time, and every fresh 4 KB page costs its trip on first touch. While this
// object lives, `grew(block, bytes)`, called after each allocation with the
// block just allocated, makes sure the heap the block came from has room
// ahead on huge pages (only pages no block has touched yet can become huge
// pages). Afterwards the heap grows as before.
//
// The main thread's blocks come from the heap that grows at its end (sbrk):
// it grows by at least `step` bytes at a time, and each growth is advised.
// A worker thread's blocks come from heaps of their own: 64 MB regions the
// C library reserves inaccessible and opens for use a page at a time. When
// a block under 64 KB lies in such a region (checked in /proc/self/maps:
// adjacent anonymous read-write mappings from the region's 64 MB-aligned
// start over the block, then an inaccessible anonymous one ending exactly
// at the region's end, or none needed), the region past the block is
// advised and opened for use at once. The library's own opening of those
// pages later changes nothing, and it gives them back as it does its own.
//
// It acts only on Linux with the GNU C library (worker threads: 64-bit
// builds); elsewhere, or with `step` 0, it does nothing. One side effect stays on the main thread: asking the
// C library for a growth step turns off its adjustment of the size from
// which blocks are mapped on their own (it stays where it is then).
class HeapGrowthOnHugePages {
public:
    explicit HeapGrowthOnHugePages(std::size_t step);
    ~HeapGrowthOnHugePages();
    HeapGrowthOnHugePages(const HeapGrowthOnHugePages&) = delete;
    HeapGrowthOnHugePages& operator=(const HeapGrowthOnHugePages&) = delete;

    void grew(const void* block, std::size_t bytes);

private:
    enum class Mode : std::uint8_t { Off, MainHeap, ThreadHeaps };
    [[maybe_unused]] Mode mode_ = Mode::Off;
    [[maybe_unused]] std::uintptr_t end_ = 0;  // main heap: its end at the last look
    // Thread heaps: the region of the last block and every region looked
    // at (64 MB-aligned starts); after MaxLooks looks no more are made.
    [[maybe_unused]] std::uintptr_t lastRegion_ = 0;
    [[maybe_unused]] std::vector<std::uintptr_t> regions_;
};

}  // namespace lasmira
