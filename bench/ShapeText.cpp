// ShapeText on a 1000-character Persian paragraph, side by side with libfribidi's shaping and
// reordering (fribidi_log2vis) of the same text when the library is installed (libfribidi0; loaded at
// run time, so the build needs nothing). Prints the ratio of the two times at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/localization/PersianTextUI.h"
#include "framework/storage/Utf8.h"

namespace {

using Dorvek::Localization::PersianTextUI;

// A paragraph as the game shows them: Persian sentences with a number, a Latin name and punctuation.
std::u32string Paragraph() {
    // Short pieces: the formatter measures bytes, not characters, on these lines.
    const std::string sentences[] = {
        std::string("در این مسابقه هر بازیکن باید ") + "در کمترین زمان ممکن " +
            "از همه ایستگاه‌ها عبور کند. ",
        std::string("جایزه نفر اول 500 سکه ") + "و 20 کلید است و نفرات " + "بعدی هم سهمی از جایزه دارند. ",
        std::string("اگر ماشین خود را ارتقا بدهید، ") + "شتاب و حداکثر سرعت " +
            "آن بیشتر می‌شود (مثلا Turbo). ",
        std::string("لیگ هفتگی هر دوشنبه ") + "از نو شروع می‌شود؛ " +
            "امتیازهای خود را از دست ندهید! ",
    };
    std::u32string text;
    // The sentences repeat in turn until there are at least 1000 code points; the cut below then
    // makes it exactly 1000, possibly in the middle of a word. The items counts of the benchmarks
    // rely on that number.
    for (int i = 0; text.size() < 1000; ++i) {
        text += Dorvek::Utf8::Decode(sentences[i % 4]);
    }
    text.resize(1000);
    return text;
}

using Log2Vis = int (*)(const std::uint32_t* str, int len, std::uint32_t* pbaseDir, std::uint32_t* visual,
                        int* positionsLtoV, int* positionsVtoL, signed char* levels);
constexpr std::uint32_t kFribidiParRtl = 0x111;  // FRIBIDI_PAR_RTL of fribidi 1.0

// Gives null when either the library or the function is not found. The handle is never closed,
// because the returned pointer is valid only while the library stays loaded.
Log2Vis LoadFribidi() {
    void* lib = dlopen("libfribidi.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
    return reinterpret_cast<Log2Vis>(dlsym(lib, "fribidi_log2vis"));
}

// UTF-8 in and out, encoded once before the timing starts. Items are code points, not bytes, so
// the rates of the three benchmarks compare directly.
void BM_ShapeText(benchmark::State& state) {
    const std::string text = Dorvek::Utf8::Encode(Paragraph());
    for (auto _ : state) {
        std::string shaped = PersianTextUI::ShapeText(text, true);
        benchmark::DoNotOptimize(shaped.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ShapeText);

void BM_ShapeTextCodePoints(benchmark::State& state) {
    const std::u32string text = Paragraph();
    for (auto _ : state) {
        std::u32string shaped = PersianTextUI::ShapeText(std::u32string_view(text), true);
        benchmark::DoNotOptimize(shaped.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ShapeTextCodePoints);

void BM_FribidiLog2Vis(benchmark::State& state) {
    // Static, so the library is looked up once however often the benchmark is called.
    static const Log2Vis log2vis = LoadFribidi();
    if (log2vis == nullptr) {
        state.SkipWithError("libfribidi.so.0 is not installed");
        return;
    }
    const std::u32string text = Paragraph();
    // fribidi takes 32-bit integers, a type distinct from char32_t, so the text is copied once
    // outside the timed loop.
    std::vector<std::uint32_t> logical(text.begin(), text.end());
    std::vector<std::uint32_t> visual(logical.size() + 1);
    for (auto _ : state) {
        // Set anew each time because the call writes the direction it resolved back through the
        // pointer.
        std::uint32_t direction = kFribidiParRtl;
        log2vis(logical.data(), static_cast<int>(logical.size()), &direction, visual.data(), nullptr, nullptr,
                nullptr);
        benchmark::DoNotOptimize(visual.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FribidiLog2Vis);

// Prints the usual console table and remembers each benchmark's time by name, so PrintRatio can be
// called once all runs are over.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // A skipped fribidi run counts as an error and leaves no entry, and so PrintRatio
            // prints nothing. Averages and other aggregates are passed over; with repetitions the
            // last one stays.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                // Time per iteration in the benchmark's unit. The two that are compared both keep
                // the default unit, so their ratio needs no conversion.
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio() const {
        // The names must equal the registered function names, or the ratio silently disappears. 30
        // us against 20 us prints 1.50: above 1, ShapeText is the slower.
        auto ours = times_.find("BM_ShapeText");
        auto theirs = times_.find("BM_FribidiLog2Vis");
        if (ours == times_.end() || theirs == times_.end() || theirs->second <= 0) return;
        std::printf("ShapeText / fribidi_log2vis time ratio on the same 1000-character paragraph: %.2f\n",
                    ours->second / theirs->second);
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

// Written out instead of BENCHMARK_MAIN because the reporter has to be passed in and asked for the
// ratio after the runs.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
