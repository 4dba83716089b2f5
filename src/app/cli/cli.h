// lasmira-cli: the drawing files of the program, without a window, for
// scripts and for checking files.
//
//   lasmira-cli info FILE [--json] [--shapes] [--order [--scheme N] [--node-spacing MM]]
//   lasmira-cli convert IN OUT [--smooth [--angle DEG] [--tolerance MM]]
//   lasmira-cli transform IN OUT [--move DX,DY] [--rotate DEG [--about X,Y]]
//                        [--scale SX[,SY]] [--mirror x|y] [--array COLS,ROWS,DX,DY]
//   (info and convert also take --layers FILE and --settings FILE, and
//   --include-hidden-layers: DXF entities on layers off or frozen are read)
//
// FILE is chosen by extension (any case): .qxl; .wxz; .dxf; .plt, .hpgl,
// .hpg, .hp; .dst; .bmp; .png, .jpg, .jpeg, .gif (pictures, read as BMP is); .svg. It is read
// through the program's own open workflow (reset, reader, normalisation, automatic sort with the
// settings' opening scheme, 0 by default), so the report shows what the program holds after opening
// it; the layer table and the settings are the load defaults, or the files given with --layers and
// --settings (no file of the data folder is read or created). convert writes OUT as the program
// saves: a name ending in "plt" (any case) gets the PLT export, "qxl" the native file, any other
// name the WXZ file; --smooth smooths every live shape first (see
// cli/smooth_option.h). Exit codes: 0 done, 1 the input could not be read or
// the output not written, 2 usage error or unknown input extension. The JSON
// layout is documented in docs/formats/cli.md.
//
// --order sorts a copy of the drawing as opening it in the program does
// (scheme N: 0 drawing order, 1 top to bottom (default), 2 left to right;
// node spacing in mm, default 0.1) and reports the cutting order: groups per
// list, members per group, and the idle travel of the head between groups
// against the drawing order.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/data_files.h"
#include "geometry/geometry_service.h"
#include "geometry/import_report.h"
#include "model/workspace.h"

namespace lasmira::cli {

enum ExitCode : int { ExitOk = 0, ExitUnreadable = 1, ExitUsage = 2 };

enum class Format { Unknown, Dxf, Plt, Dst, Qxl, Wxz, Bmp, Png, Jpeg, Gif, Svg };

Format formatForPath(const std::filesystem::path& path);
const char* formatName(Format f);

// Opens `path` into `ws` through the program's open workflow, with the load
// defaults of the layer table and the settings or the files named in
// `dataFiles`. Returns ExitOk, ExitUnreadable (message in `error`: missing,
// empty, no structure of the format, nothing readable) or ExitUsage for an
// unknown extension. A file read only in part is opened with what was read
// and adds a line to `warnings`.
// `importReport`, when given, receives what a foreign-format reader read
// and left out.
int loadDrawing(const std::filesystem::path& path, Workspace& ws, GeometryService& geometry,
                std::string& error, const DataFiles& dataFiles = {},
                std::vector<std::string>* warnings = nullptr, ImportReport* importReport = nullptr,
                bool includeHiddenLayers = false);

struct InfoOptions {
    bool json = false;
    bool shapes = false;
    bool order = false;
    int scheme = 1;
    double nodeSpacing = 0.1;  // mm
};

void writeInfo(std::ostream& out, const std::string& fileName, Format format, const Document& doc,
               const InfoOptions& options, const std::vector<std::string>& warnings = {},
               const ImportReport* importReport = nullptr);

// Saves the drawing as the program does, by the last three characters of
// `outName`: "plt" the PLT export, "qxl" the native file, anything else WXZ.
// ExitOk or ExitUnreadable (message on `err`).
int saveDrawing(Workspace& ws, GeometryService& geometry, const std::string& outName,
                std::ostream& err);

// transform IN OUT [options]: the edit transforms applied in order to every
// live shape, then saved as convert does (transform.cpp).
int runTransform(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Runs the command line (arguments after the program name, UTF-8).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A path from UTF-8 text, whatever the platform's narrow encoding.
std::filesystem::path pathFromUtf8(const std::string& s);

}  // namespace lasmira::cli
