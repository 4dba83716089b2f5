// A small drawing, tree, layer table and settings for job tests: 100 pulses
// per mm on both axes (0.01 mm per engraving step), speed divisor 10, every
// layer 10 mm/s start, 4 acceleration, 50 mm/s maximum, powers 100 and 150;
// idle travel 10 / 4 / 100.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "job/compiler.h"
#include "model/tree_layout.h"

namespace lasmira::test {

inline std::vector<std::uint8_t> hexBytes(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::uint8_t> out;
    std::string tok;
    while (in >> tok) out.push_back(static_cast<std::uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
}

struct JobFixture {
    Document doc;
    ObjectTree tree;
    LayerTable layers{};
    Settings cfg;
    OutputFilter filter = WholeDrawingFilter;

    JobFixture() {
        cfg.MmPerRev = 1.0f;
        cfg.PulsesPerRevX = 100;
        cfg.PulsesPerRevY = 100;
        cfg.SpeedDivisor = 10;
        cfg.computeDerived();
        for (LayerParams& p : layers) {
            p.StartSpeed = 10.0f;
            p.Accel = 4.0f;
            p.MaxSpeed = 50.0f;
            p.Power1 = 100;
            p.Power2 = 150;
        }
        layers[IdleTravelEntry].MaxSpeed = 100.0f;
        clearTreeToRoots(tree, cfg.RootOrder);
    }

    std::int32_t addShape(const std::vector<PointD>& pts, std::uint8_t layer = 0) {
        const std::int32_t n = appendShape(doc, pts, layer, "Polyline", false);
        addShapeNode(tree, doc, n);
        return n;
    }

    CompileResult compile(PointD corner, const CompileHooks& hooks = {}) const {
        CompileRequest req{doc, tree, layers, cfg, filter, corner};
        CompileHooks h = hooks;
        if (!h.random) h.random = [] { return 0.0; };
        return compileJob(req, h);
    }

    // The bytes after the marker block.
    std::vector<std::uint8_t> body(PointD corner) const {
        const CompileResult r = compile(corner);
        if (!r.ok() || r.Bytes.size() < MarkerBlockSize) return {};
        return {r.Bytes.begin() + MarkerBlockSize, r.Bytes.end()};
    }
};

// The header record for the fixture's idle entry: S 10 -> 100, A 4 -> 40,
// q = 10000 / 8000 + 1 = 2, T = 4,000,000, T * sqrt 2 = 5,656,854, then
// 10 * 100 / 2, 4 * 100 / 2, 100 * 100 / 2.
inline const char* FixtureHeader = "87 64 00 28 00 00 09 3D 00 16 51 56 00 F4 01 C8 00 88 13";
// Power and speed records of a fixture cutting layer: 100 and 150 with no
// second values, words 100, 40, 500.
inline const char* FixtureSpeeds = "46 64 00 66 96 00 04 64 00 02 28 00 05 F4 01";

}  // namespace lasmira::test
