// Binary stream throughput against a per-value copy of the same values: a
// plain loop that moves each value (or each string's length and bytes) on
// its own, as hand-written code without a stream would. Each stream
// benchmark runs after its reference and reports ratio_to_copy: its time per
// iteration over the reference's (the median of its repetitions), measured
// in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/RamFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

// Two workloads, fixed-width values and length-prefixed strings, each run as a plain copy, a
// stream write and a stream read over buffers of the same size. The copy records its time under a
// work name, "u32" or "string", and the write and read that follow look it up under that name. The
// streams work through a RamFile opened on a vector's own buffer, which must outlive the file's
// use and never be resized meanwhile. One pass covers 16384 * 4 = 65536 bytes of values or 4096 *
// (4 + 24) = 114688 bytes of strings.
constexpr int kValues = 16384;
constexpr int kStrings = 4096;
constexpr std::uint32_t kStringLength = 24;

using benchratio::PairTimer;
using benchratio::recordReference;

// The work name must be the one the matching copy benchmark passed to recordReference.
void reportRatio(benchmark::State& state, const char* work, const PairTimer& timer) {
    benchratio::reportRatio(state, work, "ratio_to_copy", timer);
}

std::vector<std::uint8_t> u32Bytes() {
    std::vector<std::uint8_t> bytes(kValues * 4);
    for (int i = 0; i < kValues; ++i) {
        // The unsigned product wraps modulo 2^32, which spreads the small indices over all four
        // bytes: 1 becomes 0x9E3779B1.
        const auto v = static_cast<std::uint32_t>(i) * 2654435761u;
        // Lowest byte first whatever the machine, so 0x9E3779B1 is stored as B1 79 37 9E.
        for (int b = 0; b < 4; ++b)
            bytes[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return bytes;
}

String sampleString() {
    String text;
    text.resize(kStringLength, 'q');
    return text;
}

/// The bytes of kStrings strings as BOStream writes them.
std::vector<std::uint8_t> stringBytes() {
    // Sized exactly for a four-byte length and 24 characters per string; BM_StringCopy walks the
    // result by the same layout.
    std::vector<std::uint8_t> bytes(kStrings * (4 + kStringLength));
    auto file = makeRef<RamFile>();
    file->open(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BOStream out(true, file.get());
    const String text = sampleString();
    for (int i = 0; i < kStrings; ++i) out.writeString(text);
    return bytes;
}

// --- u32 values ----------------------------------------------------------------

/// Each value read from the bytes and written to the target on its own.
void BM_U32Copy(benchmark::State& state) {
    const std::vector<std::uint8_t> source = u32Bytes();
    std::vector<std::uint8_t> target(source.size());
    const PairTimer timer;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            std::uint32_t value;
            std::memcpy(&value, source.data() + static_cast<std::size_t>(i) * 4, 4);
            std::memcpy(target.data() + static_cast<std::size_t>(i) * 4, &value, 4);
            // Makes every value count as used, so the compiler cannot merge the loop into one
            // block copy.
            benchmark::DoNotOptimize(value);
        }
        // Nothing reads the target, so the compiler is told that memory may be observed here and
        // the stores have to happen.
        benchmark::ClobberMemory();
    }
    recordReference(state, "u32", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void BM_U32Write(benchmark::State& state) {
    std::vector<std::uint8_t> target(kValues * 4);
    auto file = makeRef<RamFile>();
    file->open(target.data(), static_cast<std::int32_t>(target.size()));
    const PairTimer timer;
    for (auto _ : state) {
        // The buffer holds just one pass, so each iteration has to start again at its first byte.
        // Making the stream is timed too, spread over 16384 values.
        file->seek(0);
        BOStream out(true, file.get());
        for (int i = 0; i < kValues; ++i) out.writeUInt(static_cast<std::uint32_t>(i));
        benchmark::DoNotOptimize(out.state());
        benchmark::ClobberMemory();
    }
    reportRatio(state, "u32", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(target.size()));
}

void BM_U32Read(benchmark::State& state) {
    std::vector<std::uint8_t> source = u32Bytes();
    auto file = makeRef<RamFile>();
    file->openReadOnly(source.data(), static_cast<std::int32_t>(source.size()));
    const PairTimer timer;
    for (auto _ : state) {
        file->seek(0);
        BIStream in(true, file.get());
        std::uint32_t sum = 0;
        for (int i = 0; i < kValues; ++i) {
            std::uint32_t value = 0;
            in.readUInt(value);
            // The sum, free to wrap, gives every value read a use; it is handed to DoNotOptimize
            // once per pass instead of once per value.
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    reportRatio(state, "u32", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

// --- strings -------------------------------------------------------------------

/// Each string's length and bytes copied on their own.
void BM_StringCopy(benchmark::State& state) {
    const std::vector<std::uint8_t> source = stringBytes();
    std::vector<std::uint8_t> target(source.size());
    const PairTimer timer;
    for (auto _ : state) {
        std::size_t at = 0;
        for (int i = 0; i < kStrings; ++i) {
            std::uint32_t length;
            std::memcpy(&length, source.data() + at, 4);
            // Hides that the length is the same for every string, so the copy below stays one of
            // variable size.
            benchmark::DoNotOptimize(length);
            std::memcpy(target.data() + at, &length, 4);
            std::memcpy(target.data() + at + 4, source.data() + at + 4, length);
            // Steps from one length field to the next: 0, 28, 56 and so on, ending at 114688, the
            // size of both buffers. A wrong length would throw off every later string.
            at += 4 + length;
        }
        benchmark::ClobberMemory();
    }
    recordReference(state, "string", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void BM_StringWrite(benchmark::State& state) {
    std::vector<std::uint8_t> target(kStrings * (4 + kStringLength));
    auto file = makeRef<RamFile>();
    file->open(target.data(), static_cast<std::int32_t>(target.size()));
    const String text = sampleString();
    const PairTimer timer;
    for (auto _ : state) {
        file->seek(0);
        BOStream out(true, file.get());
        for (int i = 0; i < kStrings; ++i) out.writeString(text);
        benchmark::DoNotOptimize(out.state());
        benchmark::ClobberMemory();
    }
    reportRatio(state, "string", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(target.size()));
}

void BM_StringRead(benchmark::State& state) {
    std::vector<std::uint8_t> source = stringBytes();
    auto file = makeRef<RamFile>();
    file->openReadOnly(source.data(), static_cast<std::int32_t>(source.size()));
    const PairTimer timer;
    for (auto _ : state) {
        file->seek(0);
        BIStream in(true, file.get());
        std::uint32_t total = 0;
        // Lives for the whole pass, so all 4096 reads go into the same String object.
        String text;
        for (int i = 0; i < kStrings; ++i) {
            in.readString(text);
            // Adds up to 4096 * 24 = 98304 per pass and keeps the reads' results in use.
            total += text.length();
        }
        benchmark::DoNotOptimize(total);
    }
    reportRatio(state, "string", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

}  // namespace

// Benchmarks run in the order they are registered by default, so each copy must stand before the
// write and read that are divided by its time.
BENCHMARK(BM_U32Copy);
BENCHMARK(BM_U32Write);
BENCHMARK(BM_U32Read);
BENCHMARK(BM_StringCopy);
BENCHMARK(BM_StringWrite);
BENCHMARK(BM_StringRead);
