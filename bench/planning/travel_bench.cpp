// Idle travel of the cutting order: scheme 1 "由上到下" and scheme 3
// "最短空程" against two baselines written here, on the same paths (scheme
// 1's chaining), the same entry places (any vertex of a closed shape, any
// member of a chained outline, either end of an open path) and the same
// containment pairs (inner paths first):
//   NN      greedy nearest neighbour: from the head, the nearest entry of a
//           path whose inner paths are all cut;
//   NN+2opt that order improved by 2-opt (reversing a run turns its open
//           paths round) over the 8 nearest paths, to a local optimum.
// The timed part is the whole sort of the scheme; the baselines are worked
// out once per drawing and reported as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../geometry/generated_dxf.h"
#include "bench_drawings.h"
#include "geometry/dxf/dxf_import.h"
#include "model/drawing.h"
#include "model/host.h"
#include "model/numeric.h"
#include "planning/auto_sort.h"
#include "planning/order_summary.h"
#include "planning/ordering_ops.h"
#include "planning/sort_improve.h"
#include "planning/sort_order.h"
#include "planning/sort_paths.h"

using namespace lasmira;
using benchdraw::circle;
using benchdraw::Dice;
using benchdraw::finish;
using benchdraw::looseLineRectangles;
using benchdraw::randomContours;
using benchdraw::rectangle;

namespace {

constexpr float NodeSpacingSq = 0.01f;  // 0.1 mm

// 20 outlines each holding 50 rectangles each holding 4 circles, shuffled.
Document nested() {
    struct Item {
        std::vector<PointD> v;
        const char* kind;
    };
    std::vector<Item> items;
    for (int o = 0; o < 20; ++o) {
        const double ox = (o % 5) * 260.0, oy = (o / 5) * 150.0;
        items.push_back({rectangle(ox, oy, ox + 250, oy + 140), "Polyline"});
        for (int r = 0; r < 50; ++r) {
            const double rx = ox + 5 + (r % 5) * 49.0, ry = oy + 5 + (r / 5) * 13.0;
            items.push_back({rectangle(rx, ry, rx + 45, ry + 11), "Polyline"});
            for (int c = 0; c < 4; ++c)
                items.push_back({circle(rx + 6 + c * 11.0, ry + 5.5, 3), "Circle"});
        }
    }
    Dice dice(5);
    dice.shuffle(items);
    Document doc;
    for (const Item& it : items) appendShape(doc, it.v, 0, it.kind, true);
    return finish(std::move(doc));
}

Document fromDxf(const std::vector<std::uint8_t>& bytes) {
    Document doc;
    dxf::importDxf(bytes, doc.Shapes);
    return finish(std::move(doc));
}

Document fixtureDxf(const char* name) {
    const std::filesystem::path path = std::filesystem::path(LASMIRA_FIXTURES_DIR) / "dxf" / name;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return fromDxf(bytes);
}

double dist(const PointD& a, const PointD& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// ---------------------------------------------------------------------------
// Baselines

// One list's paths, as the sort chains them, with their entry places and
// the containment pairs scheme 3 keeps.
struct ListPaths {
    struct Place {
        PointD in, out;
        std::int32_t path;
    };
    std::int32_t count = 0;
    std::vector<std::vector<Place>> places;  // per path
    std::vector<std::vector<std::int32_t>> outer, inner;
    double longRun = 0;  // scheme 3's travel with a budget LongRunFactor times as large
};

// How much further a longer search gets: scheme 3 with this many times its
// budget (0: not run).
constexpr double LongRunFactor = 20.0;

ListPaths listPaths(Document& doc, int list, PointD head, bool longRun) {
    ListPaths out;
    const std::vector<std::int32_t>& source = doc.Lists[static_cast<std::size_t>(list)];
    std::vector<std::int32_t> shapes;
    for (std::size_t i = 1; i < source.size(); ++i)
        if (usableVertexCount(doc.Shapes[static_cast<std::size_t>(source[i])]) >= 1)
            shapes.push_back(source[i]);
    if (shapes.empty()) return out;
    const sorting::GridGeometry grid = sorting::makeGrid(doc, shapes, NodeSpacingSq);
    sorting::PathChainer chainer;
    sorting::PathSet paths;
    chainer.build(doc, shapes, grid, NodeSpacingSq, paths);
    sorting::PathOrderer orderer;
    std::vector<sorting::Placement> placed;
    PointD h = head;
    orderer.order(
        doc, grid, paths, h, [](std::int32_t, std::int32_t) {}, placed);
    const std::vector<sorting::Placement> topDown = placed;
    sorting::OrderImprover improver;
    improver.improve(doc, paths, head, placed, h, [](double) {});
    if (longRun) {
        sorting::OrderImprover longer;
        longer.setBudgetFactor(LongRunFactor);
        std::vector<sorting::Placement> again = topDown;
        PointD h2 = head;
        longer.improve(doc, paths, head, again, h2, [](double) {});
        out.longRun = longer.lastTravel();
    }

    const std::int32_t n = paths.count();
    out.count = n;
    out.places.resize(static_cast<std::size_t>(n) + 1);
    out.outer.resize(static_cast<std::size_t>(n) + 1);
    out.inner.resize(static_cast<std::size_t>(n) + 1);
    for (const auto& [q, p] : improver.precedencePairs()) {
        out.outer[static_cast<std::size_t>(q)].push_back(p);
        out.inner[static_cast<std::size_t>(p)].push_back(q);
    }
    auto vertex = [&](sorting::PathMember m) {
        return doc.Shapes[static_cast<std::size_t>(m.shape)]
            .Points[static_cast<std::size_t>(m.vertex)];
    };
    for (std::int32_t p = 1; p <= n; ++p) {
        const sorting::CutPath& c = paths.paths[static_cast<std::size_t>(p)];
        auto& pl = out.places[static_cast<std::size_t>(p)];
        const sorting::PathMember first = paths.member(c, 1);
        const Shape& s = doc.Shapes[static_cast<std::size_t>(first.shape)];
        const std::int32_t last = usableVertexCount(s);
        if (c.closed) {
            for (std::int32_t k = 1; k <= c.count; ++k) {
                const PointD at = vertex(paths.member(c, k));
                pl.push_back({at, at, p});
            }
        } else if (c.count == 1 && (s.Flags & ShapeClosed) && last >= 4 &&
                   s.Points[1] == s.Points[static_cast<std::size_t>(last)]) {
            for (std::int32_t v = 1; v < last; ++v)
                pl.push_back({s.Points[static_cast<std::size_t>(v)],
                              s.Points[static_cast<std::size_t>(v)], p});
        } else {
            const PointD a = vertex(first), b = vertex(c.end);
            pl.push_back({a, b, p});
            pl.push_back({b, a, p});
        }
    }
    return out;
}

// Uniform grid of points for nearest searches.
struct PointGrid {
    double x0 = 0, y0 = 0, cell = 1;
    std::int64_t w = 1, h = 1;
    std::vector<std::vector<std::int32_t>> cells;

    void build(const std::vector<PointD>& pts) {
        double x1 = -1e300, y1 = -1e300;
        x0 = y0 = 1e300;
        for (const PointD& p : pts) {
            x0 = std::min(x0, p.X);
            y0 = std::min(y0, p.Y);
            x1 = std::max(x1, p.X);
            y1 = std::max(y1, p.Y);
        }
        const double wd = std::max(x1 - x0, 1e-6), ht = std::max(y1 - y0, 1e-6);
        cell = std::max(std::sqrt(wd * ht * 2.0 / std::max<std::size_t>(pts.size(), 1)), 1e-3);
        w = std::min<std::int64_t>(static_cast<std::int64_t>(wd / cell) + 1, 4096);
        h = std::min<std::int64_t>(static_cast<std::int64_t>(ht / cell) + 1, 4096);
        cell = std::max(wd / static_cast<double>(w), ht / static_cast<double>(h)) * 1.000001;
        cells.assign(static_cast<std::size_t>(w * h), {});
        for (std::size_t i = 0; i < pts.size(); ++i)
            cells[static_cast<std::size_t>(cx(pts[i].X) * h + cy(pts[i].Y))].push_back(
                static_cast<std::int32_t>(i));
    }
    std::int64_t cx(double x) const {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((x - x0) / cell), 0, w - 1);
    }
    std::int64_t cy(double y) const {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((y - y0) / cell), 0, h - 1);
    }
    // Visits the cells of ring r around (hx, hy); f may erase entries.
    template <typename F>
    bool ring(std::int64_t hx, std::int64_t hy, std::int64_t r, F&& f) {
        bool any = false;
        for (std::int64_t x = hx - r; x <= hx + r; ++x) {
            if (x < 0 || x >= w) continue;
            const bool side = x == hx - r || x == hx + r;
            for (std::int64_t y = hy - r; y <= hy + r; y += (side || r == 0) ? 1 : 2 * r) {
                if (y < 0 || y >= h) continue;
                any = true;
                f(cells[static_cast<std::size_t>(x * h + y)]);
            }
        }
        return any;
    }
};

