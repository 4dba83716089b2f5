// Large buffers filled once from start to end (a file's text, a list of
// records reserved up front) cost a trip into the kernel for every 4 KB
// page they first touch. Where the system offers transparent huge pages on
// request, such a buffer can ask for them: its pages then arrive 2 MB at a
// time. A hint only: elsewhere, or when the system declines, nothing changes.
#pragma once

#include <cstddef>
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

}  // namespace lasmira
