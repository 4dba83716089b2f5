// What the machine does with a job, replayed from its bytes: every motion
// as a segment with its kind, time and speed, and the time estimate built
// from them. Preview and estimate both come from the compiled job, not from
// the drawing, so they show exactly what the controller receives.
//
// Motion model (the one the compiler plans with): a move accelerates and
// decelerates at a constant rate with v² changing by K = 250 x a per mm
// (a = the acceleration value of the record, so the rate is K / 2 mm/s²),
// between the start speed and the maximum speed of the records in force:
// - idle moves (0x17, 0x08, 0x09) run from the idle start speed up towards
//   the idle maximum and back down (a trapezoid, or a triangle when short);
// - in a cut path, 0x18 and 0x19 accelerate from the current speed towards
//   the maximum, 0x28 and 0x29 decelerate towards the start speed (never
//   below it); a 0x05 after a vertex puts the speed back to the start
//   speed; the path starts at the start speed;
// - an engraving sweep (0x20, 0x21) is a trapezoid with the block's speeds;
// - a pause (0x47) waits for the operator and is counted, not timed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/settings.h"

namespace lasmira {

enum class TraceKind : std::uint8_t {
    Idle,      // head moving with the laser off
    Cut,       // laser on in a cut path
    RunInOut,  // scribe run-in and run-out, laser off
    Sweep,     // engraving sweep, laser off between burns
    Burn,      // the burnt part of a sweep
};

struct TraceSegment {
    PointD From, To;  // mm from the job's start point
    TraceKind Kind = TraceKind::Idle;
    double Seconds = 0.0;
    double Speed = 0.0;       // mean speed over the segment, mm/s
    double MaxSpeed = 0.0;    // the maximum speed in force, mm/s
    std::int32_t Group = -1;  // index into JobEstimate::Groups, -1 for idle travel
};

// Time spent on one parameter set (a cutting layer's or an engraving
// block's speeds and powers): consecutive paths with the same set share it.
struct EstimateGroup {
    bool Engraving = false;
    double StartSpeed = 0.0, Accel = 0.0, MaxSpeed = 0.0;  // mm/s, planner unit, mm/s
    int Power1 = 0, Power2 = 0;
    double Seconds = 0.0;
    double Length = 0.0;     // mm moved (cut paths with run-in/out, sweeps)
    std::int32_t Paths = 0;  // cut paths or sweeps
};

struct JobEstimate {
    bool MarkerOk = false;
    bool Complete = false;  // the end record was reached
    double Seconds = 0.0;   // total
    double IdleSeconds = 0.0;
    double IdleLength = 0.0;
    std::int32_t Pauses = 0;
    std::vector<EstimateGroup> Groups;
    std::vector<TraceSegment> Segments;  // empty with TraceDetail::TotalsOnly
    Extent Bounds;                       // of every segment; all zero when there is none
};

// What a replay keeps: every segment (for drawing the job), or only the
// totals, groups and bounds (an estimate; Segments stays empty).
enum class TraceDetail { Segments, TotalsOnly };

// Replays a job with the system values of `config` (pulses per mm, speed
// divisor). Reading stops at the end record or at damaged data.
JobEstimate traceJob(std::span<const std::uint8_t> bytes, const Settings& config,
                     TraceDetail detail = TraceDetail::Segments);

// Time of a move of `length` mm from start speed vs up towards vmax and
// back down to vs, with v² changing by k per mm.
double trapezoidSeconds(double length, double vs, double vmax, double k);

}  // namespace lasmira
