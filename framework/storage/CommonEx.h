#pragma once
// Text, byte and event helpers shared by the whole framework and game. Texts are UTF-8; "null" of the
// original interfaces is an empty text or an empty optional here. "Characters" are counted as UTF-16
// code units, the unit the stored and sent texts were always measured in.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace Dorvek {

class CommonEx {
  public:
    static bool HasContent(std::string_view s) { return !s.empty(); }
    static bool HasContent(std::string_view s, int minLength);
    static bool IsNullOrEmpty(std::string_view s) { return s.empty(); }
    template <typename Container>
    static bool IsNullOrEmpty(const Container* c) {
        return c == nullptr || std::empty(*c);
    }
    template <typename Container>
    static bool IsNullOrEmpty(const Container& c) requires requires {
        std::empty(c);
    }
    { return std::empty(c); }

    // UTF-8 bytes of s.
    static std::vector<std::uint8_t> GetBytes(std::string_view s);
    // s without a leading byte-order mark (U+FEFF as UTF-8: EF BB BF).
    static std::string GetWithoutBOM(std::string_view s);
    // Percent-escapes everything but ASCII letters, digits and "-_.~" (upper-case hex, UTF-8 bytes);
    // a space comes out as "%20", never "+".
    static std::string EscapeURL(std::string_view s);
    // s in lower case equals "true".
    static bool ToBoolean(std::string_view s);
    // s (surrounding white space allowed, optional sign) as a number, or `defaultValue` when s is empty,
    // not a number, or out of range.
    static int ToInt(std::string_view s, int defaultValue);
    static float ToFloat(std::string_view s, float defaultValue);
    // MD5 of the ASCII bytes of s followed by salt, 32 upper-case hex digits.
    static std::string ComputeMD5(std::string_view s, std::string_view salt);
    // False for an empty s; otherwise every character is a letter, a decimal digit or a non-control
    // space (Unicode categories, any script), so symbols, punctuation, controls and marks refuse it.
    static bool IsLetterOrDigit(std::string_view s);
    // Every double quote replaced by a single quote.
    static std::string CleanFromCode(std::string_view s);

    template <typename T>
    static bool Between(const T& x, const T& x1, const T& x2) {
        return x1 <= x && x <= x2;
    }

    // A uniformly chosen element (from the shared seeded generator), or `defaultValue` for an empty list.
    template <typename T>
    static T RandomOne(const std::vector<T>& list, T defaultValue) {
        if (list.empty()) return defaultValue;
        return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
    }
    template <typename T>
    static T RandomOne(const std::vector<T>* list, T defaultValue) {
        return list == nullptr ? defaultValue : RandomOne(*list, std::move(defaultValue));
    }

    // Calls the action if it is set; an exception is logged and goes no further.
    template <typename... Args, typename... CallArgs>
    static void SafeInvoke(const std::function<void(Args...)>& action, CallArgs&&... args) {
        if (!action) return;
        try {
            action(std::forward<CallArgs>(args)...);
        } catch (...) {
            engine::Log::CurrentException("[CommonEx] SafeInvoke subscriber failed");
        }
    }
    // Calls each subscriber separately; one that throws is logged and the rest still run.
    template <typename... Args, typename... CallArgs>
    static void SafeInvoke(const std::vector<std::function<void(Args...)>>& actions, CallArgs&&... args) {
        for (const auto& action : actions) SafeInvoke(action, args...);
    }
    template <typename... Args, typename... CallArgs>
    static void SafeInvoke(const engine::Event<Args...>& event, CallArgs&&... args) {
        event.Invoke(std::forward<CallArgs>(args)..., "[CommonEx] SafeInvoke");
    }

    template <typename T, typename U>
    static bool IsTypeOf(const U* obj) {
        return dynamic_cast<const T*>(obj) != nullptr;
    }
    template <typename T, typename U>
    static bool IsTypeOf(const std::shared_ptr<U>& obj) {
        return std::dynamic_pointer_cast<T>(obj) != nullptr;
    }
    // The object as a T, or nullptr when it is not one.
    template <typename T, typename U>
    static T* As(U* obj) {
        return dynamic_cast<T*>(obj);
    }
    template <typename T, typename U>
    static std::shared_ptr<T> As(const std::shared_ptr<U>& obj) {
        return std::dynamic_pointer_cast<T>(obj);
    }
};

}  // namespace Dorvek
