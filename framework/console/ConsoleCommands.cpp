/*
 * Holds the table of console commands and runs typed lines against it. Entries arrive through
 * Register, from the static initialisers the macro declares, and keep their registration order.
 * Run splits a line at spaces, looks up the first two words with Find and hands the rest to the
 * entry's invoke, which converts them and calls the function. Each refusal on the way is logged
 * and returns its own ConsoleOutcome.
 */
#include "framework/console/ConsoleCommands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>

#include "engine/core/Log.h"

namespace Dorvek {
namespace {
// Built on first use, since registrations run in static initialisers of other source files, whose
// order is not fixed; a plain global could still be unconstructed then.
std::vector<ConsoleMethod>& Methods() {
    static std::vector<ConsoleMethod> methods;
    return methods;
}

// Empty pieces are kept: "a  b" gives "a", "", "b", so a doubled space counts as an extra word. An
// empty line gives one empty piece.
std::vector<std::string> SplitOnSpaces(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t space = line.find(' ', start);
        parts.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return parts;
}
}  // namespace

ConsoleAttribute::ConsoleAttribute(std::string cls, std::string method, std::string info)
    : cmdClass(ConsoleCommands::Lower(std::move(cls))),
      cmdMethod(ConsoleCommands::Lower(std::move(method))),
      cmdInfo(std::move(info)) {}

}  // namespace Dorvek

namespace Dorvek::console_detail {
// The whole word must parse: "-7" gives -7, but "12x", "+5", an empty word and a value too big for
// int give 0.
int ParseInt(const std::string& word) {
    int value = 0;
    const char* end = word.data() + word.size();
    auto r = std::from_chars(word.data(), end, value);
    return r.ec == std::errc() && r.ptr == end ? value : 0;
}
float ParseFloat(const std::string& word) {
    float value = 0.0f;
    const char* end = word.data() + word.size();
    auto r = std::from_chars(word.data(), end, value);
    return r.ec == std::errc() && r.ptr == end ? value : 0.0f;
}
}  // namespace Dorvek::console_detail

namespace Dorvek {

std::string ConsoleCommands::Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool ConsoleCommands::Register(ConsoleMethod method) {
    if (Find(method.space, method.name)) {
        engine::Log::Warning("[Console] The command \"" + method.space + " " + method.name +
                             "\" is registered twice; the first one stays");
        return false;
    }
    // Stored as given, so space and name must already be lower case or Find cannot match them.
    // Growing the table may also invalidate pointers Find returned earlier.
    Methods().push_back(std::move(method));
    return true;
}

const std::vector<ConsoleMethod>& ConsoleCommands::All() {
    return Methods();
}

const ConsoleMethod* ConsoleCommands::Find(const std::string& space, const std::string& name) {
    const std::string s = Lower(space), n = Lower(name);
    for (const auto& m : Methods())
        if (m.space == s && m.name == n) return &m;
    return nullptr;
}

// Types int and float with the single name "delay" give "delay:int arg1:float". typeNames needs an
// entry for each type.
std::string ConsoleCommands::GeneratedHelp(const std::vector<ConsoleParamType>& types,
                                           const std::vector<std::string>& typeNames,
                                           const std::vector<std::string>& names) {
    std::string help;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i > 0) help += ' ';
        help += (i < names.size() ? names[i] : "arg" + std::to_string(i)) + ":" + typeNames[i];
    }
    return help;
}

std::string ConsoleCommands::HelpText() {
    if (Methods().empty()) return "No command founded!";
    std::string text = "List of commands:\n";
    for (const auto& m : Methods()) text += m.space + " " + m.name + " " + m.help + "\n";
    return text;
}

ConsoleOutcome ConsoleCommands::Run(const std::string& line) {
    if (Lower(line) == "help") {
        engine::Log::Info(HelpText());
        return ConsoleOutcome::Help;
    }
    engine::Log::Info("Execute: " + line);
    std::vector<std::string> parts = SplitOnSpaces(line);
    if (parts.size() < 2) {
        engine::Log::Info("Nothing to execute!");
        return ConsoleOutcome::NothingToExecute;
    }
    const ConsoleMethod* m = Find(parts[0], parts[1]);
    if (!m) {
        engine::Log::Info("Command not found!");
        return ConsoleOutcome::NotFound;
    }
    if (!m->isStatic) {
        engine::Log::Info("Function is not static!");
        return ConsoleOutcome::NotStatic;
    }
    std::vector<std::string> words(parts.begin() + 2, parts.end());
    // A command without parameters skips these checks, so surplus words do not stop it.
    if (!m->parameters.empty()) {
        // The invoke built by the template Register indexes words by parameter position, so the
        // counts must agree before it runs.
        if (words.size() != m->parameters.size()) {
            engine::Log::Info("Mismatched parameters!\n" + m->space + " " + m->name + " " + m->help);
            return ConsoleOutcome::Mismatched;
        }
        if (std::find(m->parameters.begin(), m->parameters.end(), ConsoleParamType::Other) !=
            m->parameters.end()) {
            engine::Log::Info("Not a type value!");
            return ConsoleOutcome::NotATypeValue;
        }
    }
    try {
        m->invoke(words);
    } catch (...) {
        engine::Log::CurrentException("[Console] " + m->space + " " + m->name);
        return ConsoleOutcome::Threw;
    }
    return ConsoleOutcome::Ran;
}

}  // namespace Dorvek
