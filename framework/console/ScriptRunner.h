#pragma once
// ScriptRunner: runs a scripted session, one command after another, once start-up has finished.
// A script is commands separated by ";" or line breaks; in files "#" starts a comment line. A line
// that fails (a script command's Fail, a console command that is not found or refused, an unknown
// word) is logged with its line number and stops the run with exit code 3; "quit N" ends it with N.
// When the script ends without quitting, a windowed game goes on; a headless one quits with 0.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Task.h"

namespace Dorvek {

class ScriptRunner {
  public:
    static constexpr int kFailureExitCode = 3;

    struct Line {
        int number = 0;
        std::string text;
    };
    struct Options {
        bool waitForStartup = true;
        // Start-up that has not finished by then (no servers reachable) lets the script run anyway.
        double startupTimeoutSeconds = 60.0;
        bool quitWhenDone = false;
    };

    // "--exec" text: parts split on ";" and line breaks, numbered from 1.
    static std::vector<Line> Parse(const std::string& script);
    // "--exec-file" text: one command a line (";" also splits), "#" comment lines, file line numbers.
    static std::vector<Line> ParseFile(const std::string& text);
    // Splits a command into words; double quotes keep spaces ("tap \"Main Menu/Play\"").
    static std::vector<std::string> Words(const std::string& line);

    // Starts the run as a free task.
    static void Start(std::vector<Line> lines, Options options);
    static engine::Task<> Run(std::vector<Line> lines, Options options);
    // Runs one line; its failure text, or nothing when it worked. `stop` is set by quit.
    static engine::Task<> RunLine(const Line& line, std::optional<std::string>& failure, bool& stop);

    static bool Running();
    static bool Finished();
    // 0 until a quit or a failure sets it.
    static int ExitCode();
    static void SetExitCode(int code);
    static void ResetForTests();
};

}  // namespace Dorvek
