/*
 * Counts observations in atomic buckets and renders metrics as Prometheus text. Observe adds to a
 * single bucket and to a running sum; Read turns those into a cumulative snapshot, which
 * HistogramSamples writes out line by line. Sample overloads format their value and pass it to
 * Line, which appends to the one text buffer. Family has to be called before the samples of its
 * name, as the Write functions do.
 */
#include "server/common/Metrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace dorvek::metrics {

Histogram::Histogram(const std::vector<double>& upperBounds) {
    if (upperBounds.size() > MaxBounds) throw std::invalid_argument("Histogram: too many bounds");
    for (double b : upperBounds) {
        // Negating the comparison refuses a NaN after the first bound as well as a duplicate or a
        // lower one. Observe's binary search depends on this order.
        if (boundCount_ > 0 && !(b > bounds_[boundCount_ - 1]))
            throw std::invalid_argument("Histogram: bounds must ascend");
        bounds_[boundCount_++] = b;
    }
}

void Histogram::Observe(double value) {
    const auto end = bounds_.begin() + static_cast<std::ptrdiff_t>(boundCount_);
    // The first bound not below the value is chosen, so a bound includes its own value. With
    // bounds 0.5 and 1, the value 1 goes to bucket 1, and 1.5 goes to bucket 2, the +Inf one past
    // the last bound.
    const std::size_t i =
        static_cast<std::size_t>(std::lower_bound(bounds_.begin(), end, value) - bounds_.begin());
    buckets_[i].fetch_add(1, std::memory_order_relaxed);
    // An infinity or NaN is counted in a bucket but kept out of the sum, since llround has no
    // defined result for it. 0.0025 adds 2500.
    if (std::isfinite(value))
        sumMicro_.fetch_add(static_cast<std::int64_t>(std::llround(value * 1e6)), std::memory_order_relaxed);
}

Histogram::Snapshot Histogram::Read() const {
    Snapshot s;
    s.bounds.assign(bounds_.begin(), bounds_.begin() + static_cast<std::ptrdiff_t>(boundCount_));
    std::uint64_t running = 0;
    // The loop includes boundCount_ to take in the +Inf bucket. Buckets 2, 3, 1 become 2, 5, 6,
    // and the count is that last total, so the two agree even while other threads observe.
    for (std::size_t i = 0; i <= boundCount_; ++i) {
        running += buckets_[i].load(std::memory_order_relaxed);
        s.cumulative.push_back(running);
    }
    s.count = running;
    s.sum = static_cast<double>(sumMicro_.load(std::memory_order_relaxed)) / 1e6;
    return s;
}

std::vector<double> Histogram::LatencySeconds() {
    return {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
}

namespace {

// Backslash and line feed escaped, and the double quote too in a label value (help texts keep theirs).
std::string Escape(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    // A single pass over the input, so the backslashes added here are not escaped again.
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"' && quotes)
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace

std::string MetricsText::EscapeLabelValue(std::string_view value) {
    return Escape(value, true);
}

std::string MetricsText::EscapeHelp(std::string_view help) {
    return Escape(help, false);
}

std::string MetricsText::FormatValue(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    // The shortest text that reads back as the same double (0.1, not 0.10000000000000001).
    char buf[32];
    // The longest shortest-form double takes 24 characters, so the buffer cannot run out. to_chars
    // writes no terminator; result.ptr marks the end.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general);
    return std::string(buf, result.ptr);
}

void MetricsText::Family(std::string_view name, Type type, std::string_view help) {
    text_.append("# HELP ").append(name).append(" ").append(EscapeHelp(help)).append("\n");
    text_.append("# TYPE ").append(name).append(" ");
    text_.append(type == Type::Counter ? "counter"
                 : type == Type::Gauge ? "gauge"
                                       : "histogram")
        .append("\n");
}

void MetricsText::Line(std::string_view name, const Labels& labels, const std::string& value) {
    text_.append(name);
    // Without labels the braces are left out. Two labels give name{a="x",b="y"} 3.
    if (!labels.empty()) {
        text_.push_back('{');
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i) text_.push_back(',');
            text_.append(labels[i].first)
                .append("=\"")
                .append(EscapeLabelValue(labels[i].second))
                .append("\"");
        }
        text_.push_back('}');
    }
    text_.append(" ").append(value).append("\n");
}

void MetricsText::Sample(std::string_view name, double value, const Labels& labels) {
    Line(name, labels, FormatValue(value));
}

// Integers skip FormatValue, because a double would round counts above 2^53.
void MetricsText::Sample(std::string_view name, std::uint64_t value, const Labels& labels) {
    Line(name, labels, std::to_string(value));
}

void MetricsText::Sample(std::string_view name, std::int64_t value, const Labels& labels) {
    Line(name, labels, std::to_string(value));
}

void MetricsText::WriteCounter(std::string_view name, std::string_view help, std::uint64_t value) {
    Family(name, Type::Counter, help);
    Sample(name, value);
}

void MetricsText::WriteGauge(std::string_view name, std::string_view help, double value) {
    Family(name, Type::Gauge, help);
    Sample(name, value);
}

void MetricsText::HistogramSamples(std::string_view name, const Histogram::Snapshot& h,
                                   const Labels& labels) {
    const std::string bucket = std::string(name) + "_bucket";
    for (std::size_t i = 0; i <= h.bounds.size(); ++i) {
        // Each bucket line gets its own copy of the labels, with le added last. The snapshot must
        // hold one more cumulative entry than bounds, as Read provides.
        Labels withLe = labels;
        withLe.emplace_back("le", i < h.bounds.size() ? FormatValue(h.bounds[i]) : "+Inf");
        Sample(bucket, h.cumulative[i], withLe);
    }
    Sample(std::string(name) + "_sum", h.sum, labels);
    Sample(std::string(name) + "_count", h.count, labels);
}

void MetricsText::WriteHistogram(std::string_view name, std::string_view help, const Histogram& h) {
    Family(name, Type::Histogram, help);
    HistogramSamples(name, h.Read());
}

}  // namespace dorvek::metrics
