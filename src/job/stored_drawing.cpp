/*
 * Turns a stored job back into drawing content. parseStoredJob reads the job with the workspace
 * settings. Its layer parameters and idle speeds then overwrite the matching layer table entries,
 * and each path becomes a Polyline shape appended to the document. Only the newly appended shapes
 * are normalised, which drops any that collapse, and the drawing extent is set from them.
 */
#include "job/stored_drawing.h"

#include "job/job_reader.h"

namespace lasmira {

StoredDrawing loadStoredJob(std::span<const std::uint8_t> bytes, Workspace& ws) {
    StoredDrawing out;
    const StoredJob job = parseStoredJob(bytes, ws.Config);
    out.MarkerOk = job.MarkerOk;
    if (!job.MarkerOk) return out;
    // Only entries below FirstEngravingEntry are copied; entries the job lacks keep their current
    // values.
    for (std::size_t l = 0; l < job.Layers.size() && l < FirstEngravingEntry; ++l) {
        const LayerParams& from = job.Layers[l];
        LayerParams& to = ws.Layers[l];
        to.StartSpeed = from.StartSpeed;
        to.Accel = from.Accel;
        to.MaxSpeed = from.MaxSpeed;
        to.Power1 = from.Power1;
        to.Power2 = from.Power2;
        to.LaserOnLead = from.LaserOnLead;
        to.LaserOffDelay = from.LaserOffDelay;
    }
    if (job.HasIdle) {
        LayerParams& idle = ws.Layers[IdleTravelEntry];
        idle.StartSpeed = job.Idle.StartSpeed;
        idle.Accel = job.Idle.Accel;
        idle.MaxSpeed = job.Idle.MaxSpeed;
    }
    Document& doc = ws.Doc;
    // Index of the first shape added, so normalise does not touch the points of earlier shapes.
    const std::int32_t first = doc.ShapeCount() + 1;
    for (const StoredPath& p : job.Paths) {
        // A path of fewer than two points cannot form a polyline and is skipped.
        if (p.Points.size() < 2) continue;
        Shape s;
        s.Points.reserve(p.Points.size() + 1);
        s.Points.insert(s.Points.end(), p.Points.begin(), p.Points.end());
        s.PointCount = static_cast<std::int32_t>(p.Points.size());
        s.computeBounds();
        // The layer is masked to 0–7, the range the document's layer lists are indexed by.
        s.Layer = static_cast<std::uint8_t>(p.Layer & 7);
        s.Pen = s.Layer;
        s.Kind = "Polyline";
        doc.Shapes.push_back(std::move(s));
        ++out.Shapes;
    }
    if (out.Shapes > 0) normalise(doc, first, doc.DrawingExtent);
    return out;
}

}  // namespace lasmira
