// The Prometheus text writer: families, escaping of values a client could choose, and histograms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "server/common/Metrics.h"

namespace metrics = dorvek::metrics;

// Compares the writer's whole output with exact text, so spacing, line order and escaping all
// count. A MetricsText collects lines in call order: Family writes the HELP and TYPE lines and
// Sample one value with its labels, while WriteCounter and WriteHistogram do both in one call.
TEST(Metrics, FamiliesAndSamplesFollowTheTextFormat) {
    metrics::MetricsText out;
    out.WriteCounter("dorvek_requests_total", "Requests\\served\nso far", 42);
    out.Family("dorvek_up", metrics::MetricsText::Type::Gauge, "Up");
    // Quotes, backslashes and newlines in a label value must be escaped, since a raw quote would
    // end the value and a raw newline the sample.
    out.Sample("dorvek_up", std::int64_t{-3}, {{"league", "a\"b\\c\nd"}, {"kind", "x"}});
    EXPECT_EQ(out.Text(),
              "# HELP dorvek_requests_total Requests\\\\served\\nso far\n"
              "# TYPE dorvek_requests_total counter\n"
              "dorvek_requests_total 42\n"
              "# HELP dorvek_up Up\n"
              "# TYPE dorvek_up gauge\n"
              "dorvek_up{league=\"a\\\"b\\\\c\\nd\",kind=\"x\"} -3\n");
}

TEST(Metrics, ValuesUseTheShortestExactForm) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.1, "0.1"},
                          {0.0005, "0.0005"},
                          {10, "10"},
                          {1e21, "1e+21"},
                          {std::numeric_limits<double>::infinity(), "+Inf"},
                          {-std::numeric_limits<double>::infinity(), "-Inf"},
                          {std::nan(""), "NaN"}};
    for (const Case& c : cases) EXPECT_EQ(metrics::MetricsText::FormatValue(c.value), c.text) << c.text;
}

TEST(Metrics, HistogramBucketsAreCumulativeWithInfAndCount) {
    metrics::Histogram h({0.01, 0.1, 1});
    // Bounds are inclusive, so 0.01 counts in the first bucket with 0.005. Each bucket includes
    // those before it: 2, 3, 4, and 5 once 3.0 lands in +Inf.
    for (double v : {0.005, 0.01, 0.05, 0.5, 3.0}) h.Observe(v);
    metrics::MetricsText out;
    out.WriteHistogram("dorvek_latency_seconds", "Latency", h);
    EXPECT_EQ(out.Text(),
              "# HELP dorvek_latency_seconds Latency\n"
              "# TYPE dorvek_latency_seconds histogram\n"
              "dorvek_latency_seconds_bucket{le=\"0.01\"} 2\n"
              "dorvek_latency_seconds_bucket{le=\"0.1\"} 3\n"
              "dorvek_latency_seconds_bucket{le=\"1\"} 4\n"
              "dorvek_latency_seconds_bucket{le=\"+Inf\"} 5\n"
              "dorvek_latency_seconds_sum 3.565\n"
              "dorvek_latency_seconds_count 5\n");
    // A repeated bound is refused by the constructor.
    EXPECT_THROW(metrics::Histogram({1, 1}), std::invalid_argument);
}
