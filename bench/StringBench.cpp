// String against std::string doing identical work. Each String benchmark runs
// right after its std:: reference and reports ratio_to_std: its time per
// iteration over the reference's, measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/string/String.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;

// Fixes the counter name for the whole table. The work string is what pairs a String benchmark
// with its reference, so it must match the one passed to recordReference letter for letter.
void reportRatio(benchmark::State& state, const char* work, const PairTimer& timer) {
    benchratio::reportRatio(state, work, "ratio_to_std", timer);
}

// Steps a linear congruential generator once per character, so one seed gives the same text on
// every run and in both twins. Only 'a' to 'z' can come out, and the callers rely on that: '_' and
// '.' appear only where they put them.
std::string pseudoRandomText(std::size_t length, std::uint32_t seed) {
    std::string text(length, ' ');
    for (char& c : text) {
        // Unsigned 32-bit arithmetic wraps, which is the generator's modulus. Seed 0 becomes
        // 1013904223 on the first step.
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        // For 1013904223 the top byte is 60, and 60 % 26 = 8 gives 'i'.
        c = static_cast<char>('a' + (seed >> 24) % 26);
    }
    return text;
}

constexpr int kChunks = 1000;
// An array rather than a pointer, so that sizeof kChunk - 1 is the text length without the
// terminator, 8.
const char kChunk[] = "chunk-8b";

// --- append ------------------------------------------------------------------

void BM_AppendStdString(benchmark::State& state) {
    const std::string chunk(kChunk);
    // Constructed after the inputs and straight before the loop, so preparing them falls outside
    // the span between the timer and recordReference. The other benchmarks keep this order too.
    const PairTimer timer;
    for (auto _ : state) {
        // A new string each iteration, so the time includes growing from empty. Moving it out of
        // the loop would leave later iterations appending to an ever longer text.
        std::string s;
        for (int i = 0; i < kChunks; ++i) s.append(chunk);
        benchmark::DoNotOptimize(s.data());
    }
    recordReference(state, "append", timer);
    // 1000 chunks of 8 bytes make 8000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * kChunks * (sizeof kChunk - 1));
}

void BM_AppendString(benchmark::State& state) {
    const String chunk(kChunk);
    const PairTimer timer;
    for (auto _ : state) {
        String s;
        for (int i = 0; i < kChunks; ++i) s.append(chunk);
        benchmark::DoNotOptimize(s.c_str());
    }
    reportRatio(state, "append", timer);
    state.SetBytesProcessed(state.iterations() * kChunks * (sizeof kChunk - 1));
}

void BM_AppendCharStdString(benchmark::State& state) {
    const PairTimer timer;
    for (auto _ : state) {
        std::string s;
        // Calls the count-and-character overload with a count of 1, the same call its String twin
        // makes.
        for (int i = 0; i < kChunks; ++i) s.append(1, 'x');
        benchmark::DoNotOptimize(s.data());
    }
    recordReference(state, "appendChar", timer);
    state.SetItemsProcessed(state.iterations() * kChunks);
}

void BM_AppendCharString(benchmark::State& state) {
    const PairTimer timer;
    for (auto _ : state) {
        String s;
        for (int i = 0; i < kChunks; ++i) s.append(1, 'x');
        benchmark::DoNotOptimize(s.c_str());
    }
    reportRatio(state, "appendChar", timer);
    state.SetItemsProcessed(state.iterations() * kChunks);
}

// --- find --------------------------------------------------------------------

const char kNeedle[] = "needle_in_text";

// The needle's underscores cannot occur in the random letters, so the sole match is at offset
// 16384 and a search from the front has to get past the entire random part.
std::string haystack() { return pseudoRandomText(16384, 7) + kNeedle; }

