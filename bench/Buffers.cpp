// BufferWriter / BufferReader throughput on a typical in-play car state payload, in bytes per second.
#include <benchmark/benchmark.h>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"

namespace {

using Dorvek::Network::BufferReader;
using Dorvek::Network::BufferWriter;

// Both car state benchmarks use this payload. BM_BufferReaderCarState must read the fields in this
// order and with the same scales, such as 32.767 for the first vector, so change the two together.
void Write(BufferWriter& w, float t) {
    w.Reset()
        .AppendByte(12)
        .AppendSbyte(-3)
        .AppendShort(1200)
        .AppendFloat(t)
        .AppendUint(77)
        .AppendVector3({t, 2.5f, -t}, 32.767f)
        .AppendQuaternion({0.7f, 0.1f, 0.7f, 0.1f}, 3276.7f)
        .AppendVector3({0.5f, 0.0f, 12.0f}, 327.67f)
        .AppendLong(1767225600123LL)
        .AppendString("player");
}

void BM_BufferWriterCarState(benchmark::State& state) {
    BufferWriter w(256);
    float t = 0;
    for (auto _ : state) {
        // The growing t gives each pass different values to encode.
        Write(w, t += 0.01f);
        benchmark::DoNotOptimize(w.Bytes().data());
        // Makes the compiler assume the written bytes are read, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    // Write resets the buffer first, so the length left after the loop is that of one payload, not
    // of all passes together.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w.Length());
}
BENCHMARK(BM_BufferWriterCarState);

void BM_BufferReaderCarState(benchmark::State& state) {
    BufferWriter w(256);
    // Filled once outside the timed loop, so only reading is measured.
    Write(w, 1.0f);
    BufferReader r;
    r.Reset(w.Bytes());
    for (auto _ : state) {
        // Goes back to the start, so every pass reads the same bytes.
        r.Reset();
        benchmark::DoNotOptimize(r.ReadByte());
        benchmark::DoNotOptimize(r.ReadSbyte());
        benchmark::DoNotOptimize(r.ReadShort());
        benchmark::DoNotOptimize(r.ReadFloat());
        benchmark::DoNotOptimize(r.ReadUint());
        benchmark::DoNotOptimize(r.ReadVector3(32.767f));
        benchmark::DoNotOptimize(r.ReadQuaternion(3276.7f));
        benchmark::DoNotOptimize(r.ReadVector3(327.67f));
        benchmark::DoNotOptimize(r.ReadLong());
        r.Advance(7);  // the name: reading it would measure the allocator
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w.Length());
}
BENCHMARK(BM_BufferReaderCarState);

void BM_BufferRawBytes(benchmark::State& state) {
    BufferWriter w(512);
    std::uint8_t payload[235] = {};
    std::uint8_t back[235];
    BufferReader r;
    r.Reset(w.Bytes());
    for (auto _ : state) {
        w.Reset().AppendBytes(payload, 235);
        r.Reset().ReadBytes(back, 235);
        benchmark::DoNotOptimize(back);
    }
    // Each pass copies 235 bytes in and 235 out, which counts as 470.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * 235);
}
BENCHMARK(BM_BufferRawBytes);

}  // namespace

BENCHMARK_MAIN();
