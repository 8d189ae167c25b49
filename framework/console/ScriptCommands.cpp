/*
 * Keeps the table of script commands and parses the arguments their handlers ask for.
 * DORVEK_SCRIPT_COMMAND fills the table during static initialisation; the runner then finds a
 * command by its first word, checks the argument count and hands the handler a ScriptCall, which
 * carries arguments in and failure or stop flags out. Names are lowered on registration and on
 * lookup, so case does not matter.
 */
#include "framework/console/ScriptCommands.h"

#include <charconv>
#include <cmath>

#include "engine/core/Log.h"
#include "framework/console/ConsoleCommands.h"

namespace Dorvek {
namespace {
// Built on first use, because registrations run from static initialisers in several source files,
// whose order is not fixed.
std::vector<ScriptCommand>& Commands() {
    static std::vector<ScriptCommand> commands;
    return commands;
}
}  // namespace

ScriptCall::ScriptCall(std::string command, std::vector<std::string> args)
    : command_(std::move(command)), args_(std::move(args)) {}

const std::string& ScriptCall::Arg(std::size_t i) const {
    static const std::string empty;
    return i < args_.size() ? args_[i] : empty;
}

namespace {
// The i-th argument as a number of type T: the fallback when absent, nullopt (and the call failed)
// when it is no such number.
template <typename T>
std::optional<T> Parse(ScriptCall& call, std::size_t i, std::optional<T> fallback, const char* what) {
    if (i >= call.Count()) {
        if (!fallback) call.Fail("argument " + std::to_string(i + 1) + " is missing");
        return fallback;
    }
    const std::string& text = call.Arg(i);
    T value{};
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "12abc" fails, and so does "2.5" as an int. A value too
    // large for the type sets ec, and isfinite refuses "inf" and "nan", which from_chars accepts
    // for a double.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(static_cast<double>(value))) {
        call.Fail("\"" + text + "\" is not " + what);
        return std::nullopt;
    }
    return value;
}
}  // namespace

std::optional<double> ScriptCall::Number(std::size_t i, std::optional<double> fallback) {
    return Parse<double>(*this, i, fallback, "a number");
}

std::optional<int> ScriptCall::Int(std::size_t i, std::optional<int> fallback) {
    return Parse<int>(*this, i, fallback, "a whole number");
}

void ScriptCall::Fail(std::string message) {
    if (failed_) return;  // the first reason is the one that matters
    failed_ = true;
    failure_ = std::move(message);
}

bool ScriptCommands::Register(ScriptCommand command) {
    command.name = ConsoleCommands::Lower(command.name);
    if (Find(command.name)) {
        engine::Log::Warning("[Script] The command \"" + command.name +
                             "\" is registered twice; the first one stays");
        return false;
    }
    // Growing the vector can move its elements, so a pointer from Find holds only until the next
    // registration.
    Commands().push_back(std::move(command));
    return true;
}

const ScriptCommand* ScriptCommands::Find(const std::string& name) {
    const std::string lower = ConsoleCommands::Lower(name);
    for (const auto& c : Commands())
        if (c.name == lower) return &c;
    return nullptr;
}

const std::vector<ScriptCommand>& ScriptCommands::All() {
    return Commands();
}

std::string ScriptCommands::HelpText() {
    std::string text = "Script commands:\n";
    for (const auto& c : Commands())
        text += c.name + (c.usage.empty() ? "" : " " + c.usage) + " : " + c.help + "\n";
    return text;
}

}  // namespace Dorvek
