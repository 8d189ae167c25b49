#pragma once
// The support tool's command registry. Each command lives in its own .cpp file and registers itself
// at static-initialisation time with DORVEK_TOOL_COMMAND, so adding a command never touches main.cpp.
// The command files are compiled straight into the executable, so the registrations are never dropped
// by the linker.

#include <string>
#include <vector>

namespace dorvek::tool {

struct ToolCommand {
    const char* name;
    const char* usage;  // one line: the arguments after the command name
    // Receives the arguments after the command name; returns the process exit code.
    int (*run)(const std::vector<std::string>& args);
};

// Commands in registration order (static-init order across files is unspecified, so listings sort).
std::vector<ToolCommand>& Commands();

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(const ToolCommand& command) { Commands().push_back(command); }
};

// Prints "usage: dorvek-tool <name> <usage>" to standard error; returns 2 (the usage-error exit code).
int PrintUsage(const ToolCommand& command);
int PrintUsage(const char* name);

}  // namespace dorvek::tool

#define DORVEK_TOOL_CONCAT_INNER(a, b) a##b
#define DORVEK_TOOL_CONCAT(a, b) DORVEK_TOOL_CONCAT_INNER(a, b)
// Registers `fn` as `dorvek-tool <name> ...`. Use once per command at namespace scope in a .cpp file.
#define DORVEK_TOOL_COMMAND(name, usage, fn)                                 \
    static const ::dorvek::tool::ToolCommandRegistration DORVEK_TOOL_CONCAT( \
        dorvekToolCommand_, __LINE__)(::dorvek::tool::ToolCommand{name, usage, fn})