void BM_FindStdString(benchmark::State& state) {
    const std::string text = haystack();
    const std::string needle(kNeedle);
    const PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
    recordReference(state, "find", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_FindString(benchmark::State& state) {
    const std::string source = haystack();
    // Goes through a C string, which ends at the first null character; the generated text has
    // none, so both twins search the same characters.
    const String text(source.c_str());
    const String needle(kNeedle);
    const PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
    reportRatio(state, "find", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

// The mirror of haystack(): the needle stands at offset 0, so a search from the back crosses all
// 16384 letters before it matches.
std::string reverseHaystack() { return kNeedle + pseudoRandomText(16384, 11); }

void BM_RfindStdString(benchmark::State& state) {
    const std::string text = reverseHaystack();
    const std::string needle(kNeedle);
    const PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(text.rfind(needle));
    recordReference(state, "rfind", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_RfindString(benchmark::State& state) {
    const std::string source = reverseHaystack();
    const String text(source.c_str());
    const String needle(kNeedle);
    const PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(text.rfind(needle));
    reportRatio(state, "rfind", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

// --- hash --------------------------------------------------------------------

std::vector<std::string> keys() {
    // Each key has 7 + 12 = 19 characters. Its index is the seed, so both hash benchmarks get the
    // same 1000 keys.
    std::vector<std::string> all;
    for (std::uint32_t i = 0; i < 1000; ++i) all.push_back("entity/" + pseudoRandomText(12, i));
    return all;
}

void BM_HashStdString(benchmark::State& state) {
    const std::vector<std::string> all = keys();
    const PairTimer timer;
    for (auto _ : state) {
        std::size_t sum = 0;
        // Hashing through string_view gives the same value as std::hash<std::string>. Summing
        // makes every hash contribute to the result that DoNotOptimize keeps alive.
        for (const std::string& k : all) sum += std::hash<std::string_view>()(k);
        benchmark::DoNotOptimize(sum);
    }
    recordReference(state, "hash", timer);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}

void BM_HashString(benchmark::State& state) {
    std::vector<String> all;
    // The temporary vector from keys() lives until this loop ends, and the String objects are
    // built here, before the timer.
    for (const std::string& k : keys()) all.emplace_back(k.c_str());
    const PairTimer timer;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const String& k : all) sum += k.hash();
        benchmark::DoNotOptimize(sum);
    }
    reportRatio(state, "hash", timer);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}

// --- replaceAll --------------------------------------------------------------

/// A 64 KiB text with an occurrence every 8 characters.
std::string spacedText() {
    std::string text = pseudoRandomText(65536, 3);
    // Overwrites indexes 0, 8, ... 65528, which makes 8192 dots. The letters never include one, so
    // these are all the occurrences.
    for (std::size_t i = 0; i < text.size(); i += 8) text[i] = '.';
    return text;
}

void BM_ReplaceAllStdString(benchmark::State& state) {
    const std::string source = spacedText();
    const PairTimer timer;
    for (auto _ : state) {
        // The same one-pass build over std::string: copy up to each occurrence, then the replacement.
        std::string out;
        // Reserves the source length only. Each dot becomes two characters, so the result is
        // longer: 65536 + 8192 = 73728.
        out.reserve(source.size());
        std::size_t copied = 0;
        // The variable copied marks the first source character not yet handled. The first dot is
        // at 0, so nothing is copied before "<>" and copied becomes 1; the next is at 8, so the 7
        // letters from 1 to 7 go first.
        for (std::size_t p = source.find('.'); p != std::string::npos; p = source.find('.', copied)) {
            out.append(source, copied, p - copied).append("<>");
            copied = p + 1;
        }
        // Adds what follows the last dot, here the 7 letters from 65529. With no dot at all this
        // would copy the whole source.
        out.append(source, copied, std::string::npos);
        benchmark::DoNotOptimize(out.data());
    }
    recordReference(state, "replaceAll", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void BM_ReplaceAllString(benchmark::State& state) {
    const std::string source = spacedText();
    const String text(source.c_str());
    const String dot("."), marks("<>");
    const PairTimer timer;
    for (auto _ : state) {
        // replaceAll changes the string in place, so each iteration needs a new copy; a reused one
        // would have no dots left after the first pass. The copy is part of the measured time.
        String s(text);
        s.replaceAll(dot, marks);
        benchmark::DoNotOptimize(s.c_str());
    }
    reportRatio(state, "replaceAll", timer);
    // Counts source bytes, not the longer output, as the reference does.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

}  // namespace

// Registration order is run order: every reference runs before its String twin.
BENCHMARK(BM_AppendStdString);
BENCHMARK(BM_AppendString);
BENCHMARK(BM_AppendCharStdString);
BENCHMARK(BM_AppendCharString);
BENCHMARK(BM_FindStdString);
BENCHMARK(BM_FindString);
BENCHMARK(BM_RfindStdString);
BENCHMARK(BM_RfindString);
BENCHMARK(BM_HashStdString);
BENCHMARK(BM_HashString);
BENCHMARK(BM_ReplaceAllStdString);
BENCHMARK(BM_ReplaceAllString);