struct Step {
    PointD in, out;
    std::int32_t path;
};

double travelOf(PointD head, const std::vector<Step>& tour) {
    double sum = 0;
    for (const Step& s : tour) {
        sum += dist(head, s.in);
        head = s.out;
    }
    return sum;
}

// LASMIRA_TRAVEL_DUMP=<prefix> writes the drawings' shapes, the orders and
// the baseline's order as text (for plotting where each order spends its
// travel): "S list x y x y ..." per shape, "G list in.x in.y out.x out.y"
// per group of the scheme's order, "B list in.x in.y out.x out.y path" per
// step of the NN+2-opt order, "C list inner outer" per containment pair.
std::FILE* dumpFile(int drawing) {
    const char* prefix = std::getenv("LASMIRA_TRAVEL_DUMP");
    if (prefix == nullptr || *prefix == 0) return nullptr;
    const std::string name = std::string(prefix) + std::to_string(drawing) + ".txt";
    return std::fopen(name.c_str(), "w");
}

std::vector<Step> nearestNeighbour(const ListPaths& lp, PointD& head) {
    std::vector<ListPaths::Place> all;
    std::vector<PointD> pts;
    for (std::int32_t p = 1; p <= lp.count; ++p)
        for (const auto& pl : lp.places[static_cast<std::size_t>(p)]) {
            all.push_back(pl);
            pts.push_back(pl.in);
        }
    PointGrid grid;
    grid.build(pts);
    std::vector<std::int32_t> blockers(static_cast<std::size_t>(lp.count) + 1);
    for (std::int32_t p = 1; p <= lp.count; ++p)
        blockers[static_cast<std::size_t>(p)] =
            static_cast<std::int32_t>(lp.inner[static_cast<std::size_t>(p)].size());
    std::vector<char> done(static_cast<std::size_t>(lp.count) + 1, 0);
    std::vector<Step> tour;
    for (std::int32_t placed = 0; placed < lp.count; ++placed) {
        const std::int64_t hx = grid.cx(head.X), hy = grid.cy(head.Y);
        double best = 1e300;
        std::int32_t bestIndex = -1;
        for (std::int64_t r = 0;; ++r) {
            const bool any = grid.ring(hx, hy, r, [&](std::vector<std::int32_t>& c) {
                for (std::size_t i = 0; i < c.size();) {
                    const auto& pl = all[static_cast<std::size_t>(c[i])];
                    if (done[static_cast<std::size_t>(pl.path)]) {
                        c[i] = c.back();
                        c.pop_back();
                        continue;
                    }
                    if (blockers[static_cast<std::size_t>(pl.path)] == 0) {
                        const double d = dist(head, pl.in);
                        if (d < best) {
                            best = d;
                            bestIndex = c[i];
                        }
                    }
                    ++i;
                }
            });
            if (bestIndex >= 0 && best <= static_cast<double>(r) * grid.cell) break;
            if (!any && r > std::max(grid.w, grid.h) + 1) break;
        }
        const auto& pl = all[static_cast<std::size_t>(bestIndex)];
        tour.push_back({pl.in, pl.out, pl.path});
        done[static_cast<std::size_t>(pl.path)] = 1;
        for (std::int32_t o : lp.outer[static_cast<std::size_t>(pl.path)])
            --blockers[static_cast<std::size_t>(o)];
        head = pl.out;
    }
    return tour;
}

