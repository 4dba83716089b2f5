// The sort's grid rules speak of cells; on a large drawing a cell holds many
// ends. These drawings crowd hundreds of shapes into a few cells (a tight
// cluster with two specks far away makes the grid coarse) and pin the order
// the plain cell-by-cell scan gave for them: chaining at junctions, ties
// between equal costs, containment and the order of the entries inside a cell
// all depend on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "model/drawing.h"
#include "planning/auto_sort.h"
#include "sort_test_util.h"

using namespace lasmira;
using namespace lasmira::sorttest;

namespace {

// A cluster of `count` shapes in a `size` mm square at (x0, y0): loose-line
// rectangles (two of each four sides drawn backwards), stars of 3 to 6
// lines meeting in one point, zig-zags of separate lines, open polylines and
// squares with circles inside, in shuffled drawing order.
void crowd(Drawing& d, std::uint32_t seed, int count, double x0, double y0, double size,
           bool closedOnly = false) {
    std::mt19937 rng(seed);
    auto real = [&](double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(rng()) / 4294967296.0);
    };
    struct Item {
        std::vector<PointD> v;
        bool closed;
    };
    std::vector<Item> items;
    auto line = [&](PointD a, PointD b) {
        if (rng() & 1u) std::swap(a, b);
        items.push_back({{a, b}, false});
    };
    const int part = count / 5;
    const double pitch = size / 8.0;
    for (int i = 0; i < part / 4; ++i) {
        const double x = x0 + (i % 8) * pitch, y = y0 + ((i / 8) % 8) * pitch;
        const double w = pitch * real(0.3, 0.9), h = pitch * real(0.3, 0.9);
        const PointD c[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        for (int k = 0; k < 4; ++k) line(c[k], c[(k + 1) % 4]);
    }
    for (int i = 0; i < part / 4; ++i) {
        const PointD c{x0 + real(0, size), y0 + real(0, size)};
        const int ways = 3 + static_cast<int>(rng() % 4);
        const double r = real(0.3, size / 10);
        for (int k = 0; k < ways; ++k) {
            const double t = 6.283185307179586 * k / ways + 0.1;
            line(c, {c.X + r * std::cos(t), c.Y + r * std::sin(t)});
        }
    }
    for (int i = 0; i < part / 10; ++i) {
        PointD p{x0 + real(0, size), y0 + real(0, size)};
        for (int k = 0; k < 8; ++k) {
            const PointD q{p.X + real(-size / 20, size / 20), p.Y + real(-size / 20, size / 20)};
            line(p, q);
            p = q;
        }
    }
    for (int i = 0; i < part; ++i) {
        PointD p{x0 + real(0, size), y0 + real(0, size)};
        std::vector<PointD> v{p};
        for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
            p = {p.X + real(-size / 30, size / 30), p.Y + real(-size / 30, size / 30)};
            v.push_back(p);
        }
        items.push_back({v, false});
    }
    for (int i = 0; i < part / 2; ++i) {
        const double x = x0 + real(0, size), y = y0 + real(0, size), r = real(0.3, size / 12);
        items.push_back(
            {{{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}, {x - r, y - r}},
             true});
        std::vector<PointD> c;
        for (int k = 0; k <= 36; ++k) {
            const double t = 6.283185307179586 * (k % 36) / 36;
            c.push_back({x + 0.5 * r * std::cos(t), y + 0.5 * r * std::sin(t)});
        }
        items.push_back({c, true});
    }
    if (closedOnly) {
        // Only closed contours: squares and circles, a third of them inside
        // larger squares.
        items.erase(
            std::remove_if(items.begin(), items.end(), [](const Item& it) { return !it.closed; }),
            items.end());
        for (int i = 0; i < part; ++i) {
            const double x = x0 + real(0, size), y = y0 + real(0, size), r = real(0.2, size / 40);
            if (rng() % 3 == 0)
                items.push_back({{{x - 3 * r, y - 3 * r},
                                  {x + 3 * r, y - 3 * r},
                                  {x + 3 * r, y + 3 * r},
                                  {x - 3 * r, y + 3 * r},
                                  {x - 3 * r, y - 3 * r}},
                                 true});
            items.push_back(
                {{{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}, {x - r, y - r}},
                 true});
        }
    }
    for (std::size_t i = items.size(); i > 1; --i)
        std::swap(items[i - 1], items[static_cast<std::size_t>(rng() % i)]);
    for (const Item& it : items)
        appendShape(d.doc, it.v, 0, it.closed ? "Circle" : "Polyline", it.closed);
}

