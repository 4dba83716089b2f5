// A picture of what the machine will do with a job: idle moves thin and
// grey, cut moves coloured by their speed (blue slow, through green, to red
// at the maximum), scribe run-in and run-out in light green, engraving
// sweeps light grey with their burnt parts black, and the start point as a
// small red ring. Y grows upwards as in the drawing.
#pragma once

#include <QImage>
#include <cstddef>
#include <limits>

#include "job/job_trace.h"

namespace lasmira {

struct PreviewOptions {
    int WidthPx = 800;  // the picture's width; the height follows the job's aspect
    int MaxHeightPx = 4000;
    // Only the first this many segments (a replay in job order).
    std::size_t Segments = std::numeric_limits<std::size_t>::max();
};

QImage renderJobPreview(const JobEstimate& job, const PreviewOptions& options = {});

// The colour of a cut move of speed v under a maximum of vmax.
QColor speedColor(double v, double vmax);

}  // namespace lasmira
