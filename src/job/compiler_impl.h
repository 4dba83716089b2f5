// Internal state of one compile run (see compiler.h). Split over
// compiler.cpp (driver, header, joining, backlash), cut_path.cpp (planning
// and writing a cut path) and engrave.cpp (engraving objects and bitmaps).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "job/compiler.h"

namespace lasmira::jobimpl {

// Thrown when the progress callback asks to stop.
struct Cancelled {};

// Backlash compensation of one axis, in pulses (B = 0: off).
struct BacklashAxis {
    std::int64_t B = 0, R = 0, O = 0;
    double k = 0.0;
    std::int64_t F = 0, V = 0, C = 0;

    void activate(double backlashMm, double rangeMm, double offsetMm, double pulsesPerMm,
                  bool startEngaged);
    void off() { B = F = V = C = 0; }
    std::int64_t compensate(std::int64_t d);
};

// A layer's speed or acceleration the job format cannot carry: not finite,
// or below one step of its word once scaled (mm/s, or mm/s² for the
// acceleration; `lowest` is the least value that fits).
struct MotionValueError {
    std::string what;
    const char* unit;
    double value, lowest;
};

class Compiler {
public:
    explicit Compiler(const CompileRequest& request, const CompileHooks& hooks);
    CompileResult run();

    // Driver (compiler.cpp).
    void writeHeader();
    void appendShapePath(std::int32_t n);
    void setPathParams(int layer);
    void writeSpeedRecords(const LayerParams& p);
    std::int64_t speedWord(double v) const;
    // Throws MotionValueError unless the layer's start speed, acceleration
    // and maximum speed are finite and (divided by the speed factor, times
    // `wordsPerUnit`) give a word of at least one step. Checked before
    // anything is encoded: a negative word would be read back as a high
    // speed, and one that rounds to nothing would be replaced by the least.
    void checkMotion(const LayerParams& p, double wordsPerUnit) const;
    void moveTo(std::uint8_t code, PointD target);
    std::int64_t pulsesX(double mm) const;
    std::int64_t pulsesY(double mm) const;
    void code(std::uint8_t c) { out_.push_back(c); }
    void byte(std::uint8_t b) { out_.push_back(b); }
    void word(std::int64_t v);
    void varInt(std::int64_t v);
    void step();       // one shape, object or bitmap done
    void keepAlive();  // inside long loops
    void activateBacklash();

    // Cut paths (cut_path.cpp).
    void flushPath();

    // Engraving (engrave.cpp).
    void compileEngraveObject(std::int32_t n);
    void compileBitmap(std::int32_t n);
    void writeEngraveHeader(const LayerParams& layer);

    const CompileRequest& req_;
    const CompileHooks& hooks_;
    const Document& doc_;
    const Settings& cfg_;
    double ppmX_ = 0.0, ppmY_ = 0.0;
    double divisor_ = 10.0;
    double speedFactor_ = 1.0;

    std::vector<std::uint8_t> out_;
    PointD CurrentPos;
    std::vector<PointD> PathBuffer;
    std::int32_t PathTop = 0;
    LayerParams PathParams;
    std::array<BacklashAxis, 2> backlash_;

    std::int64_t done_ = 0, total_ = 0;
    std::uint32_t ticks_ = 0;
    // What is being written, for error messages ("shape 12 on cutting layer 3").
    std::string context_;
};

}  // namespace lasmira::jobimpl
