#pragma once
// Command-line options of the game executable.

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    // Headless: frames of 1/60 s to run before exiting (0: run until quit).
    long long frames = 0;
    // Save a PNG of the window once `quitAfterSeconds` have passed, then exit.
    std::string screenshot;
    std::optional<double> quitAfterSeconds;
    bool driveTest = false;
    // Print the scene tree (nodes, active flags, components) when the run ends.
    bool dumpTree = false;
    // A scripted session: commands run one after another once start-up has finished.
    std::string exec;
    std::string execFile;
    int width = 1280;
    int height = 720;
    // Open an OpenGL ES 3.0 context instead of desktop GL (also the "graphics_gles" setting).
    bool gles = false;
    bool help = false;
    std::string error;  // non-empty when the command line is wrong
};

Options ParseOptions(const std::vector<std::string>& args);
const char* Usage();

}  // namespace app
