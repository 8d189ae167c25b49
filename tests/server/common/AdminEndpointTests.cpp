// The admin endpoint's text: Prometheus exposition with HELP and TYPE once per name, labels and
// numbers as a collector reads them; and its answers to the request lines an operator (or anyone on
// the machine) may send.
#include <gtest/gtest.h>

#include <limits>

#include "server/common/AdminEndpoint.h"

using dorvek::admin::AdminEndpoint;
using dorvek::admin::Sample;

// The two d_bots samples are deliberately apart: the second gets only its value line, in its own
// place, because HELP and TYPE may appear once per name. The large counter must keep all its
// digits instead of turning into exponent form, and an unknown value is written as NaN, not left
// out.
TEST(AdminEndpoint, WritesThePrometheusTextFormat) {
    const std::vector<Sample> samples = {
        {"d_bots", "gauge", "Bots seated.", 3, "room=\"1\""},
        {"d_relayed_total", "counter", "Relays.", 12345678901.0, ""},
        {"d_bots", "gauge", "Bots seated.", 0, "room=\"2\""},
        {"d_age_seconds", "gauge", "Age.", 0.0125, ""},
        {"d_none", "gauge", "Nothing known.", std::numeric_limits<double>::quiet_NaN(), ""},
    };
    EXPECT_EQ(dorvek::admin::PrometheusText(samples),
              "# HELP d_bots Bots seated.\n# TYPE d_bots gauge\nd_bots{room=\"1\"} 3\n"
              "# HELP d_relayed_total Relays.\n# TYPE d_relayed_total counter\nd_relayed_total 12345678901\n"
              "d_bots{room=\"2\"} 0\n"
              "# HELP d_age_seconds Age.\n# TYPE d_age_seconds gauge\nd_age_seconds 0.0125\n"
              "# HELP d_none Nothing known.\n# TYPE d_none gauge\nd_none NaN\n");
}

TEST(AdminEndpoint, AnswersMetricsAndHealthAndNothingElse) {
    bool healthy = true;
    AdminEndpoint endpoint(
        [] {
            return std::vector<Sample>{{"d_up", "gauge", "Up.", 1, ""}};
        },
        [&](std::string& why) {
            // The reason is filled in even while healthy, so the "ok" answer also proves that the
            // text is ignored unless the check returns false.
            why = "the loop is stuck";
            return healthy;
        });
    // A query string does not change the route. A known path with another method gives 405, while
    // an empty or malformed line is answered with 404.
    const struct {
        const char* line;
        int status;
        const char* body;
    } cases[] = {
        {"GET /metrics HTTP/1.1", 200, "# HELP d_up Up.\n# TYPE d_up gauge\nd_up 1\n"},
        {"GET /metrics?x=1 HTTP/1.0", 200, "# HELP d_up Up.\n# TYPE d_up gauge\nd_up 1\n"},
        {"GET /health HTTP/1.1", 200, "ok\n"},
        {"POST /metrics HTTP/1.1", 405, "only GET\n"},
        {"GET /../etc/passwd HTTP/1.1", 404, "not found\n"},
        {"", 404, "not found\n"},
        {"GARBAGE", 404, "not found\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const AdminEndpoint::Answer a = endpoint.Serve(c.line);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body, c.body);
    }
    // The endpoint's callback captured this variable by reference, so the same object now reports
    // trouble, with the reason plus a newline as the body.
    healthy = false;
    const AdminEndpoint::Answer sick = endpoint.Serve("GET /health HTTP/1.1");
    EXPECT_EQ(sick.status, 503);
    EXPECT_EQ(sick.body, "the loop is stuck\n");
    std::string error;
    // Both addresses must be refused before any listening starts: one is numeric but not loopback,
    // the other is a host name, even though it usually means loopback.
    EXPECT_FALSE(endpoint.Open("10.0.0.1:0", error));
    EXPECT_NE(error.find("loopback"), std::string::npos);
    EXPECT_FALSE(endpoint.Open("localhost", error));
}