void twoOpt(const ListPaths& lp, PointD start, std::vector<Step>& tour) {
    const auto m = static_cast<std::int64_t>(tour.size());
    std::vector<std::int32_t> pos(static_cast<std::size_t>(lp.count) + 1);
    for (std::int64_t i = 0; i < m; ++i)
        pos[static_cast<std::size_t>(tour[static_cast<std::size_t>(i)].path)] =
            static_cast<std::int32_t>(i);
    // The 8 nearest paths of every path, by its entry and exit.
    std::vector<PointD> pts;
    std::vector<std::int32_t> owner;
    for (const Step& s : tour) {
        pts.push_back(s.in);
        owner.push_back(s.path);
        pts.push_back(s.out);
        owner.push_back(s.path);
    }
    PointGrid grid;
    grid.build(pts);
    std::vector<std::vector<std::int32_t>> near(static_cast<std::size_t>(lp.count) + 1);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        std::vector<std::pair<double, std::int32_t>> found;
        const std::int64_t hx = grid.cx(pts[i].X), hy = grid.cy(pts[i].Y);
        for (std::int64_t r = 0;; ++r) {
            const bool any = grid.ring(hx, hy, r, [&](std::vector<std::int32_t>& c) {
                for (std::int32_t j : c)
                    if (owner[static_cast<std::size_t>(j)] != owner[i])
                        found.push_back({dist(pts[i], pts[static_cast<std::size_t>(j)]),
                                         owner[static_cast<std::size_t>(j)]});
            });
            std::sort(found.begin(), found.end());
            if (found.size() >= 8 && found[7].first <= static_cast<double>(r) * grid.cell) break;
            if (!any && r > std::max(grid.w, grid.h) + 1) break;
        }
        auto& mine = near[static_cast<std::size_t>(owner[i])];
        for (std::size_t k = 0; k < std::min<std::size_t>(8, found.size()); ++k)
            mine.push_back(found[k].second);
    }
    auto exitAt = [&](std::int64_t i) {
        return i < 0 ? start : tour[static_cast<std::size_t>(i)].out;
    };
    auto tryMove = [&](std::int64_t x, std::int64_t y) {
        if (x < -1 || y >= m || y <= x || y - x > 50000) return false;
        const Step& f = tour[static_cast<std::size_t>(x + 1)];
        const Step& l = tour[static_cast<std::size_t>(y)];
        const PointD a = exitAt(x);
        double before = dist(a, f.in), after = dist(a, l.out);
        if (y + 1 < m) {
            const PointD b = tour[static_cast<std::size_t>(y + 1)].in;
            before += dist(l.out, b);
            after += dist(f.in, b);
        }
        if (after >= before - 1e-7) return false;
        for (std::int64_t i = x + 1; i <= y; ++i)
            for (std::int32_t o :
                 lp.outer[static_cast<std::size_t>(tour[static_cast<std::size_t>(i)].path)])
                if (pos[static_cast<std::size_t>(o)] <= y) return false;
        std::reverse(tour.begin() + x + 1, tour.begin() + y + 1);
        for (std::int64_t i = x + 1; i <= y; ++i) {
            Step& s = tour[static_cast<std::size_t>(i)];
            std::swap(s.in, s.out);
            pos[static_cast<std::size_t>(s.path)] = static_cast<std::int32_t>(i);
        }
        return true;
    };
    for (bool improved = true; improved;) {
        improved = false;
        for (std::int64_t i = 0; i < m; ++i) {
            const std::int32_t a = tour[static_cast<std::size_t>(i)].path;
            for (std::int32_t c : near[static_cast<std::size_t>(a)]) {
                const std::int64_t pa = pos[static_cast<std::size_t>(a)];
                const std::int64_t pc = pos[static_cast<std::size_t>(c)];
                const std::int64_t lo = std::min(pa, pc), hi = std::max(pa, pc);
                if (tryMove(lo, hi) || tryMove(lo - 1, hi - 1)) improved = true;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Lower bound on the shortest idle travel of one list (Held-Karp).
//
// Every path is a cluster of points (its entry places; both ends of an open
// path); the travel between two paths is at least the shortest distance
// between their clusters. An order of the list is a Hamiltonian path from
// the head (node S) through every cluster; adding a node D joined to S at
// cost -M and to every cluster at cost 0 makes it a Hamiltonian cycle, whose
// 1-tree relaxation with Lagrangian node penalties (subgradient steps) gives
// the bound. Lists after the first start where the previous one ended,
// which the bound does not know: there D is joined to every cluster at 0
// and S left out (a path with both ends free). The spanning trees are taken
// over each cluster's `Candidates` nearest clusters, as is usual for this
// bound; a tree over the complete graph could only be shorter, so the
// figure is the bound on that candidate graph.
constexpr int Candidates = 12;

struct BoundResult {
    double bound = 0;    // mm
    double mstOnly = 0;  // the plain 1-tree without penalties (mm)
    bool connected = true;
};

BoundResult heldKarpBound(const ListPaths& lp, const PointD* head, double upper) {
    BoundResult out;
    const std::int32_t n = lp.count;
    if (n == 0) return out;
    // Node 0 is S when there is a head; clusters follow.
    const std::int32_t base = head ? 1 : 0;
    const std::int32_t nodes = n + base;
    std::vector<PointD> pts;
    std::vector<std::int32_t> owner;
    if (head) {
        pts.push_back(*head);
        owner.push_back(0);
    }
    for (std::int32_t p = 1; p <= n; ++p)
        for (const auto& pl : lp.places[static_cast<std::size_t>(p)]) {
            pts.push_back(pl.in);
            owner.push_back(p - 1 + base);
            if (!(pl.out == pl.in)) {
                pts.push_back(pl.out);
                owner.push_back(p - 1 + base);
            }
        }
    PointGrid grid;
    grid.build(pts);
    // Shortest distances to the nearest foreign points of every point, then
    // per node its Candidates nearest nodes.
    std::vector<std::map<std::int32_t, double>> near(static_cast<std::size_t>(nodes));
    std::vector<std::pair<double, std::int32_t>> found;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        found.clear();
        const std::int64_t hx = grid.cx(pts[i].X), hy = grid.cy(pts[i].Y);
        for (std::int64_t r = 0;; ++r) {
            const bool any = grid.ring(hx, hy, r, [&](std::vector<std::int32_t>& c) {
                for (std::int32_t j : c)
                    if (owner[static_cast<std::size_t>(j)] != owner[i])
                        found.push_back({dist(pts[i], pts[static_cast<std::size_t>(j)]),
                                         owner[static_cast<std::size_t>(j)]});
            });
            if (found.size() >= 3 * Candidates) {
                std::nth_element(found.begin(), found.begin() + 3 * Candidates - 1, found.end());
                if (found[3 * Candidates - 1].first <= static_cast<double>(r) * grid.cell) break;
            }
            if (!any && r > std::max(grid.w, grid.h) + 1) break;
        }
        auto& mine = near[static_cast<std::size_t>(owner[i])];
        for (const auto& [d, o] : found) {
            auto it = mine.find(o);
            if (it == mine.end())
                mine.emplace(o, d);
            else
                it->second = std::min(it->second, d);
        }
    }
    struct Edge {
        std::int32_t a, b;
        double d;
    };
    std::vector<Edge> edges;
    for (std::int32_t a = 0; a < nodes; ++a) {
        std::vector<std::pair<double, std::int32_t>> list;
        for (const auto& [o, d] : near[static_cast<std::size_t>(a)]) list.push_back({d, o});
        std::sort(list.begin(), list.end());
        if (list.size() > Candidates) list.resize(Candidates);
        for (const auto& [d, o] : list) edges.push_back({std::min(a, o), std::max(a, o), d});
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& x, const Edge& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](const Edge& x, const Edge& y) { return x.a == y.a && x.b == y.b; }),
                edges.end());

    std::vector<double> pi(static_cast<std::size_t>(nodes), 0.0);
    std::vector<std::int32_t> degree(static_cast<std::size_t>(nodes));
    std::vector<std::int32_t> parent(static_cast<std::size_t>(nodes));
    std::vector<std::size_t> order(edges.size());
    auto find = [&](std::int32_t x) {
        while (parent[static_cast<std::size_t>(x)] != x) {
            parent[static_cast<std::size_t>(x)] =
                parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
            x = parent[static_cast<std::size_t>(x)];
        }
        return x;
    };
    // One 1-tree under the penalties: its value (the bound) and the degrees.
    auto oneTree = [&]() {
        for (std::int32_t i = 0; i < nodes; ++i) parent[static_cast<std::size_t>(i)] = i;
        std::fill(degree.begin(), degree.end(), 0);
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        auto cost = [&](std::size_t e) {
            const Edge& x = edges[e];
            return x.d + pi[static_cast<std::size_t>(x.a)] + pi[static_cast<std::size_t>(x.b)];
        };
        std::sort(order.begin(), order.end(),
                  [&](std::size_t x, std::size_t y) { return cost(x) < cost(y); });
        double value = 0;
        std::int32_t joined = 0;
        for (const std::size_t e : order) {
            const std::int32_t a = find(edges[e].a), b = find(edges[e].b);
            if (a == b) continue;
            parent[static_cast<std::size_t>(a)] = b;
            value += cost(e);
            ++degree[static_cast<std::size_t>(edges[e].a)];
            ++degree[static_cast<std::size_t>(edges[e].b)];
            if (++joined == nodes - 1) break;
        }
        out.connected = joined == nodes - 1;
        // D's two edges: to S (at -M, added back) and to the cheapest
        // cluster; without S, to the two cheapest clusters.
        std::vector<std::int32_t> cheapest;
        for (std::int32_t i = base; i < nodes; ++i) cheapest.push_back(i);
        const std::size_t take = head ? 1 : 2;
        std::partial_sort(cheapest.begin(), cheapest.begin() + static_cast<std::ptrdiff_t>(take),
                          cheapest.end(), [&](std::int32_t x, std::int32_t y) {
                              return pi[static_cast<std::size_t>(x)] <
                                     pi[static_cast<std::size_t>(y)];
                          });
        for (std::size_t k = 0; k < take && k < cheapest.size(); ++k) {
            value += pi[static_cast<std::size_t>(cheapest[k])];
            ++degree[static_cast<std::size_t>(cheapest[k])];
        }
        if (head) {
            value += pi[0];
            ++degree[0];
        }
        for (const double v : pi) value -= 2 * v;
        return value;
    };
    double best = oneTree();
    out.mstOnly = best;
    double lambda = 2.0;
    int stale = 0;
    for (int it = 0; it < 300 && out.connected; ++it) {
        const double value = it == 0 ? best : oneTree();
        if (value > best + 1e-9) {
            best = value;
            stale = 0;
        } else if (++stale >= 15) {
            lambda /= 2;
            stale = 0;
            if (lambda < 1e-4) break;
        }
        double norm = 0;
        for (std::int32_t i = 0; i < nodes; ++i)
            norm += sq(degree[static_cast<std::size_t>(i)] - 2.0);
        if (norm == 0) break;  // the 1-tree is a tour: the bound is the optimum
        const double step = lambda * std::max(upper - value, 1e-6) / norm;
        for (std::int32_t i = 0; i < nodes; ++i)
            pi[static_cast<std::size_t>(i)] += step * (degree[static_cast<std::size_t>(i)] - 2.0);
    }
    out.bound = best;
    return out;
}

