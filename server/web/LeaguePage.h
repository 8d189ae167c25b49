#pragma once
// The public league page: a small Persian, right-to-left HTML page with each league's standings in
// the running week and the time left, readable on a phone. Plain HTML and inline style, no script
// (the reply forbids scripts), every nickname escaped; it reloads itself every minute.

#include <string>
#include <vector>

#include "server/web/WebService.h"

namespace dorvek::web {

std::string RenderLeaguePage(const std::vector<LeagueStandings>& leagues);

// "12" as Persian digits ("۱۲").
std::string PersianDigits(const std::string& text);
// The time left in the game's form: "{0} روز" and hh:mm:ss, in Persian digits.
std::string TimeLeftText(std::int64_t seconds);
// Text for HTML element content and attribute values.
std::string EscapeHtml(const std::string& text);

}  // namespace dorvek::web
