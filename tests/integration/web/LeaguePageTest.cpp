// The public league page in a real browser (Debian's headless Chromium, at a phone's size): the
// week's standings in the game's order with Persian digits, laid out right to left, no console
// errors, and a screenshot that is not blank (kept in DORVEK_SHOTS_DIR when set, for a person to look
// at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "server/web/LeaguePage.h"
#include "server/web/ScoreHash.h"
#include "tests/integration/web/WebFixture.h"
#include "tests/support/Screenshot.h"

namespace {

constexpr int kWidth = 412, kHeight = 915;  // a phone's viewport in CSS pixels

std::string FindChromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (dorvek::test::fs::exists(path)) return path;
    return "";
}

std::string ReadFile(const dorvek::test::fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Rows of text in the page's content column: each band of pixel rows with ink, and where its ink
// starts and ends.
struct Band {
    int top, bottom, left, right;
};
std::vector<Band> TextBands(const dorvek::test::Screenshot& shot, int x0, int x1) {
    std::vector<Band> bands;
    bool open = false;
    for (int y = 0; y < shot.h; ++y) {
        int left = x1, right = -1;
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = &shot.px[(static_cast<std::size_t>(y) * shot.w + x) * 3];
            // Text is light on the page's dark ground.
            if (p[0] + p[1] + p[2] > 3 * 120) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (right < 0) {
            open = false;
            continue;
        }
        if (!open) bands.push_back({y, y, left, right});
        Band& b = bands.back();
        b.bottom = y;
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
        open = true;
    }
    return bands;
}

class LeaguePage : public dorvek::test::WebFixture {};

TEST_P(LeaguePage, AChromiumShowsTheWeeksStandingsRightToLeftWithoutErrors) {
    const std::string chromium = FindChromium();
    if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (scripts/setup installs it)";
    dorvek::web::WebService& service = server->Service();
    const std::vector<std::pair<std::string, int>> players = {
        {"سارا", 20}, {"علی رضایی", 45}, {"مهسا", 45}, {"Reza99", 60}, {"نیلوفر", 7}};
    for (std::size_t i = 0; i < players.size(); ++i) {
        const std::string token =
            service
                .Handle("login.php", "", R"({"game_id":"g","device_id":"page)" + std::to_string(i) + R"("})")
                .data.get<std::string>();
        ASSERT_TRUE(service
                        .Handle("profile-set-nickname.php", token,
                                dorvek::web::Json{{"nickname", players[i].first}}.dump())
                        .Ok());
        std::int64_t score = 0;
        for (int left = players[i].second; left > 0; left -= 20) {
            const int value = std::min(left, 20);
            auto r = service.Handle(
                "league-set-score.php", token,
                dorvek::web::Json{
                    {"name", "total"},
                    {"score", score},
                    {"value", value},
                    {"hash", dorvek::web::ComputeScoreHash(settings.scoreHash, score, value, "total")}}
                    .dump());
            ASSERT_TRUE(r.Ok()) << r.msg;
            score = r.data.get<std::int64_t>();
            serverNow += 61;  // past the one-post-per-slot rule
        }
    }

    const std::string url = server->BaseUrl() + dorvek::web::WebServer::LeaguePagePath;
    const dorvek::test::fs::path shot = root / "league.png", dom = root / "dom.html",
                                 log = root / "chromium.log";
    const std::string common = chromium +
                               " --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run " +
                               "--user-data-dir=" + (root / "profile").string() +
                               " --enable-logging=stderr --v=0 --window-size=" + std::to_string(kWidth) +
                               "," + std::to_string(kHeight) + " ";
    ASSERT_EQ(
        std::system((common + "--dump-dom " + url + " >" + dom.string() + " 2>" + log.string()).c_str()), 0)
        << ReadFile(log);
    ASSERT_EQ(
        std::system((common + "--screenshot=" + shot.string() + " " + url + " 2>>" + log.string()).c_str()),
        0)
        << ReadFile(log);

    // What the browser built: right to left, Persian, every player in rank order with Persian digits
    // (the two at 45 share rank 2; the next is 4).
    const std::string page = ReadFile(dom);
    EXPECT_NE(page.find(R"(<html lang="fa" dir="rtl">)"), std::string::npos) << page;
    std::size_t at = 0;
    for (const char* cell : {"Reza99", "۶۰", "علی رضایی", "۴۵", "مهسا", "۴۵", "سارا", "۲۰", "نیلوفر", "۷"}) {
        const std::size_t next = page.find(cell, at);
        ASSERT_NE(next, std::string::npos) << cell << " missing or out of order";
        at = next;
    }
    EXPECT_NE(page.find(R"(<td class="rank">۲</td><td class="name">مهسا)"), std::string::npos);
    EXPECT_NE(page.find(R"(<td class="rank">۴</td><td class="name">سارا)"), std::string::npos);
    EXPECT_NE(page.find("زمان باقی‌مانده"), std::string::npos);
    // No script, style or resource the page's policy refused, nothing it logged.
    EXPECT_EQ(ReadFile(log).find("CONSOLE"), std::string::npos) << ReadFile(log);

    dorvek::test::Screenshot image;
    ASSERT_TRUE(image.Load(shot.string()));
    EXPECT_EQ(image.w, kWidth);
    EXPECT_EQ(image.h, kHeight);
    if (const char* keep = std::getenv("DORVEK_SHOTS_DIR"))
        dorvek::test::fs::copy_file(shot, dorvek::test::fs::path(keep) / "league-page.png",
                                    dorvek::test::fs::copy_options::overwrite_existing);
    // The content column (inside the page's and the card's 12 px margins) has lines of text, none of
    // them a short line against its left edge, and the card's title and time left against its right
    // edge: the layout runs right to left.
    const int left = 24, right = kWidth - 24, width = right - left;
    const std::vector<Band> bands = TextBands(image, left, right);
    ASSERT_GE(bands.size(), players.size() + 3) << "too few lines of text: a blank page?";
    int rightAligned = 0;
    for (const Band& b : bands) {
        const bool atRight = b.right > right - width / 10, atLeft = b.left < left + width / 10;
        EXPECT_FALSE(atLeft && b.right < left + width * 6 / 10)
            << "a short line at the left edge, rows " << b.top << ".." << b.bottom;
        if (atRight && b.left > left + width * 4 / 10) ++rightAligned;
    }
    EXPECT_GE(rightAligned, 2);
}

INSTANTIATE_TEST_SUITE_P(Storage, LeaguePage, ::testing::Values("sqlite"),
                         [](const auto& info) { return info.param; });

TEST(LeaguePageText, DigitsTimeLeftAndEscaping) {
    EXPECT_EQ(dorvek::web::PersianDigits("rank 1092"), "rank ۱۰۹۲");
    EXPECT_EQ(dorvek::web::TimeLeftText(2 * 86400 + 3 * 3600 + 4 * 60 + 5), "۲ روز و \u2066۰۳:۰۴:۰۵\u2069");
    EXPECT_EQ(dorvek::web::TimeLeftText(59), "\u2066۰۰:۰۰:۵۹\u2069");
    EXPECT_EQ(dorvek::web::TimeLeftText(-5), "\u2066۰۰:۰۰:۰۰\u2069");
    EXPECT_EQ(dorvek::web::EscapeHtml(R"(<script>"a"&'b'</script>)"),
              "&lt;script&gt;&quot;a&quot;&amp;&#39;b&#39;&lt;/script&gt;");
}

}  // namespace