struct Baselines {
    double nn = 0, nn2opt = 0, bound = 0, mst = 0, longRun = 0;
    bool connected = true;
    std::int64_t paths = 0;
};

Baselines baselines(const Document& prepared, bool withBound, std::FILE* dump) {
    Document doc = prepared;
    Baselines b;
    PointD headNn = sortStart(doc), head2 = headNn;
    for (int l = 0; l < GroupListCount; ++l) {
        const ListPaths lp = listPaths(doc, l, headNn, withBound);
        b.longRun += lp.longRun;
        b.paths += lp.count;
        const PointD startNn = headNn;
        std::vector<Step> tour = nearestNeighbour(lp, headNn);
        b.nn += travelOf(startNn, tour);
        // The 2-opt order starts where its own previous list ended.
        PointD h = head2;
        tour = nearestNeighbour(lp, h);
        twoOpt(lp, head2, tour);
        b.nn2opt += travelOf(head2, tour);
        if (dump != nullptr) {
            for (const Step& st : tour)
                std::fprintf(dump, "B %d %.4f %.4f %.4f %.4f %d\n", l, st.in.X, st.in.Y, st.out.X,
                             st.out.Y, st.path);
            for (std::int32_t q = 1; q <= lp.count; ++q)
                for (std::int32_t o : lp.outer[static_cast<std::size_t>(q)])
                    std::fprintf(dump, "C %d %d %d\n", l, q, o);
        }
        // The first list with paths starts at the head; later ones anywhere.
        if (withBound && lp.count > 0) {
            const BoundResult r =
                heldKarpBound(lp, b.paths == lp.count ? &startNn : nullptr, travelOf(head2, tour));
            b.bound += r.bound;
            b.mst += r.mstOnly;
            b.connected = b.connected && r.connected;
        }
        if (!tour.empty()) head2 = tour.back().out;
    }
    return b;
}

