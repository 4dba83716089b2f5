// convert's smoothing option: `--smooth [--angle DEG] [--tolerance MM]`
// smooths every live shape of the opened drawing before it is written, as
// the program's smoothing command does on a selection (five passes and the
// tidy step). The angle and tolerance default to the settings file's
// defaults (135 degrees, 0.02 mm).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "model/workspace.h"

namespace lasmira::cli {

struct SmoothOption {
    bool smooth = false;
    bool angleGiven = false;
    bool toleranceGiven = false;
    double angle = 0.0;      // degrees
    double tolerance = 0.0;  // mm
};

// Takes the option at args[i] (advancing i past its value) when it is one of
// --smooth, --angle, --tolerance. Returns false for any other argument;
// sets `error` for a bad value.
bool takeSmoothOption(const std::vector<std::string>& args, std::size_t& i, SmoothOption& opt,
                      std::string& error);

// Checks the combination (--angle and --tolerance only with --smooth) and
// the ranges: the angle strictly between 90 and 180, the tolerance 0..100.
bool checkSmoothOption(const SmoothOption& opt, std::string& error);

// Smooths every live shape of ws.Doc and recomputes the
// drawing extent. Returns the number of shapes smoothed.
std::int32_t applySmoothOption(Workspace& ws, const SmoothOption& opt);

}  // namespace lasmira::cli
