/*
 * Splits a script into numbered lines and runs them one after another as a task. Each line goes
 * first to the script commands and, if its first word names none, to the developer console. Run
 * optionally waits for start-up, then awaits RunLine for each line and stops at the first failure
 * or at a command that asked to stop. Progress and the exit code live in one shared state, which
 * the quit command also writes to, so only one run should be active at a time.
 */
#include "framework/console/ScriptRunner.h"

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/Loader.h"
#include "framework/Loading.h"
#include "framework/console/ConsoleCommands.h"
#include "framework/console/ScriptCommands.h"

namespace Dorvek {
namespace {
struct RunState {
    bool running = false;
    bool finished = false;
    int exitCode = 0;
};
RunState& R() {
    static RunState r;
    return r;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A negative number asks for counting by command; otherwise each part carries the given line
// number. Blank parts are dropped and not counted, so "wait 1; ; tap Play" gives commands 1 and 2.
void AddParts(std::vector<ScriptRunner::Line>& out, const std::string& text, int number) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t semi = text.find(';', start);
        std::string part =
            Trim(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (!part.empty()) out.push_back({number < 0 ? static_cast<int>(out.size()) + 1 : number, part});
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
}

// What the console answered, as a script failure.
std::optional<std::string> ConsoleFailure(ConsoleOutcome outcome, const std::string& line) {
    switch (outcome) {
        case ConsoleOutcome::Ran:
        case ConsoleOutcome::Help:
            return std::nullopt;
        case ConsoleOutcome::NothingToExecute:
        case ConsoleOutcome::NotFound: {
            // Names the first word as the unknown command, and adds the first two words when there
            // are that many, because the line was also tried as a console command.
            auto words = ScriptRunner::Words(line);
            return "unknown command \"" + (words.empty() ? line : words[0]) + "\"" +
                   (words.size() >= 2 ? " (nor a console command \"" + words[0] + " " + words[1] + "\")"
                                      : "");
        }
        case ConsoleOutcome::NotStatic:
            return "the console command cannot be run";
        case ConsoleOutcome::NotATypeValue:
            return "the console command takes a parameter type it cannot convert";
        case ConsoleOutcome::Mismatched:
            return "wrong number of parameters for the console command";
        case ConsoleOutcome::Threw:
            return "the console command threw (see the log)";
    }
    return std::nullopt;
}
}  // namespace

std::vector<ScriptRunner::Line> ScriptRunner::Parse(const std::string& script) {
    std::vector<Line> lines;
    std::string text = script;
    // Line breaks become separators before the split, so numbers count commands through the whole
    // text, unlike in ParseFile.
    for (char& c : text)
        if (c == '\n') c = ';';
    AddParts(lines, text, -1);
    return lines;
}

std::vector<ScriptRunner::Line> ScriptRunner::ParseFile(const std::string& text) {
    std::vector<Line> lines;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        ++number;
        // A line whose first visible character is '#' is skipped whole, including what follows a
        // ';' in it. It has already been counted, so the numbers in messages still match the file.
        if (Trim(line).rfind('#', 0) != 0) AddParts(lines, line, number);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::vector<std::string> ScriptRunner::Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from the word's length so that "" yields an empty argument instead of
    // vanishing. Quotes only switch the splitting off and on: a"b c"d is the one word ab cd, and
    // an unclosed quote runs to the end of the line.
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// failure and stop are references used after suspension, so the caller must keep both alive until
// the task is done; Run does so by awaiting it inside its loop. A line without words leaves no
// failure and does not touch stop.
engine::Task<> ScriptRunner::RunLine(const Line& line, std::optional<std::string>& failure, bool& stop) {
    failure.reset();
    std::vector<std::string> words = Words(line.text);
    if (words.empty()) co_return;
    if (const ScriptCommand* command = ScriptCommands::Find(words[0])) {
        std::vector<std::string> args(words.begin() + 1, words.end());
        // The counts leave out the command's own name. A wrong count fails here with the usage
        // text, before the handler runs.
        if (args.size() < command->minArgs || args.size() > command->maxArgs) {
            failure = "usage: " + command->name + (command->usage.empty() ? "" : " " + command->usage);
            co_return;
        }
        ScriptCall call(command->name, std::move(args));
        // An exception becomes an ordinary failure, so Run still logs it, sets the exit code and
        // finishes. If the handler had already called Fail, that first reason is kept.
        try {
            co_await command->run(call);
        } catch (const std::exception& e) {
            call.Fail(std::string("it threw: ") + e.what());
        } catch (...) {
            call.Fail("it threw");
        }
        if (call.Failed()) failure = call.Failure();
        stop = call.Stopped();
        co_return;
    }
    // The console gets the raw text and does its own splitting, not the words made here.
    failure = ConsoleFailure(ConsoleCommands::Run(line.text), line.text);
}

// Both parameters are taken by value because the coroutine goes on after Start has returned and
// must own what it reads. The exit code is not cleared here, so it carries over from whatever was
// set before.
engine::Task<> ScriptRunner::Run(std::vector<Line> lines, Options options) {
    RunState& r = R();
    r.running = true;
    r.finished = false;
    if (options.waitForStartup) {
        // Finished means the actions have run and the loading screen has gone, so the first command
        // sees the menu a player would.
        auto started = [] { return Loader::Completed() && Loading::Instance() == nullptr; };
        // Start-up that never completes only delays the script: past the deadline it logs a
        // warning and runs anyway.
        const double deadline = engine::Time::RealtimeSinceStartup() + options.startupTimeoutSeconds;
        co_await engine::WaitUntil(
            [&] { return started() || engine::Time::RealtimeSinceStartup() >= deadline; });
        if (!started())
            engine::Log::Warning("[Script] Start-up has not finished after " +
                                 std::to_string(static_cast<int>(options.startupTimeoutSeconds)) +
                                 " s; running the script anyway");
        co_await engine::NextFrame();  // the screens opened last have been laid out
    }
    engine::Log::Info("[Script] Running " + std::to_string(lines.size()) + " command(s)");
    // Starts as the caller's choice; a failure or a stop request turns it on, so those end the
    // application even when quitWhenDone is off.
    bool quit = options.quitWhenDone;
    for (const Line& line : lines) {
        engine::Log::Info("[Script] " + std::to_string(line.number) + ": " + line.text);
        std::optional<std::string> failure;
        bool stop = false;
        co_await RunLine(line, failure, stop);
        if (failure) {
            engine::Log::Error("[Script] Line " + std::to_string(line.number) + " failed: " + line.text +
                               ": " + *failure);
            // Replaces a code set earlier, so a failed script is reported as failed.
            r.exitCode = kFailureExitCode;
            quit = true;
            break;
        }
        if (stop) {
            quit = true;
            break;
        }
    }
    // The state is settled before Quit is called, so code that looks during shutdown already sees
    // the run as finished.
    r.running = false;
    r.finished = true;
    if (quit) engine::Device::Quit();
}

void ScriptRunner::Start(std::vector<Line> lines, Options options) {
    engine::Tasks::Run(Run(std::move(lines), options), "script");
}

bool ScriptRunner::Running() {
    return R().running;
}
bool ScriptRunner::Finished() {
    return R().finished;
}
int ScriptRunner::ExitCode() {
    return R().exitCode;
}
void ScriptRunner::SetExitCode(int code) {
    R().exitCode = code;
}
void ScriptRunner::ResetForTests() {
    // Clears the exit code too, which starting another run does not.
    R() = RunState{};
}

}  // namespace Dorvek
