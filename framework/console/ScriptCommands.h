#pragma once
// Commands of scripted sessions (`dorvek --exec "wait 1; tap Play; quit 0"`): one word, then its
// arguments (double quotes keep spaces together). Each is a routine that may take frames (waiting,
// pressing a finger, waiting for a screen); it reports failure with ScriptCall::Fail and the run
// stops there with exit code 3. A feature adds its own next to its code:
//
//   engine::Task<> SelectCar(Dorvek::ScriptCall& call) {
//       auto id = call.Int(0);
//       if (!id) co_return;                        // Int() has already failed the call
//       if (!Garage::Select(*id)) co_return call.Fail("no car " + call.Arg(0));
//       co_await engine::WaitRealtime(0.5);
//   }
//   DORVEK_SCRIPT_COMMAND(SelectCar, "select-car", "CAR_ID", 1, 1, "selects a car in the garage");
//
// Lines that name no script command run as developer-console commands ("profile display").

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Task.h"

namespace Dorvek {

class ScriptCall {
  public:
    ScriptCall(std::string command, std::vector<std::string> args);

    const std::string& Command() const { return command_; }
    const std::vector<std::string>& Args() const { return args_; }
    std::size_t Count() const { return args_.size(); }
    // The i-th argument, or "" past the end.
    const std::string& Arg(std::size_t i) const;
    // Numeric arguments: the default when absent; nullopt (after failing the call) when not a number.
    std::optional<double> Number(std::size_t i, std::optional<double> fallback = std::nullopt);
    std::optional<int> Int(std::size_t i, std::optional<int> fallback = std::nullopt);

    void Fail(std::string message);
    bool Failed() const { return failed_; }
    const std::string& Failure() const { return failure_; }
    // Ends the script after this command (quit does).
    void Stop() { stop_ = true; }
    bool Stopped() const { return stop_; }

  private:
    std::string command_;
    std::vector<std::string> args_;
    bool failed_ = false;
    bool stop_ = false;
    std::string failure_;
};

struct ScriptCommand {
    using Handler = engine::Task<> (*)(ScriptCall&);
    std::string name;
    std::string usage;  // the arguments, as help shows them
    std::size_t minArgs = 0;
    std::size_t maxArgs = 0;
    std::string help;
    Handler run = nullptr;
};

class ScriptCommands {
  public:
    static bool Register(ScriptCommand command);
    static const ScriptCommand* Find(const std::string& name);
    static const std::vector<ScriptCommand>& All();
    static std::string HelpText();
};

}  // namespace Dorvek

#define DORVEK_SCRIPT_CONCAT_(a, b) a##b
#define DORVEK_SCRIPT_CONCAT(a, b) DORVEK_SCRIPT_CONCAT_(a, b)
// DORVEK_SCRIPT_COMMAND(handler, "name", "ARGS", minArgs, maxArgs, "help")
#define DORVEK_SCRIPT_COMMAND(handler, name, usage, minArgs, maxArgs, help)  \
    static const bool DORVEK_SCRIPT_CONCAT(dorvekScriptCommand_, __LINE__) = \
        ::Dorvek::ScriptCommands::Register(                                  \
            ::Dorvek::ScriptCommand{name, usage, minArgs, maxArgs, help, &handler})
