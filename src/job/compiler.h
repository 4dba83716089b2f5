// The job compiler: turns the drawing, in the cutting order of the object
// tree, into the controller's job stream (docs/formats/job.md).
//
// compileJob is a pure function of its inputs: the drawing and its object
// tree, the layer table (process values, output and pause flags), the
// settings (pulses per mm, speed divisor, backlash, overcut, node spacing,
// engraving buffer, root order), the output filter and the start point. The
// only ways out are the progress callback, which can cancel, and the random
// source of the marker block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "job/encoding.h"
#include "model/drawing.h"
#include "model/layer_table.h"
#include "model/object_tree.h"
#include "model/settings.h"

namespace lasmira {

// A shape is output when (Flags AND Mask) = Value.
struct OutputFilter {
    std::uint8_t Mask = 0x83;
    std::uint8_t Value = 0;
};
inline constexpr OutputFilter WholeDrawingFilter{0x83, 0};
inline constexpr OutputFilter SelectionOnlyFilter{0x87, 4};

// Record codes.
namespace rec {
inline constexpr std::uint8_t Header = 0x87;
inline constexpr std::uint8_t IdleMove = 0x17;
inline constexpr std::uint8_t Power1 = 0x46;
inline constexpr std::uint8_t Power2 = 0x66;
inline constexpr std::uint8_t StartSpeed = 0x04;
inline constexpr std::uint8_t Accel = 0x02;
inline constexpr std::uint8_t MaxSpeed = 0x05;
inline constexpr std::uint8_t LaserOn = 0x03;
inline constexpr std::uint8_t LaserTiming = 0x86;
inline constexpr std::uint8_t CutAccel = 0x19;
inline constexpr std::uint8_t CutDecel = 0x29;
inline constexpr std::uint8_t LaserOff = 0x83;
inline constexpr std::uint8_t RunInPoint = 0x08;
inline constexpr std::uint8_t RunIn = 0x18;
inline constexpr std::uint8_t RunOut = 0x28;
inline constexpr std::uint8_t EngraveBegin = 0x8A;
inline constexpr std::uint8_t SweepStart = 0x09;
inline constexpr std::uint8_t SweepRight = 0x20;
inline constexpr std::uint8_t SweepLeft = 0x21;
inline constexpr std::uint8_t OnRight = 0x8B;
inline constexpr std::uint8_t OffRight = 0x0B;
inline constexpr std::uint8_t OnLeft = 0x8C;
inline constexpr std::uint8_t OffLeft = 0x0C;
inline constexpr std::uint8_t EngraveEnd = 0x0A;
inline constexpr std::uint8_t Pause = 0x47;
inline constexpr std::uint8_t End = 0x27;
}  // namespace rec

// Engraving sweeps start and end this far outside the burnt positions (mm).
inline constexpr double EngraveRunMargin = 30.0;
// Lines closer than this (mm) continue the sweep without a new run-up.
inline constexpr double EngraveNearGap = 10.0;

struct CompileRequest {
    const Document& Doc;
    const ObjectTree& Tree;
    // Pause flags: Density of a cutting layer, LaserOnLead of an engraving
    // layer (as the output dialog keeps them while it is open).
    const LayerTable& Layers;
    const Settings& Config;
    OutputFilter Filter = WholeDrawingFilter;
    // Left X and top Y of the drawing (or of the selection): where the head
    // stands when the job starts.
    PointD ReferenceCorner;
};

struct CompileHooks {
    // Called after every shape, engraving object and bitmap and now and then
    // inside long loops, with the work done so far and the total (shapes +
    // bitmaps + engraving objects). Returning false cancels the compile.
    std::function<bool(std::int64_t done, std::int64_t total)> progress;
    // Random source of the marker block (a fixed one gives reproducible files).
    RandomFraction random;
};

struct CompileResult {
    std::vector<std::uint8_t> Bytes;  // marker block, header, body, end record
    bool Cancelled = false;
    // Empty on success; otherwise why nothing usable was written (a value
    // that does not fit its encoding, naming the shape or layer).
    std::string Error;
    bool ok() const { return !Cancelled && Error.empty(); }
};

CompileResult compileJob(const CompileRequest& request, const CompileHooks& hooks = {});

// The job's start point for `filter`: the top-left corner (MinX, MaxY) of
// the drawing (every shape not deleted, hidden ones included, and every
// bitmap not deleted) or, for the selection filter, of the selected shapes.
// Nothing there: the origin.
PointD jobReferenceCorner(const Document& doc, OutputFilter filter);

}  // namespace lasmira
