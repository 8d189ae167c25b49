// dorvek-tool: support and operator commands. `dorvek-tool <command> args...`.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {

// The list is a function-local static, built on the first call. Registrations run during static
// initialisation in no fixed order between files, and a plain global here might not exist yet when
// the first one pushes into it.
std::vector<ToolCommand>& Commands() {
    static std::vector<ToolCommand> commands;
    return commands;
}

int PrintUsage(const ToolCommand& command) {
    std::fprintf(stderr, "usage: dorvek-tool %s %s\n", command.name, command.usage);
    return 2;
}

// Lets a command print its usage by name alone. A name that is not registered still gets a bare
// usage line and the same code 2.
int PrintUsage(const char* name) {
    for (const auto& command : Commands()) {
        if (std::strcmp(command.name, name) == 0) return PrintUsage(command);
    }
    std::fprintf(stderr, "usage: dorvek-tool %s\n", name);
    return 2;
}

namespace {

// Sorts a copy, so the registry itself keeps its order.
int PrintAllUsage(std::FILE* out) {
    std::vector<ToolCommand> sorted = Commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const ToolCommand& a, const ToolCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    std::fprintf(out, "usage: dorvek-tool <command> [arguments...]\ncommands:\n");
    for (const auto& command : sorted) std::fprintf(out, "  %s %s\n", command.name, command.usage);
    return 2;
}

}  // namespace

}  // namespace dorvek::tool

int main(int argc, char** argv) {
    using namespace dorvek::tool;
    // Output is meant for scripts and support staff: keep the engine's log off standard output's
    // neighbour unless asked for, so a piped result stays clean.
    engine::Log::SetConsoleOutput(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Recognised only as the first argument; after the command name it is passed on to the
    // command.
    if (!args.empty() && args[0] == "--verbose") {
        engine::Log::SetConsoleOutput(true);
        args.erase(args.begin());
    }
    // Help that was asked for goes to standard output with exit 0. A missing command, also after a
    // lone --verbose, prints the same list to standard error with exit 2.
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        PrintAllUsage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    for (const auto& command : Commands()) {
        if (args[0] == command.name) {
            std::vector<std::string> rest(args.begin() + 1, args.end());
            // An exception that escapes a command becomes a one-line message and exit 1 instead of
            // ending the process through std::terminate.
            try {
                return command.run(rest);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "dorvek-tool %s: %s\n", command.name, e.what());
                return 1;
            } catch (...) {
                std::fprintf(stderr, "dorvek-tool %s: unexpected failure\n", command.name);
                return 1;
            }
        }
    }
    std::fprintf(stderr, "dorvek-tool: unknown command \"%s\"\n", args[0].c_str());
    PrintAllUsage(stderr);
    return 2;
}