double idleTravelAfter(const Document& prepared, std::uint8_t scheme) {
    Document doc = prepared;
    AutoSorter sorter;
    SilentHost host;
    sorter.sortLists(doc, host, scheme, NodeSpacingSq);
    return summariseOrder(doc, sortStart(doc)).idleTravel;
}

void dumpOrder(std::FILE* dump, const Document& doc) {
    for (int l = 0; l < GroupListCount; ++l) {
        const std::vector<std::int32_t>& list = doc.Lists[static_cast<std::size_t>(l)];
        for (std::size_t i = 1; i < list.size(); ++i) {
            const Shape& s = doc.Shapes[static_cast<std::size_t>(list[i])];
            std::fprintf(dump, "S %d", l);
            for (std::int32_t v = 1; v <= usableVertexCount(s); ++v)
                std::fprintf(dump, " %.4f %.4f", s.Points[static_cast<std::size_t>(v)].X,
                             s.Points[static_cast<std::size_t>(v)].Y);
            std::fprintf(dump, "\n");
        }
        const LayerGroups& lg = doc.Groups[static_cast<std::size_t>(l)];
        for (std::int32_t g = 0; g <= lg.LastGroup; ++g) {
            const ShapeGroup& grp = lg.Groups[static_cast<std::size_t>(g)];
            if (grp.LastMember < 0) continue;
            const Shape& a = doc.Shapes[static_cast<std::size_t>(grp.Members[0])];
            const Shape& z = doc.Shapes[static_cast<std::size_t>(
                grp.Members[static_cast<std::size_t>(grp.LastMember)])];
            const PointD& in = a.Points[1];
            const PointD& out = z.Points[static_cast<std::size_t>(usableVertexCount(z))];
            std::fprintf(dump, "G %d %.4f %.4f %.4f %.4f\n", l, in.X, in.Y, out.X, out.Y);
        }
    }
}

void runTravel(benchmark::State& state, const Document& prepared, std::uint8_t scheme) {
    AutoSorter sorter;
    SilentHost host;
    Document doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc = prepared;
        state.ResumeTiming();
        sorter.sortLists(doc, host, scheme, NodeSpacingSq);
        benchmark::DoNotOptimize(doc.Groups[0].LastGroup);
    }
    const double travel = summariseOrder(doc, sortStart(doc)).idleTravel;
    state.counters["shapes"] = prepared.ShapeCount();
    state.counters["idle_mm"] = travel;
    if (scheme == SortShortestTravel) {
        // The bound takes long on the largest drawings.
        std::FILE* dump = dumpFile(static_cast<int>(state.range(0)));
        if (dump != nullptr) {
            const PointD h = sortStart(doc);
            std::fprintf(dump, "H %.4f %.4f\n", h.X, h.Y);
            dumpOrder(dump, doc);
        }
        const Baselines b = baselines(prepared, prepared.ShapeCount() <= 20000, dump);
        if (dump != nullptr) std::fclose(dump);
        state.counters["paths"] = static_cast<double>(b.paths);
        state.counters["idle_mm_scheme1"] = idleTravelAfter(prepared, SortTopDown);
        state.counters["idle_mm_nn"] = b.nn;
        state.counters["idle_mm_nn_2opt"] = b.nn2opt;
        state.counters["vs_nn_2opt"] = b.nn2opt > 0 ? travel / b.nn2opt : 0.0;
        if (b.bound > 0) {
            state.counters["bound_mm"] = b.bound;
            state.counters["idle_mm_long_run"] = b.longRun;
            state.counters["long_run_vs_nn_2opt"] = b.longRun / b.nn2opt;
            state.counters["bound_mst_mm"] = b.mst;
            state.counters["bound_connected"] = b.connected ? 1 : 0;
            state.counters["s3_vs_bound"] = travel / b.bound;
            state.counters["nn_2opt_vs_bound"] = b.nn2opt / b.bound;
        }
    }
}

