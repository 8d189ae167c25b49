#pragma once
// Runs the built dorvek-tool (or any command line) as a person at a shell would, and keeps what it
// printed.

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace dorvek::test {

struct ToolRun {
    int exitCode = -1;
    std::string out;  // standard output only
};

inline std::string ShellQuote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line and keeps its standard output and exit code.
inline ToolRun RunShell(const std::string& command) {
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof(buf), pipe)) > 0) run.out.append(buf, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// `args` are passed one by one, quoted; standard error goes to `errFile`.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& errFile = "/dev/null") {
    std::string command = ShellQuote(std::string(DORVEK_BINARY_DIR) + "/dorvek-tool");
    for (const auto& a : args) command += " " + ShellQuote(a);
    return RunShell(command + " 2>" + ShellQuote(errFile));
}

}  // namespace dorvek::test
