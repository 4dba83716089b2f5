// The program's compile step: the job written to "tempfile" in the program
// folder, from where the download sends it.
#pragma once

#include <filesystem>
#include <string>

#include "job/compiler.h"
#include "model/host.h"

namespace lasmira {

inline constexpr const char* JobTempFileName = "tempfile";

struct JobFileResult {
    CompileResult Compile;       // Bytes are moved into the file
    std::filesystem::path Path;  // the file written
    std::uintmax_t Size = 0;     // its length in bytes
    std::string Error;           // empty when the file was written
    bool ok() const { return Error.empty() && Compile.ok(); }
};

// Deletes a previous "tempfile" in `folder`, compiles and writes the new one.
// Nothing is left behind when the compile fails or is cancelled.
JobFileResult compileToTempFile(const std::filesystem::path& folder, const CompileRequest& request,
                                const CompileHooks& hooks);

// Progress through the host: pending events run after every shape, engraving
// object and bitmap (so the window and its cancel button stay alive);
// `cancelled` is asked each time.
CompileHooks hostCompileHooks(Host& host, std::function<bool()> cancelled = {},
                              RandomFraction random = {});

}  // namespace lasmira
