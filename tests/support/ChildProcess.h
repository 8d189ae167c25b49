#pragma once
// Starts a built binary as a child process whose standard error (and, when asked, its standard
// output) goes to a log file; the child dies with the test (SIGKILL on the parent's death), so a
// failed test leaves no daemon behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dorvek::test {

enum class LoggedStreams { Error, OutputAndError };

// `args[0]` is the binary. `env` is set in the child only. Returns the child's pid (-1 on failure).
inline pid_t SpawnLogged(std::vector<std::string> args, const std::filesystem::path& log,
                         const std::vector<std::pair<std::string, std::string>>& env = {},
                         LoggedStreams streams = LoggedStreams::Error) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        if (streams == LoggedStreams::OutputAndError) ::dup2(fd, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The binary `name` of this build: the tests name the build folder, the benchmarks sit beside it.
inline std::string BuiltBinary(const std::string& name) {
#ifdef DORVEK_BINARY_DIR
    return std::string(DORVEK_BINARY_DIR) + "/" + name;
#else
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
#endif
}

}  // namespace dorvek::test
