// The sort over real-world DXF drawings written by other programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "geometry/geometry_service.h"
#include "planning/auto_sort.h"
#include "planning/order_summary.h"
#include "sort_test_util.h"

using namespace lasmira;
using namespace lasmira::sorttest;

// Each DXF sample is sorted with all three schemes at two spacings. Every result must pass
// expectValidOrder, and the shortest-travel order may not have more idle travel than the top-down
// one.
TEST(AutoSortFixtures, everyDxfSampleSortsIntoAValidOrder) {
    const std::filesystem::path dir = std::filesystem::path(LASMIRA_FIXTURES_DIR) / "dxf";
    // The test is skipped, not failed, when the build has no fixture directory.
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no fixtures at " << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    // directory_iterator gives no fixed order, so the paths are sorted to make the runs and their
    // trace output repeatable.
    std::sort(files.begin(), files.end());
    int sorted = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        Drawing d;
        GeometryService service;
        service.ImportDxf(path, d.doc.Shapes);
        // Files that import no shapes are skipped and do not count toward `sorted`.
        if (d.doc.ShapeCount() <= 0) continue;
        for (float spacing : {0.0064f, 0.25f}) {
            Drawing copy, shortest, leftToRight;
            // All three copies start from the same unsorted document, so their travel can be
            // compared.
            copy.doc = shortest.doc = leftToRight.doc = d.doc;
            copy.sort(SortTopDown, spacing);
            expectValidOrder(copy.doc, spacing);
            leftToRight.sort(SortLeftToRight, spacing);
            expectValidOrder(leftToRight.doc, spacing);
            // Scheme 3 keeps every shape and never travels farther.
            shortest.sort(SortShortestTravel, spacing);
            expectValidOrder(shortest.doc, spacing);
            // The 1e-6 allows for floating-point rounding when the two sums are equal.
            EXPECT_LE(summariseOrder(shortest.doc, sortStart(shortest.doc)).idleTravel,
                      summariseOrder(copy.doc, sortStart(copy.doc)).idleTravel + 1e-6);
        }
        ++sorted;
    }
    // More than ten samples must import shapes. Otherwise a broken importer would pass by skipping
    // every file.
    EXPECT_GT(sorted, 10);
}