const Document& drawing(int which) {
    static std::map<int, Document> cache;
    auto it = cache.find(which);
    if (it != cache.end()) return it->second;
    Document d;
    switch (which) {
        case 0:
            d = randomContours(5000, 1);
            break;
        case 1:
            d = looseLineRectangles(2000, 4);
            break;
        case 2:
            d = nested();
            break;
        case 3:
            d = fixtureDxf("dxfparser-api-cw750-details.dxf");
            break;
        case 4:
            d = fixtureDxf("skymakerolof-floorplan.dxf");
            break;
        case 5:
            d = fromDxf(bench::generatedDxf200k());
            break;
        default:
            d = randomContours(100000, 2);
            break;
    }
    return cache.emplace(which, std::move(d)).first->second;
}

// Drawings: 0 5,000 random contours; 1 2,000 rectangles of 8,000 loose
// lines; 2 20 outlines x 50 rectangles x 4 circles; 3, 4 the two largest DXF
// samples; 5 the generated 200,000-entity DXF; 6 100,000 random contours.
void BM_TravelScheme1(benchmark::State& state) {
    runTravel(state, drawing(static_cast<int>(state.range(0))), SortTopDown);
}
BENCHMARK(BM_TravelScheme1)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TravelScheme3(benchmark::State& state) {
    runTravel(state, drawing(static_cast<int>(state.range(0))), SortShortestTravel);
}
BENCHMARK(BM_TravelScheme3)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// How far the 0.85 target is from what any order can do
// (BM_TravelReference): a heavier search than the sort's for the best order
// found (every list searched with ReferenceFactor times the budget and
// kicks, and several places to end each list tried, keeping the
// ReferenceBeam shortest orders so far), and a lower bound on the idle
// travel that keeps a closed path's entry and exit at the same place.

namespace reference {

constexpr double ReferenceFactor = 20.0;
constexpr std::size_t ReferenceBeam = 4;
constexpr std::size_t ReferenceEnds = 4;  // single places the list may end near
constexpr double LargeFactor = 3.0;

// Places where the first list after `list` holding a usable shape may
// begin: both ends of its shapes and every vertex of its closed ones (as the
// sort collects them).
std::vector<PointD> nextTargets(const Document& doc, int list) {
    for (int l = list + 1; l < GroupListCount; ++l) {
        std::vector<PointD> out;
        const std::vector<std::int32_t>& source = doc.Lists[static_cast<std::size_t>(l)];
        for (std::size_t i = 1; i < source.size(); ++i) {
            const Shape& sh = doc.Shapes[static_cast<std::size_t>(source[i])];
            const std::int32_t last = usableVertexCount(sh);
            if (last < 1) continue;
            if (sh.Flags & ShapeClosed) {
                for (std::int32_t v = 1; v <= last; ++v)
                    out.push_back(sh.Points[static_cast<std::size_t>(v)]);
            } else {
                out.push_back(sh.Points[1]);
                out.push_back(sh.Points[static_cast<std::size_t>(last)]);
            }
        }
        if (!out.empty()) return out;
    }
    return {};
}

bool hasUsableShape(const Document& doc, int list) {
    const std::vector<std::int32_t>& source = doc.Lists[static_cast<std::size_t>(list)];
    for (std::size_t i = 1; i < source.size(); ++i)
        if (usableVertexCount(doc.Shapes[static_cast<std::size_t>(source[i])]) >= 1) return true;
    return false;
}

// `count` of the points spread over them (farthest-point sampling).
std::vector<PointD> spreadPoints(const std::vector<PointD>& points, std::size_t count) {
    std::vector<PointD> out;
    if (points.empty()) return out;
    std::vector<double> nearest(points.size(), 1e300);
    std::size_t next = 0;
    while (out.size() < std::min(count, points.size())) {
        out.push_back(points[next]);
        double far = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            nearest[i] = std::min(nearest[i], dist(points[i], out.back()));
            if (nearest[i] > far) {
                far = nearest[i];
                next = i;
            }
        }
        if (far <= 0) break;
    }
    return out;
}

struct ListRun {
    double travel = 0;
    PointD head;
};

// One list ordered as scheme 3 does, from `head`, ending near `targets`,
// with `factor` times the budget.
ListRun searchList(Document& doc, int list, PointD head, const std::vector<PointD>& targets,
                   double factor) {
    const std::vector<std::int32_t>& source = doc.Lists[static_cast<std::size_t>(list)];
    std::vector<std::int32_t> shapes;
    for (std::size_t i = 1; i < source.size(); ++i)
        if (usableVertexCount(doc.Shapes[static_cast<std::size_t>(source[i])]) >= 1)
            shapes.push_back(source[i]);
    const sorting::GridGeometry grid = sorting::makeGrid(doc, shapes, NodeSpacingSq);
    sorting::PathChainer chainer;
    sorting::PathSet paths;
    chainer.build(doc, shapes, grid, NodeSpacingSq, paths);
    sorting::PathOrderer orderer;
    std::vector<sorting::Placement> placed;
    PointD h = head;
    orderer.order(
        doc, grid, paths, h, [](std::int32_t, std::int32_t) {}, placed);
    sorting::OrderImprover improver;
    improver.setBudgetFactor(factor);
    improver.setNextTargets(targets);
    improver.improve(doc, paths, head, placed, h, [](double) {});
    return {improver.lastTravel(), h};
}

// The shortest travel found by the heavier search, list by list: every
// kept order so far continues with each way of ending the list (near the
// next list's places as the sort does, freely, or near one of
// ReferenceEnds single places spread over them); the ReferenceBeam
// shortest continue.
double bestKnown(const Document& prepared, double factor, std::size_t beamWidth,
                 std::size_t singleEnds) {
    Document doc = prepared;
    struct State {
        double travel;
        PointD head;
    };
    std::vector<State> beam{{0.0, sortStart(doc)}};
    for (int l = 0; l < GroupListCount; ++l) {
        if (!hasUsableShape(doc, l)) continue;
        const std::vector<PointD> targets = nextTargets(doc, l);
        std::vector<std::vector<PointD>> ends{targets};
        if (!targets.empty() && singleEnds > 0) ends.emplace_back();  // a free end
        for (const PointD& p : spreadPoints(targets, singleEnds)) ends.push_back({p});
        std::vector<State> next;
        for (const State& s : beam)
            for (const auto& e : ends) {
                const ListRun r = searchList(doc, l, s.head, e, factor);
                next.push_back({s.travel + r.travel, r.head});
            }
        std::sort(next.begin(), next.end(),
                  [](const State& a, const State& b) { return a.travel < b.travel; });
        beam.clear();
        for (const State& s : next) {
            // Orders ending at the same place: only the shortest goes on.
            bool same = false;
            for (const State& k : beam) same = same || dist(k.head, s.head) < 1e-6;
            if (!same) beam.push_back(s);
            if (beam.size() == beamWidth) break;
        }
    }
    return beam.front().travel;
}

