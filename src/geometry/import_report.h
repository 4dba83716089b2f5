// What an import read and what it left out, with counts, for the operator
// (the import report panel) and for scripts (lasmira-cli info). Readers
// fill it as they go; entries keep the order of their first count.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lasmira {

struct ImportReport {
    using Counts = std::vector<std::pair<std::string, std::int64_t>>;

    std::string format;              // "DXF", "SVG", ...
    Counts read;                     // elements or entities imported, by type
    Counts skipped;                  // left out, by type or reason
    std::vector<std::string> notes;  // units found and applied, layers left out, ...

    static void add(Counts& counts, const std::string& name, std::int64_t n = 1) {
        for (auto& [k, v] : counts)
            if (k == name) {
                v += n;
                return;
            }
        counts.emplace_back(name, n);
    }
    void countRead(const std::string& name, std::int64_t n = 1) { add(read, name, n); }
    void countSkipped(const std::string& name, std::int64_t n = 1) { add(skipped, name, n); }
    bool empty() const { return read.empty() && skipped.empty() && notes.empty(); }
};

}  // namespace lasmira
