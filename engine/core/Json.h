#pragma once
// JSON for plain records: nlohmann's ordered JSON, so keys come out in declaration order.
// DORVEK_RECORD(Type, field...) declares a record's field list once: writing emits every field in that
// order, reading keeps the default of any key that is missing (the stored and sent formats rely on it).
// Use it at namespace scope, in the record's own namespace.

#include <nlohmann/json.hpp>

namespace engine {
using Json = nlohmann::ordered_json;
}

#define DORVEK_RECORD(Type, ...)                                                                             \
    template <typename BasicJsonType,                                                                        \
              nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
    void to_json(BasicJsonType& nlohmann_json_j, const Type& nlohmann_json_t) {                              \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                             \
    }                                                                                                        \
    template <typename BasicJsonType,                                                                        \
              nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
    void from_json(const BasicJsonType& nlohmann_json_j, Type& nlohmann_json_t) {                            \
        const Type nlohmann_json_default_obj{};                                                              \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))              \
    }
