#pragma once
// Where the economy's analytics events go. Every change of a currency raises one "earned" or "spent"
// event with the currency name ("gold", "money" or "key"), the amount and the place and item texts.
// Sinks subscribe to OnEvent; the built-in local sink writes each event to the log at debug level, so
// a build without an analytics service still leaves a trace.

#include <string>

#include "engine/core/Event.h"

namespace game {

struct AnalyticsEvent {
    std::string name;      // "earned" or "spent"
    std::string currency;  // "gold", "money", "key"
    int value = 0;
    std::string place;
    std::string item;

    bool operator==(const AnalyticsEvent&) const = default;
};

class Analytics {
  public:
    static engine::Event<const AnalyticsEvent&>& OnEvent();

    static void Earned(std::string_view currency, int value, std::string_view place, std::string_view item);
    static void Spent(std::string_view currency, int value, std::string_view place, std::string_view item);
    static void Raise(const AnalyticsEvent& event);

    // Drops every sink and reinstalls the local log sink.
    static void ResetForTests();
};

}  // namespace game
