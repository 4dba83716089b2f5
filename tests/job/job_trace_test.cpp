// Time estimate and preview replayed from compiled jobs.
#include "job/job_trace.h"

#include <gtest/gtest.h>

#include "job/preview.h"
#include "job_test_util.h"

using namespace lasmira;
using namespace lasmira::test;

namespace {

TEST(JobEstimate, StraightCutIsTheTrapezoidComputedByHand) {
    // vs 10, vmax 50 mm/s, K = 250 x 4 = 1000 (v² per mm), i.e. 500 mm/s²:
    // 2.4 mm and 0.08 s to reach full speed and as much to stop, 95.2 mm at
    // 50 mm/s in between: 0.16 + 1.904 = 2.064 s.
    JobFixture f;
    f.addShape({{0, 0}, {100, 0}});
    const CompileResult r = f.compile({0, 0});
    const JobEstimate est = traceJob(r.Bytes, f.cfg);
    ASSERT_TRUE(est.Complete);
    ASSERT_EQ(est.Groups.size(), 1u);
    EXPECT_NEAR(est.Groups[0].Seconds, 2.064, 0.01 * 2.064);
    EXPECT_NEAR(est.Groups[0].Length, 100.0, 1e-9);
    EXPECT_NEAR(est.Seconds, est.Groups[0].Seconds, 1e-12);  // no idle travel
    EXPECT_EQ(est.Groups[0].Paths, 1);

    // Starting 10 mm above: an idle triangle at the idle speeds (vs 10,
    // vmax 100, same K): peak sqrt(100 + 1000 x 5) = 71.41 mm/s,
    // 2 x 61.41 / 500 = 0.2456 s.
    const JobEstimate withIdle = traceJob(f.compile({0, 10}).Bytes, f.cfg);
    EXPECT_NEAR(withIdle.IdleSeconds, 0.2456, 0.001);
    EXPECT_NEAR(withIdle.IdleLength, 10.0, 1e-9);
}

TEST(JobEstimate, TrapezoidAndTriangle) {
    struct Case {
        double length, vs, vmax, k, seconds;
    };
    const Case cases[] = {
        {100, 10, 50, 1000, 2.064},
        {2, 10, 50, 1000, 2 * (std::sqrt(100 + 1000.0) - 10) / 500},  // never reaches vmax
        {10, 20, 20, 1000, 0.5},                                      // constant speed
        {0, 10, 50, 1000, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(trapezoidSeconds(c.length, c.vs, c.vmax, c.k), c.seconds, 1e-9) << c.length;
}

TEST(JobEstimate, TotalsOnlyGivesTheSameTotalsAndBoundsWithoutSegments) {
    JobFixture f;
    f.addShape({{0, 0}, {100, 0}, {100, 30}});
    f.addShape({{-20, 40}, {60, 45}}, 2);
    const CompileResult r = f.compile({-20, 45});
    const JobEstimate full = traceJob(r.Bytes, f.cfg);
    const JobEstimate totals = traceJob(r.Bytes, f.cfg, TraceDetail::TotalsOnly);
    ASSERT_FALSE(full.Segments.empty());
    EXPECT_TRUE(totals.Segments.empty());
    EXPECT_TRUE(totals.Complete);
    EXPECT_EQ(totals.Seconds, full.Seconds);
    EXPECT_EQ(totals.IdleSeconds, full.IdleSeconds);
    EXPECT_EQ(totals.IdleLength, full.IdleLength);
    EXPECT_EQ(totals.Bounds, full.Bounds);
    // Millimetres from the start point (-20, 45).
    EXPECT_NEAR(totals.Bounds.MinX, 0.0, 0.01);
    EXPECT_NEAR(totals.Bounds.MaxX, 120.0, 0.01);
    EXPECT_NEAR(totals.Bounds.MinY, -45.0, 0.01);
    ASSERT_EQ(totals.Groups.size(), full.Groups.size());
    for (std::size_t g = 0; g < full.Groups.size(); ++g) {
        EXPECT_EQ(totals.Groups[g].Seconds, full.Groups[g].Seconds);
        EXPECT_EQ(totals.Groups[g].Length, full.Groups[g].Length);
        EXPECT_EQ(totals.Groups[g].Paths, full.Groups[g].Paths);
    }
}

TEST(JobPreview, CutsAreColouredByTheirSpeedAndIdleIsGrey) {
    JobFixture f;
    f.addShape({{0, 0}, {100, 0}});
    f.addShape({{0, 50}, {100, 50}});
    const JobEstimate est = traceJob(f.compile({0, 50}).Bytes, f.cfg);
    PreviewOptions options;
    options.WidthPx = 224;  // 2 px per mm inside a 12 px margin
    const QImage image = renderJobPreview(est, options);
    ASSERT_EQ(image.width(), 224);
    ASSERT_EQ(image.height(), 124);
    // The middle of a cut at full speed is red.
    const QColor mid = image.pixelColor(112, 12);
    EXPECT_GT(mid.red(), 150);
    EXPECT_LT(mid.blue(), 100);
    EXPECT_EQ(speedColor(50, 50).hue(), 0);
    EXPECT_EQ(speedColor(0, 50).hue(), 240);
    // Nothing is drawn where the head never goes.
    EXPECT_EQ(image.pixelColor(162, 92), QColor(Qt::white));

    // The job starts at the top line's left end, goes down idle to cut the
    // bottom line (two moves), back up idle and cuts the top one: replaying
    // the first three segments leaves the top cut out.
    options.Segments = 3;
    const QImage part = renderJobPreview(est, options);
    EXPECT_EQ(part.pixelColor(112, 12), QColor(Qt::white));
    EXPECT_NE(part.pixelColor(112, 112), QColor(Qt::white));
}

}  // namespace