// FNV-1a over every group of every list: its members, and where each member
// starts (so reversals and rotated starts count).
std::uint64_t fingerprint(const Document& doc) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int l = 0; l < GroupListCount; ++l) {
        for (const auto& g : groupsOf(doc, l)) {
            const auto size = static_cast<std::int32_t>(g.size());
            mix(&size, sizeof size);
            for (std::int32_t m : g) {
                mix(&m, sizeof m);
                const PointD& p = doc.Shapes[static_cast<std::size_t>(m)].Points[1];
                mix(&p.X, sizeof p.X);
                mix(&p.Y, sizeof p.Y);
            }
        }
    }
    return h;
}

}  // namespace

TEST(AutoSortCrowdedCells, theOrderIsTheOneThePlainCellScanGave) {
    struct Case {
        const char* name;
        std::uint32_t seed;
        int count;
        double size;      // mm, the cluster's side
        double far;       // mm, how far away the two specks lie (0: none)
        float spacingSq;  // node spacing squared
        std::uint8_t scheme;
        std::size_t groups;
        std::uint64_t print;
        bool closedOnly = false;
    } cases[] = {
        {"one cell, 0.1 mm", 1, 1500, 30.0, 20000.0, 0.01f, SortTopDown, 840,
         13714991651450791489ull},
        {"one cell, left to right", 1, 1500, 30.0, 20000.0, 0.01f, SortLeftToRight, 840,
         61886297253952569ull},
        {"few cells, 1.5 mm", 2, 1500, 200.0, 20000.0, 2.25f, SortTopDown, 701,
         12908607205740769720ull},
        {"spacing over a cell", 3, 800, 120.0, 8000.0, 1600.0f, SortTopDown, 6,
         1949584036903737890ull},
        {"no specks, fine grid", 4, 1500, 60.0, 0.0, 0.01f, SortTopDown, 871,
         11941343540268499620ull},
        {"closed contours, crowded", 5, 3000, 300.0, 20000.0, 0.01f, SortTopDown, 1418,
         17131813219205220957ull, true},
        {"closed contours, fine grid", 6, 3000, 60.0, 0.0, 0.01f, SortTopDown, 1396,
         4734524905093166729ull, true},
        // A few entries a cell around each outline: whole cells are set
        // aside, and the order they come back in decides ties between the
        // equal-cost paths of a cell.
        {"closed contours, a few a cell", 7, 3000, 300.0, 2000.0, 0.01f, SortTopDown, 1383,
         850031054214154898ull, true},
        {"mixed, a few a cell", 8, 3000, 300.0, 2000.0, 0.01f, SortTopDown, 1733,
         17028556374378248113ull},
    };
    for (const Case& c : cases) {
        Drawing d;
        crowd(d, c.seed, c.count, 0.0, 0.0, c.size, c.closedOnly);
        if (c.far > 0.0) {
            d.line(-c.far, -c.far, -c.far + 1.0, -c.far);
            d.line(c.far, c.far, c.far + 1.0, c.far);
        }
        d.sort(c.scheme, c.spacingSq);
        expectValidOrder(d.doc, c.spacingSq);
        EXPECT_EQ(d.groups(0).size(), c.groups) << c.name;
        EXPECT_EQ(fingerprint(d.doc), c.print) << c.name;
    }
}
