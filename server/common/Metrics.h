#pragma once
// Metrics in the Prometheus text exposition format (version 0.0.4), for the servers' admin ports.
// Counters, gauges and histograms are lock-free to update from any thread; MetricsText writes the
// families a scrape asks for. Names and label names are the caller's constants ([a-zA-Z_:][a-zA-Z0-9_:]*);
// label values and help texts are escaped here, so a value from a client cannot break the format.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvek::metrics {

// Label pairs of one sample, in the order given.
using Labels = std::vector<std::pair<std::string, std::string>>;

class Counter {
  public:
    void Add(std::uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t Value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> value_{0};
};

class Gauge {
  public:
    void Set(std::int64_t v) { value_.store(v, std::memory_order_relaxed); }
    void Add(std::int64_t n) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::int64_t Value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> value_{0};
};

// Observations in fixed upper bounds (seconds, bytes, ...). The bounds are given once, ascending;
// +Inf is implied. A scrape reads each bucket on its own, so a sample taken mid-update can be off by
// the observations in flight, never torn.
class Histogram {
  public:
    static constexpr std::size_t MaxBounds = 24;
    explicit Histogram(const std::vector<double>& upperBounds);

    void Observe(double value);

    struct Snapshot {
        std::vector<double> bounds;
        std::vector<std::uint64_t> cumulative;  // per bound, then +Inf (== count)
        double sum = 0;
        std::uint64_t count = 0;
    };
    Snapshot Read() const;

    // Request latencies in seconds: 0.5 ms to 10 s.
    static std::vector<double> LatencySeconds();

  private:
    std::array<double, MaxBounds> bounds_{};
    std::size_t boundCount_ = 0;
    std::array<std::atomic<std::uint64_t>, MaxBounds + 1> buckets_{};
    // The sum in microunits, so it stays an integer that atomics can add.
    std::atomic<std::int64_t> sumMicro_{0};
};

// One scrape's text. Each family's HELP and TYPE lines come first, then its samples; a family is
// written once, with as many labelled samples as needed.
class MetricsText {
  public:
    enum class Type { Counter, Gauge, Histogram };

    void Family(std::string_view name, Type type, std::string_view help);
    void Sample(std::string_view name, double value, const Labels& labels = {});
    void Sample(std::string_view name, std::uint64_t value, const Labels& labels = {});
    void Sample(std::string_view name, std::int64_t value, const Labels& labels = {});

    // HELP, TYPE and one unlabelled sample.
    void WriteCounter(std::string_view name, std::string_view help, std::uint64_t value);
    void WriteGauge(std::string_view name, std::string_view help, double value);
    // A histogram family's samples (_bucket per bound and +Inf, _sum, _count), Family() first.
    void HistogramSamples(std::string_view name, const Histogram::Snapshot& h, const Labels& labels = {});
    void WriteHistogram(std::string_view name, std::string_view help, const Histogram& h);

    const std::string& Text() const { return text_; }
    std::string Take() { return std::move(text_); }

    // The Content-Type of a scrape's reply.
    static constexpr const char* ContentType = "text/plain; version=0.0.4; charset=utf-8";

    static std::string EscapeLabelValue(std::string_view value);
    static std::string EscapeHelp(std::string_view help);
    static std::string FormatValue(double value);

  private:
    void Line(std::string_view name, const Labels& labels, const std::string& value);

    std::string text_;
};

}  // namespace dorvek::metrics