// Lower bound on one list's idle travel that keeps a closed path's entry
// and exit together. An order is a way Z -> p1 -> ... -> pn -> Z, where Z
// stands for the head (the way to p1 from the head on the first list, free
// on later ones: the bound of the drawing leaves out the ways between
// lists) and for the free end. Every path meets two ways of the order at
// its own points: a closed path both at the place it is cut from, an open
// path one at each end. Half of every path's two ways, summed over the
// paths and Z, is the travel; each path's two ways are at least its two
// shortest ways to two other paths from one of its places (a closed path)
// or from its two ends (an open path). With Lagrangian penalties on the
// paths (a path reached by more than two ways costs more; subgradient
// steps) this gives the bound. The ways are taken to each point's
// `Near` nearest paths; every other path lies at least as far as the
// next nearest, which stands in for all of them, so the bound stays valid.
constexpr std::size_t Near = 16;

double starBound(const ListPaths& lp, const PointD* head, double upper) {
    const std::int32_t n = lp.count;
    if (n == 0) return 0;
    struct Pt {
        PointD at;
        std::int32_t path;
    };
    std::vector<Pt> pts;
    std::vector<std::int32_t> ptStart(static_cast<std::size_t>(n) + 2, 0);
    std::vector<char> closed(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t p = 1; p <= n; ++p) {
        const auto& pl = lp.places[static_cast<std::size_t>(p)];
        closed[static_cast<std::size_t>(p)] = pl.front().in == pl.front().out ? 1 : 0;
        if (closed[static_cast<std::size_t>(p)]) {
            for (const auto& x : pl) pts.push_back({x.in, p});
        } else {
            pts.push_back({pl.front().in, p});
            pts.push_back({pl.front().out, p});
        }
        ptStart[static_cast<std::size_t>(p) + 1] = static_cast<std::int32_t>(pts.size());
    }
    // Per path: the way from the head to its nearest point (0 without a head).
    std::vector<double> fromHead(static_cast<std::size_t>(n) + 1, 1e300);
    for (const Pt& x : pts)
        fromHead[static_cast<std::size_t>(x.path)] =
            std::min(fromHead[static_cast<std::size_t>(x.path)], head ? dist(*head, x.at) : 0.0);
    const double headWay = *std::min_element(fromHead.begin() + 1, fromHead.end());
    if (n == 1) return headWay;

    // The Near nearest other paths of every point, and the distance of the
    // next nearest (every path not listed lies at least that far).
    std::vector<PointD> at(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) at[i] = pts[i].at;
    PointGrid grid;
    grid.build(at);
    struct Cand {
        double d;
        std::int32_t path;
    };
    std::vector<Cand> cand;
    std::vector<std::int32_t> candStart(pts.size() + 1, 0);
    std::vector<double> beyond(pts.size(), 1e300);
    std::vector<Cand> found;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        found.clear();
        const PointD q = pts[i].at;
        const std::int64_t hx = grid.cx(q.X), hy = grid.cy(q.Y);
        for (std::int64_t r = 0;; ++r) {
            const bool any = grid.ring(hx, hy, r, [&](std::vector<std::int32_t>& c) {
                for (const std::int32_t j : c) {
                    const Pt& t = pts[static_cast<std::size_t>(j)];
                    if (t.path == pts[i].path) continue;
                    const double d = dist(q, t.at);
                    auto it = std::find_if(found.begin(), found.end(),
                                           [&](const Cand& f) { return f.path == t.path; });
                    if (it == found.end())
                        found.push_back({d, t.path});
                    else
                        it->d = std::min(it->d, d);
                }
            });
            std::sort(found.begin(), found.end(),
                      [](const Cand& a, const Cand& b) { return a.d < b.d; });
            // Points not scanned yet lie farther than r cells.
            const double reach = static_cast<double>(r) * grid.cell;
            if (found.size() > Near && found[Near].d <= reach) break;
            if (!any && r > std::max(grid.w, grid.h)) break;
        }
        const std::size_t keep = std::min(found.size(), Near);
        for (std::size_t k = 0; k < keep; ++k) cand.push_back(found[k]);
        candStart[i + 1] = static_cast<std::int32_t>(cand.size());
        if (found.size() > Near) beyond[i] = found[Near].d;
    }

    // Node 0 is Z.
    std::vector<double> pi(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<std::int32_t> reached(static_cast<std::size_t>(n) + 1, 0);
    struct Two {
        double v1 = 1e300, v2 = 1e300;
        std::int32_t n1 = -1, n2 = -1;  // -1: a path not listed
        void offer(double v, std::int32_t node) {
            if (v < v1) {
                v2 = v1;
                n2 = n1;
                v1 = v;
                n1 = node;
            } else if (v < v2) {
                v2 = v;
                n2 = node;
            }
        }
    };
    double best = 0, lambda = 2.0;
    int stale = 0;
    for (int iter = 0; iter < 400; ++iter) {
        std::fill(reached.begin(), reached.end(), 0);
        double minPi = 1e300;
        for (std::int32_t p = 1; p <= n; ++p)
            minPi = std::min(minPi, pi[static_cast<std::size_t>(p)]);
        auto twoAt = [&](std::size_t i) {
            Two t;
            for (std::int32_t k = candStart[i]; k < candStart[i + 1]; ++k)
                t.offer(cand[static_cast<std::size_t>(k)].d +
                            pi[static_cast<std::size_t>(cand[static_cast<std::size_t>(k)].path)],
                        cand[static_cast<std::size_t>(k)].path);
            if (beyond[i] < 1e299) {
                t.offer(beyond[i] + minPi, -1);
                t.offer(beyond[i] + minPi, -1);
            }
            t.offer(pi[0], 0);  // Z: the head or the free end
            return t;
        };
        double value = 0;
        for (std::int32_t p = 1; p <= n; ++p) {
            double m = 1e300;
            std::int32_t a = -1, b = -1;
            const auto from = static_cast<std::size_t>(ptStart[static_cast<std::size_t>(p)]);
            const auto to = static_cast<std::size_t>(ptStart[static_cast<std::size_t>(p) + 1]);
            if (closed[static_cast<std::size_t>(p)]) {
                for (std::size_t i = from; i < to; ++i) {
                    const Two t = twoAt(i);
                    if (t.v1 + t.v2 < m) {
                        m = t.v1 + t.v2;
                        a = t.n1;
                        b = t.n2;
                    }
                }
            } else {
                const Two s = twoAt(from), e = twoAt(from + 1);
                // Two different paths (a path not listed counts as different).
                if (s.n1 != e.n1 || s.n1 == -1) {
                    m = s.v1 + e.v1;
                    a = s.n1;
                    b = e.n1;
                } else if (s.v1 + e.v2 <= s.v2 + e.v1) {
                    m = s.v1 + e.v2;
                    a = s.n1;
                    b = e.n2;
                } else {
                    m = s.v2 + e.v1;
                    a = s.n2;
                    b = e.n1;
                }
            }
            value += 0.5 * m - pi[static_cast<std::size_t>(p)];
            if (a >= 0) ++reached[static_cast<std::size_t>(a)];
            if (b >= 0) ++reached[static_cast<std::size_t>(b)];
        }
        // Z: the way from the head to the first path and the (free) way from
        // the last one, to two different paths.
        {
            Two first, last;
            for (std::int32_t p = 1; p <= n; ++p) {
                first.offer(fromHead[static_cast<std::size_t>(p)] + pi[static_cast<std::size_t>(p)],
                            p);
                last.offer(pi[static_cast<std::size_t>(p)], p);
            }
            double m = first.v1 + last.v1;
            std::int32_t f = first.n1, e = last.n1;
            if (f == e) {
                if (first.v1 + last.v2 <= first.v2 + last.v1) {
                    m = first.v1 + last.v2;
                    e = last.n2;
                } else {
                    m = first.v2 + last.v1;
                    f = first.n2;
                }
            }
            value += 0.5 * m - pi[0];
            ++reached[static_cast<std::size_t>(f)];
            ++reached[static_cast<std::size_t>(e)];
        }
        if (value > best + 1e-9) {
            best = value;
            stale = 0;
        } else if (++stale >= 20) {
            lambda /= 2;
            stale = 0;
            if (lambda < 1e-4) break;
        }
        // Every node of an order is reached by two ways.
        double norm = 0;
        for (std::int32_t q = 0; q <= n; ++q)
            norm += sq(0.5 * reached[static_cast<std::size_t>(q)] - 1.0);
        if (norm == 0) break;
        const double step = lambda * std::max(upper - value, 1e-6) / norm;
        for (std::int32_t q = 0; q <= n; ++q)
            pi[static_cast<std::size_t>(q)] +=
                step * (0.5 * reached[static_cast<std::size_t>(q)] - 1.0);
    }
    return best;
}

}  // namespace reference

