// lasmira-cli with the newer inputs: the extent of SVG drawings in every
// unit and through nested transforms, pictures in PNG, and the dithering
// option of compile. The inputs are written by the tests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "job/job_reader.h"

using namespace lasmira;

namespace {

struct CliRun {
    int code;
    std::string out, err;
};

// Runs the command line in-process through cli::run, with string streams standing in for standard
// output and error, so a test can check the exit code and both texts without starting a child
// process.
CliRun runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = cli::run(args, out, err);
    return {code, out.str(), err.str()};
}

// Gives a path in the system temporary folder. The "lasmira_cli_inputs_" prefix keeps these files
// apart from the job suite's "lasmira_cli_job_" files.
std::string temp(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("lasmira_cli_inputs_" + name)).string();
}

// Wraps body in an svg element that carries the SVG namespace and the given root attributes. The
// unnamed ofstream is flushed and closed at the end of the full expression, so the file is
// complete before the path is returned.
std::string writeSvg(const std::string& name, const std::string& root, const std::string& body) {
    const std::string path = temp(name);
    std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" " << root << ">" << body
                        << "</svg>";
    return path;
}

// The "extent" object of info --json, as minX, minY, maxX, maxY.
std::vector<double> extentOf(const std::string& json) {
    std::vector<double> v;
    // The four keys are read in a fixed order, and each one is searched for from the position of
    // "extent" onward, so a same-named key earlier in the JSON is never taken. If "extent" is
    // absent, that search starts at npos and finds nothing.
    for (const char* key : {"\"minX\":", "\"minY\":", "\"maxX\":", "\"maxY\":"}) {
        const auto at = json.find(key, json.find("\"extent\":"));
        // One missing key empties the whole result rather than leaving a partial one, so the
        // caller's check for size 4 catches it.
        if (at == std::string::npos) return {};
        // stod parses only the leading number and stops at the following comma or brace.
        v.push_back(std::stod(json.substr(at + std::strlen(key))));
    }
    return v;
}

}  // namespace

// The extent is in millimetres with y counted up from the bottom of the drawing. In the first
// case, y 10..15 on a 50 mm high drawing becomes 50-15=35 to 50-10=40. In the pt case, 72 pt is
// 25.4 mm, so the 72x36 rect is 25.4x12.7 mm and spans y 12.7..25.4. In the px case, 96 px is one
// inch. In the nested case, rotate(90) puts the 10x5 rect at x -5..0, y 0..10; scale(2) gives x
// -10..0, y 0..20; translate gives x 0..10, y 20..40; the flip over 200 gives 160..180.
TEST(CliSvg, infoGivesTheExtentInMillimetresForEveryUnitAndNestedTransforms) {
    const struct {
        const char* root;
        const char* body;
        std::vector<double> extent;  // minX, minY, maxX, maxY
    } cases[] = {
        {R"svg(width="100mm" height="50mm" viewBox="0 0 100 50")svg",
         R"svg(<rect x="10" y="10" width="20" height="5"/>)svg",
         {10, 35, 30, 40}},
        {R"svg(width="10cm" height="5cm" viewBox="0 0 10 5")svg",
         R"svg(<rect x="1" y="1" width="2" height="0.5"/>)svg",
         {10, 35, 30, 40}},
        {R"svg(width="2in" height="1in" viewBox="0 0 2 1")svg",
         R"svg(<rect width="1" height="1"/>)svg",
         {0, 0, 25.4, 25.4}},
        {R"svg(width="144pt" height="72pt" viewBox="0 0 144 72")svg",
         R"svg(<rect width="72" height="36"/>)svg",
         {0, 12.7, 25.4, 25.4}},
        {R"svg(width="192px" height="96px")svg",
         R"svg(<rect width="96" height="96"/>)svg",
         {0, 0, 25.4, 25.4}},
        {R"svg(width="200mm" height="200mm" viewBox="0 0 200 200")svg",
         R"svg(<g transform="translate(10,20)"><g transform="scale(2)"><g transform="rotate(90)">)svg"
         R"svg(<rect width="10" height="5"/></g></g></g>)svg",
         {0, 160, 10, 180}},
        {R"svg(width="100mm" height="100mm" viewBox="0 0 100 100")svg",
         R"svg(<defs><circle id="c" r="5"/></defs><g transform="translate(50,50)">)svg"
         R"svg(<use href="#c" transform="scale(2)" x="10"/></g>)svg",
         {60, 40, 80, 60}},
    };
    // Numbers the files so each case writes its own file.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const std::string path = writeSvg("units" + std::to_string(n++) + ".svg", c.root, c.body);
        const CliRun r = runCli({"info", path, "--json"});
        // The file is removed before the assertions, so a failing ASSERT does not leave it behind.
        std::filesystem::remove(path);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("\"format\":\"svg\""), std::string::npos);
        const std::vector<double> e = extentOf(r.out);
        // extentOf returns an empty vector when any key is missing, so this catches absent or
        // misnamed keys and prints the whole output.
        ASSERT_EQ(e.size(), 4u) << r.out;
        // A circle's vertices lie on it; its extremes only within the chord
        // tolerance (0.01 mm).
        const double tolerance = std::strstr(c.body, "circle") ? 0.01 : 1e-6;
        // Each of the four values is checked on its own, and its index is printed on a mismatch.
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(e[k], c.extent[k], tolerance) << k;
    }

    // An SVG cut off inside an element must fail with exit code 1 and an error that contains "cut
    // short".
    const std::string bad = temp("bad.svg");
    std::ofstream(bad) << "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect";
    const CliRun r = runCli({"info", bad});
    std::filesystem::remove(bad);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
}

