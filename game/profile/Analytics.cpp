/*
 * Builds "earned" and "spent" events and passes them to the subscribed sinks. Earned and Spent
 * both go through Raise, which invokes the one shared event that OnEvent returns.
 */
#include "game/profile/Analytics.h"

#include "engine/core/Log.h"

namespace game {
namespace {
void LogSink(const AnalyticsEvent& e) {
    engine::Log::Debug("[Analytics] " + e.name + " " + e.currency + " " + std::to_string(e.value) +
                       " place=" + e.place + " item=" + e.item);
}

engine::Event<const AnalyticsEvent&>& MakeEvent() {
    static engine::Event<const AnalyticsEvent&> event;
    event.Add(LogSink);
    return event;
}
}  // namespace

engine::Event<const AnalyticsEvent&>& Analytics::OnEvent() {
    // The static reference runs MakeEvent a single time, on the first call. Calling MakeEvent on
    // each use would add LogSink again each time and log one event several times over.
    static engine::Event<const AnalyticsEvent&>& event = MakeEvent();
    return event;
}

void Analytics::Raise(const AnalyticsEvent& event) {
    OnEvent().Invoke(event, "[Analytics]");
}

void Analytics::Earned(std::string_view currency, int value, std::string_view place, std::string_view item) {
    Raise(AnalyticsEvent{"earned", std::string(currency), value, std::string(place), std::string(item)});
}

void Analytics::Spent(std::string_view currency, int value, std::string_view place, std::string_view item) {
    Raise(AnalyticsEvent{"spent", std::string(currency), value, std::string(place), std::string(item)});
}

void Analytics::ResetForTests() {
    OnEvent().Clear();
    OnEvent().Add(LogSink);
}

}  // namespace game