// Drawings as BM_TravelScheme3. On drawings of more than 20,000 shapes only
// a longer run of the sort (LargeFactor times the budget, the sort's own
// list ends) and no bound. LASMIRA_REFERENCE_FACTOR=<f> sets the budget
// factor of either.
void BM_TravelReference(benchmark::State& state) {
    const Document& prepared = drawing(static_cast<int>(state.range(0)));
    const bool large = prepared.ShapeCount() > 20000;
    double factor = large ? reference::LargeFactor : reference::ReferenceFactor;
    if (const char* f = std::getenv("LASMIRA_REFERENCE_FACTOR")) factor = std::atof(f);
    double best = 0;
    for (auto _ : state)
        best = reference::bestKnown(prepared, factor, large ? 1 : reference::ReferenceBeam,
                                    large ? 0 : reference::ReferenceEnds);
    const double scheme3 = idleTravelAfter(prepared, SortShortestTravel);
    state.counters["factor"] = factor;
    state.counters["idle_mm_scheme3"] = scheme3;
    state.counters["best_known_mm"] = std::min(best, scheme3);
    if (large) {
        const Baselines b = baselines(prepared, false, nullptr);
        state.counters["idle_mm_nn_2opt"] = b.nn2opt;
        state.counters["best_known_vs_nn_2opt"] = std::min(best, scheme3) / b.nn2opt;
        return;
    }
    Document doc = prepared;
    double bound = 0, nn2opt = 0;
    PointD head = sortStart(doc), head2 = head;
    bool first = true;
    for (int l = 0; l < GroupListCount; ++l) {
        const ListPaths lp = listPaths(doc, l, head, false);
        if (lp.count == 0) continue;
        std::vector<Step> tour = nearestNeighbour(lp, head);
        PointD h = head2;
        tour = nearestNeighbour(lp, h);
        twoOpt(lp, head2, tour);
        nn2opt += travelOf(head2, tour);
        bound += reference::starBound(lp, first ? &head2 : nullptr, travelOf(head2, tour));
        first = false;
        head2 = tour.back().out;
    }
    state.counters["idle_mm_nn_2opt"] = nn2opt;
    state.counters["best_known_vs_nn_2opt"] = std::min(best, scheme3) / nn2opt;
    state.counters["bound_same_place_mm"] = bound;
    state.counters["bound_vs_nn_2opt"] = bound / nn2opt;
    state.counters["best_known_vs_bound"] = std::min(best, scheme3) / bound;
    state.counters["s3_vs_bound"] = scheme3 / bound;
}
BENCHMARK(BM_TravelReference)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