TEST(CliPictures, aPngOpensAsOneBitmapAndCompilesWithEveryDitherMode) {
    // A uniform mid-grey picture, 200 by 100 pixels.
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(qRgb(100, 100, 100));
    const std::string png = temp("grey.png");
    ASSERT_TRUE(img.save(QString::fromStdString(png), "PNG"));

    const CliRun info = runCli({"info", png, "--json"});
    ASSERT_EQ(info.code, 0) << info.err;
    // The search strings also fix the key order: "format" is directly followed by "shapeCount",
    // and "bitmapCount" is the last key of its object.
    EXPECT_NE(info.out.find("\"format\":\"png\",\"shapeCount\":0,"), std::string::npos);
    EXPECT_NE(info.out.find("\"bitmapCount\":1}"), std::string::npos);

    // Every mode compiles; an unknown one is a usage error.
    for (const char* mode : {"threshold", "floyd", "jarvis", "bayer"}) {
        const std::string job = temp(std::string("grey_") + mode + ".job");
        // Each mode is compiled with the same fixed seed. The mode name is printed if that mode
        // fails.
        EXPECT_EQ(runCli({"compile", png, "-o", job, "--seed", "1", "--dither", mode}).code, 0)
            << mode;
        std::filesystem::remove(job);
    }
    // "halftone" is not one of the four modes above, so the command must stop with usage exit code
    // 2.
    const CliRun bad = runCli({"compile", png, "-o", temp("x.job"), "--dither", "halftone"});
    EXPECT_EQ(bad.code, 2);
    std::filesystem::remove(png);
}

