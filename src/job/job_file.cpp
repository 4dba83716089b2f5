/*
 * Compiles a job and stores its bytes in a fixed-named file inside the given folder, returning the
 * path, the written length and any compile or write error. The job bytes are freed from memory
 * once written. hostCompileHooks builds the callbacks the compile uses: progress pumps host events
 * and polls an optional cancel test, and random draws fractions from a supplied or clock-seeded
 * source.
 */
#include "job/job_file.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <random>

namespace lasmira {

JobFileResult compileToTempFile(const std::filesystem::path& folder, const CompileRequest& request,
                                const CompileHooks& hooks) {
    JobFileResult result;
    result.Path = folder / JobTempFileName;
    std::error_code ec;
    // Any earlier file is removed first, so a failed or cancelled compile leaves no old job to be
    // sent; the error code absorbs a missing file.
    std::filesystem::remove(result.Path, ec);
    result.Compile = compileJob(request, hooks);
    // On compile failure Path is set but no file exists and Size stays 0.
    if (!result.Compile.ok()) return result;
    std::ofstream out(result.Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.Compile.Bytes.data()),
              static_cast<std::streamsize>(result.Compile.Bytes.size()));
    out.close();
    // Checked after close, so a failed final flush also counts as a write error.
    if (!out) {
        std::filesystem::remove(result.Path, ec);
        result.Error = "cannot write " + result.Path.string();
        return result;
    }
    result.Size = result.Compile.Bytes.size();
    // Size keeps the length while the buffer's memory is released.
    result.Compile.Bytes.clear();
    result.Compile.Bytes.shrink_to_fit();
    return result;
}

CompileHooks hostCompileHooks(Host& host, std::function<bool()> cancelled, RandomFraction random) {
    CompileHooks hooks;
    // Host is captured by reference and must outlive the returned hooks.
    hooks.progress = [&host, cancelled = std::move(cancelled)](std::int64_t, std::int64_t) {
        host.processEvents();
        // Returns true unless a cancel test was given and reports true.
        return !(cancelled && cancelled());
    };
    if (!random) {
        // Seeded from the clock, as a new marker block is wanted per job.
        auto engine = std::make_shared<std::mt19937>(static_cast<std::uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count()));
        // generate_canonical yields fractions in [0, 1).
        random = [engine] { return std::generate_canonical<double, 32>(*engine); };
    }
    hooks.random = std::move(random);
    return hooks;
}

}  // namespace lasmira
