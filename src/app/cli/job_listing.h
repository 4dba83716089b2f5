// The listing of `lasmira-cli decode`: every record of a job with its offset,
// code, name and operands, positions and speeds, as text or JSON. Written
// record by record through a buffer, so a job of millions of records is
// listed without holding them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "model/settings.h"

namespace lasmira::cli {

struct ListingStatus {
    bool MarkerOk = false;
    bool Ended = false;          // the end record was read
    std::size_t StopOffset = 0;  // where reading stopped
    std::string Problem;         // empty, or why reading stopped early
};

// Writes the listing of `bytes` to `out` (`file` names the job in the JSON);
// positions and speeds use the pulses per mm and speed divisor of `cfg`.
ListingStatus writeJobListing(std::span<const std::uint8_t> bytes, const Settings& cfg,
                              const std::string& file, bool json, std::ostream& out);

}  // namespace lasmira::cli