TEST(CliReport, infoReportsWhatADxfLeftOutAndCanIncludeHiddenLayers) {
    const std::string dxf = temp("report.dxf");
    // In this DXF, layer CUT has colour 1 and layer AUX has colour -3. A negative colour number
    // marks a DXF layer as off. The LINE and the TEXT are on CUT, and the CIRCLE is on AUX.
    std::ofstream(dxf) << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                          "0\nLAYER\n2\nCUT\n70\n0\n62\n1\n"
                          "0\nLAYER\n2\nAUX\n70\n0\n62\n-3\n0\nENDTAB\n0\nENDSEC\n"
                          "0\nSECTION\n2\nENTITIES\n"
                          "0\nLINE\n8\nCUT\n10\n0\n20\n0\n11\n10\n21\n0\n"
                          "0\nCIRCLE\n8\nAUX\n10\n0\n20\n0\n40\n5\n"
                          "0\nTEXT\n8\nCUT\n10\n0\n20\n0\n40\n2\n1\nhello\n"
                          "0\nENDSEC\n0\nEOF\n";
    const CliRun r = runCli({"info", dxf, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the line is live: the text is skipped as a type, and the circle is read but left out
    // because its layer is off.
    EXPECT_NE(r.out.find("\"liveShapes\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(",\"report\":{\"format\":\"DXF\",\"read\":[{\"type\":\"LINE\","
                         "\"count\":1},{\"type\":\"CIRCLE\",\"count\":1}],\"skipped\":[{"
                         "\"type\":\"TEXT\",\"count\":1},{\"type\":\"layer AUX (off)\","
                         "\"count\":1}],\"notes\":[\"layer AUX is off: 1 entities left out\","),
              std::string::npos)
        << r.out;
    // The output must end with the closing brackets of the report, so "report" is the last key.
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "]}}\n") << "the report is the last key";

    const CliRun all = runCli({"info", dxf, "--json", "--include-hidden-layers"});
    ASSERT_EQ(all.code, 0) << all.err;
    // With hidden layers included, the circle on AUX counts as a second live shape. The text is
    // still skipped.
    EXPECT_NE(all.out.find("\"liveShapes\":2,"), std::string::npos) << all.out;

    // The text form lists the same skipped items on a single "skipped:" line.
    const CliRun text = runCli({"info", dxf});
    EXPECT_NE(text.out.find("skipped:  TEXT 1, layer AUX (off) 1\n"), std::string::npos)
        << text.out;
    std::filesystem::remove(dxf);

    // The SVG text element is counted under "skipped" with the lower-case type "text".
    const std::string svg = writeSvg("report.svg", R"(viewBox="0 0 10 10")",
                                     "<rect width=\"5\" height=\"5\"/><text>a</text>");
    const CliRun s = runCli({"info", svg, "--json"});
    std::filesystem::remove(svg);
    EXPECT_NE(s.out.find("\"skipped\":[{\"type\":\"text\",\"count\":1}]"), std::string::npos)
        << s.out;
    // PLT: commands by mnemonic, the unknown ones skipped.
    const std::string plt = temp("report.plt");
    // IN, SP, PU and PD are counted as read, in the order they first appear. ZZ is the only
    // skipped command.
    std::ofstream(plt) << "IN;SP1;PU0,0;PD400,0;ZZ;";
    const CliRun p = runCli({"info", plt, "--json"});
    std::filesystem::remove(plt);
    EXPECT_NE(
        p.out.find(",\"report\":{\"format\":\"PLT\",\"read\":[{\"type\":\"IN\",\"count\":1},"
                   "{\"type\":\"SP\",\"count\":1},{\"type\":\"PU\",\"count\":1},{\"type\":\"PD\","
                   "\"count\":1}],\"skipped\":[{\"type\":\"ZZ\",\"count\":1}]"),
        std::string::npos)
        << p.out;
}

// A FIFO given as any input: refused at once as not a regular file. Opening
// one waits for a writer; a command still waiting after the deadline is
// released by opening the FIFO for writing once, and reported as stuck.
TEST(CliInputs, aFifoIsRefusedAsEveryKindOfInput) {
    const std::filesystem::path dir = temp("fifo");
    // Clears anything a previous run left in the folder before the pipes are made.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string drawing = std::string(LASMIRA_TEST_DATA_DIR) + "/cli/two_layers.plt";
    const std::string job = (dir / "real.job").string();
    // A real job is compiled first, so cases that test a pipe in another argument position still
    // have a valid drawing or job for the other arguments.
    ASSERT_EQ(runCli({"compile", drawing, "-o", job}).code, 0);
    // The "SIM:" prefix makes the port a simulator kept in the given state file.
    const std::string sim = "SIM:" + (dir / "sim.state").string();
    // Creates a named pipe in the folder with mode 0600 (read and write for the owner only) and
    // returns its path.
    auto fifo = [&](const std::string& name) {
        const std::string path = (dir / name).string();
        ::mkfifo(path.c_str(), 0600);
        return path;
    };
    const std::string plt = fifo("pipe.plt");
    const std::string jobPipe = fifo("pipe.job");
    const std::string sys = fifo("pipe.sys");
    const std::string lyr = fifo("pipe.lyr");
    const std::string json = fifo("pipe.json");
    const std::string qxs = fifo("pipe.qxs");
    // No case may create this output path. This is checked after every case.
    const std::string out = (dir / "out.qxl").string();
    const struct {
        std::vector<std::string> args;
        int code;
        std::string pipe;
    } cases[] = {
        {{"info", plt}, 1, plt},
        {{"convert", plt, out}, 1, plt},
        {{"transform", plt, out, "--move", "1,1"}, 1, plt},
        {{"compile", plt, "-o", job + "2"}, 1, plt},
        {{"compile", drawing, "-o", job + "2", "--settings", sys}, 1, sys},
        {{"compile", drawing, "-o", job + "2", "--layers", lyr}, 1, lyr},
        {{"info", drawing, "--layers", lyr}, 1, lyr},
        {{"decode", jobPipe}, 1, jobPipe},
        {{"estimate", jobPipe}, 1, jobPipe},
        {{"preview", jobPipe, "-o", out + ".png"}, 1, jobPipe},
        {{"factory-file", "show", qxs}, 1, qxs},
        {{"device", "--port", sim, "download", jobPipe, "--name", "p"}, 1, jobPipe},
        {{"device", "--port", sim, "set-params", json}, 2, json},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + ' ';
        SCOPED_TRACE(joined);
        // The command runs on its own thread, so a run that blocks while opening a FIFO cannot
        // hang the test.
        auto running = std::async(std::launch::async, [&c] { return runCli(c.args); });
        bool stuck = false;
        // Every three seconds that the run is still going, the run is marked stuck and the FIFO is
        // opened for writing once without blocking. This completes a reader's waiting open, and
        // closing the pipe then gives the reader end-of-file. When no reader is waiting, the open
        // fails and the loop just waits again.
        while (running.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
            stuck = true;
            const int fd = ::open(c.pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        // get() can only return once the loop has seen the future ready.
        const CliRun r = running.get();
        EXPECT_FALSE(stuck) << "waited on the FIFO";
        EXPECT_EQ(r.code, c.code) << r.err;
        // The command may fail either while opening the input or on its own regular-file check.
        // Either message is accepted.
        EXPECT_TRUE(r.err.find("cannot read") != std::string::npos ||
                    r.err.find("not a regular file") != std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    std::filesystem::remove_all(dir);
}
