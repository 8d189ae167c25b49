// dorvek: the desktop game. Runs the load phases, loads the first scene and drives the frame loop,
// in a window or headless on a stepped clock.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Startup.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Options options = app::ParseOptions(args);
    if (options.help) {
        std::fputs(app::Usage(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "dorvek: %s\n%s", options.error.c_str(), app::Usage());
        return 2;
    }
    return app::Run(options);
}
