#pragma once
// The developer console's commands: static functions registered under two words (a space and a name)
// with DORVEK_CONSOLE_COMMAND, run from the console's command line and from scripted sessions.
//
//   void Display();
//   DORVEK_CONSOLE_COMMAND(Display, "profile", "display", ": Display all profile data");
//   void Notif(int delayInSeconds);
//   DORVEK_CONSOLE_COMMAND(Notif, "game", "notif", "", "delayInSeconds");
//
// Both words are stored lower-case (an empty name takes the function's own name) and typed commands
// are compared in lower case. Parameters may be bool, int, float or std::string; the typed words are
// converted by type (bool: "true" in any case; numbers: 0 when not a number). An empty help text is
// generated from the parameter names given after it ("delayInSeconds:int").

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Dorvek {

// The marker of one command, as written at its registration.
struct ConsoleAttribute {
    std::string cmdClass;
    std::string cmdMethod;
    std::string cmdInfo;
    ConsoleAttribute(std::string cls, std::string method = {}, std::string info = {});
};

enum class ConsoleParamType { Bool, Int, Float, String, Other };

// One registered command.
struct ConsoleMethod {
    std::string space;
    std::string name;
    std::string help;
    std::vector<ConsoleParamType> parameters;
    // Our commands are all free functions; the flag keeps the "not static" answer for a registration
    // that binds an object.
    bool isStatic = true;
    std::function<void(const std::vector<std::string>& words)> invoke;
};

// What running one command line did; the script runner fails on anything but Ran and Help.
enum class ConsoleOutcome {
    Ran,
    Help,
    NothingToExecute,
    NotFound,
    NotStatic,
    NotATypeValue,
    Mismatched,
    Threw
};

class ConsoleCommands {
  public:
    static bool Register(ConsoleMethod method);
    static const std::vector<ConsoleMethod>& All();
    // nullptr when no command has these two words (compared in lower case).
    static const ConsoleMethod* Find(const std::string& space, const std::string& name);
    // The console's command line: "help", or two words and the parameters, split on single spaces.
    // Logs what it does in the console's words ("Execute: ...", "Command not found!", ...).
    static ConsoleOutcome Run(const std::string& line);
    // The text "help" logs: every command, one a line.
    static std::string HelpText();
    static std::string Lower(std::string text);

    template <typename... Args>
    static bool Register(const ConsoleAttribute& marker, void (*fn)(Args...), const char* functionName,
                         std::vector<std::string> parameterNames = {});

  private:
    static std::string GeneratedHelp(const std::vector<ConsoleParamType>& types,
                                     const std::vector<std::string>& typeNames,
                                     const std::vector<std::string>& names);
};

}  // namespace Dorvek

namespace Dorvek::console_detail {
template <typename T>
constexpr ConsoleParamType ParamType() {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return ConsoleParamType::Bool;
    else if constexpr (std::is_same_v<U, int>)
        return ConsoleParamType::Int;
    else if constexpr (std::is_same_v<U, float>)
        return ConsoleParamType::Float;
    else if constexpr (std::is_same_v<U, std::string>)
        return ConsoleParamType::String;
    else
        return ConsoleParamType::Other;
}
template <typename T>
std::string TypeName() {
    switch (ParamType<T>()) {
        case ConsoleParamType::Bool:
            return "bool";
        case ConsoleParamType::Int:
            return "int";
        case ConsoleParamType::Float:
            return "float";
        case ConsoleParamType::String:
            return "string";
        case ConsoleParamType::Other:
            break;
    }
    return typeid(std::decay_t<T>).name();
}
int ParseInt(const std::string& word);
float ParseFloat(const std::string& word);
template <typename T>
std::decay_t<T> Convert(const std::string& word) {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return ConsoleCommands::Lower(word) == "true";
    else if constexpr (std::is_same_v<U, int>)
        return ParseInt(word);
    else if constexpr (std::is_same_v<U, float>)
        return ParseFloat(word);
    else if constexpr (std::is_same_v<U, std::string>)
        return word;
    else
        return U{};  // never run: the command line refuses other types first
}
template <typename... Args, std::size_t... I>
void Call(void (*fn)(Args...), const std::vector<std::string>& words, std::index_sequence<I...>) {
    fn(Convert<Args>(words[I])...);
}
}  // namespace Dorvek::console_detail

namespace Dorvek {

template <typename... Args>
bool ConsoleCommands::Register(const ConsoleAttribute& marker, void (*fn)(Args...), const char* functionName,
                               std::vector<std::string> parameterNames) {
    ConsoleMethod m;
    m.space = marker.cmdClass;
    std::string own = functionName;
    if (auto colon = own.rfind(':'); colon != std::string::npos) own = own.substr(colon + 1);
    m.name = marker.cmdMethod.empty() ? Lower(own) : marker.cmdMethod;
    m.parameters = {console_detail::ParamType<Args>()...};
    m.help = marker.cmdInfo.empty()
                 ? GeneratedHelp(m.parameters, {console_detail::TypeName<Args>()...}, parameterNames)
                 : marker.cmdInfo;
    m.invoke = [fn](const std::vector<std::string>& words) {
        console_detail::Call(fn, words, std::index_sequence_for<Args...>{});
    };
    return Register(std::move(m));
}

}  // namespace Dorvek

#define DORVEK_CONSOLE_CONCAT_(a, b) a##b
#define DORVEK_CONSOLE_CONCAT(a, b) DORVEK_CONSOLE_CONCAT_(a, b)
// DORVEK_CONSOLE_COMMAND(function, "space", "name", "help"[, "parameterName", ...])
#define DORVEK_CONSOLE_COMMAND(fn, cls, method, info, ...)                                           \
    static const bool DORVEK_CONSOLE_CONCAT(dorvekConsoleCommand_, __LINE__) =                       \
        ::Dorvek::ConsoleCommands::Register(::Dorvek::ConsoleAttribute(cls, method, info), &fn, #fn, \
                                            std::vector<std::string>{__VA_ARGS__})
