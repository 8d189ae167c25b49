/*
 * Builds the league page as one HTML string, with no state kept between calls. RenderLeaguePage()
 * walks the leagues in the order given and writes a section for each, with the time left and
 * either a table or a note that there are no scores. Names pass through EscapeHtml() before they
 * enter the markup, and numbers meant for the reader pass through PersianDigits(), while those in
 * data attributes keep their plain digits.
 */
#include "server/web/LeaguePage.h"

#include <algorithm>
#include <cstdio>

namespace dorvek::web {

namespace {

// The game's own texts (assets/LocalKit/Persian.json: leagues_title, leagues_weekly_name,
// leagues_time_left, leagues_rank, leagues_score, leagues_time_format_day, leagues_no_rank). The
// server does not read the game's assets, so they are kept here.
constexpr const char* kTitle = "لیگ‌ها";
constexpr const char* kWeeklyName = "لیگ هفتگی";
constexpr const char* kTimeLeft = "زمان باقی‌مانده";
constexpr const char* kRank = "رتبه";
constexpr const char* kScore = "امتیاز";
constexpr const char* kDay = "روز";
constexpr const char* kPlayer = "نام";
constexpr const char* kEmpty = "هنوز امتیازی در این هفته ثبت نشده است";
// Stands in for an empty nickname, so the name cell is never blank.
constexpr const char* kUnnamed = "بازیکن";

// The game's one league, "total", is the weekly league on its screens; others go by their name.
std::string LeagueTitle(const std::string& name) {
    return name == "total" ? kWeeklyName : name;
}

// The class names here have to match those RenderLeaguePage() writes. Text is aligned right for
// the right-to-left page, except the scores, which stand at the left edge of the table.
constexpr const char* kStyle =
    "*{box-sizing:border-box}"
    "body{margin:0;font-family:'Noto Sans Arabic','Vazirmatn',Tahoma,sans-serif;background:#13202e;"
    "color:#f2f4f7;line-height:1.5}"
    "header{padding:16px;text-align:center;background:#1d3147}"
    "h1{margin:0;font-size:1.6em}"
    "main{max-width:640px;margin:0 auto;padding:12px}"
    "section{background:#1b2a3b;border-radius:12px;margin:12px 0;padding:12px}"
    "h2{margin:0 0 4px;font-size:1.25em;color:#ffd166}"
    ".left{margin:0 0 10px;color:#b8c4d0}"
    "table{width:100%;border-collapse:collapse}"
    "th,td{padding:8px 6px;text-align:right;border-bottom:1px solid #2c3e52}"
    "th{color:#b8c4d0;font-weight:normal}"
    "td.rank,th.rank{width:3.5em;text-align:center}"
    "td.score,th.score{width:5em;text-align:left}"
    "td.name{overflow-wrap:anywhere}"
    "tr.top td{color:#ffd166;font-weight:bold}"
    ".empty{color:#b8c4d0;text-align:center;padding:12px 0}";

}  // namespace

// Works byte by byte on UTF-8: the bytes of a multi-byte character are all outside the ASCII
// range, so none is mistaken for a digit. Other characters stay, and "-12" keeps its minus sign.
std::string PersianDigits(const std::string& text) {
    static const char* const digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            out += digits[c - '0'];
        else
            out.push_back(c);
    }
    return out;
}

std::string TimeLeftText(std::int64_t seconds) {
    // A page rendered after the period's end shows 00:00:00 instead of a negative time.
    seconds = std::max<std::int64_t>(0, seconds);
    const std::int64_t days = seconds / 86400;
    char clock[32];
    // Each part is cut out of the remainder of the larger unit. For 93784 seconds, days is 1 and
    // 7384 seconds remain, which gives 02:03:04.
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(seconds % 86400 / 3600),
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    // Under a day, the day part is left out and only the clock is shown.
    std::string text = days > 0 ? std::to_string(days) + " " + kDay + " و " : "";
    // The clock reads left to right inside the right-to-left line.
    text += "\u2066" + std::string(clock) + "\u2069";
    return PersianDigits(text);
}

// Escapes in a single pass, so the ampersands it writes are not escaped again: a<b&c becomes
// a&lt;b&amp;c. Both kinds of quotes are covered, so the result also fits a quoted attribute. Text
// that is already escaped would be escaped twice.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string RenderLeaguePage(const std::vector<LeagueStandings>& leagues) {
    std::string html;
    html.reserve(8192);
    html +=
        "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"refresh\" content=\"60\">\n<title>";
    html += kTitle;
    html += "</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<header><h1>";
    html += kTitle;
    html += "</h1></header>\n<main>\n";
    // With no leagues at all the page is still complete, just with an empty main part.
    for (const LeagueStandings& league : leagues) {
        // The attribute holds the league's raw name and the heading its title. The end is written
        // as the plain number, and the visible time is its distance from the `now` delivered with
        // the standings, not from a clock read here.
        html += "<section class=\"league\" data-league=\"" + EscapeHtml(league.league) +
                "\" data-ends-at=\"" + std::to_string(league.periodEnd) + "\">\n<h2>" +
                EscapeHtml(LeagueTitle(league.league)) + "</h2>\n<p class=\"left\">" + kTimeLeft +
                ": <span class=\"time-left\">" + TimeLeftText(league.periodEnd - league.now) +
                "</span></p>\n";
        if (league.rows.empty()) {
            html += "<p class=\"empty\">" + std::string(kEmpty) + "</p>\n";
        } else {
            html += "<table>\n<thead><tr><th class=\"rank\">" + std::string(kRank) + "</th><th>" + kPlayer +
                    "</th><th class=\"score\">" + kScore + "</th></tr></thead>\n<tbody>\n";
            for (const LeagueStanding& row : league.rows) {
                // Goes by rank and not by position in the table, so ranks 1, 2, 2, 3 highlight
                // four rows.
                html += row.rank <= 3 ? "<tr class=\"top\">" : "<tr>";
                html +=
                    "<td class=\"rank\">" + PersianDigits(std::to_string(row.rank)) +
                    "</td><td class=\"name\">" + EscapeHtml(row.nickname.empty() ? kUnnamed : row.nickname) +
                    "</td><td class=\"score\">" + PersianDigits(std::to_string(row.score)) + "</td></tr>\n";
            }
            html += "</tbody>\n</table>\n";
        }
        html += "</section>\n";
    }
    html += "</main>\n</body>\n</html>\n";
    return html;
}

}  // namespace dorvek::web
