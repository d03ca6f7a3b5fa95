// Files against the physical work they wrap, measured in the same run: the
// compressed-file reader against zlib inflating the same stream into memory,
// and a BufferedFile taking 4-byte writes against memcpy of the same bytes.
// Each file benchmark runs right after its reference and reports
// ratio_to_reference: its time per iteration over the reference's.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/BufferedFile.h"
#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/object/Ref.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;

// The work name alone is the key here, as the amount of data is fixed. All three piece sizes of
// the inflate benchmark are thus compared with the single "inflate" reference.
void reportRatio(benchmark::State& state, const char* work, const PairTimer& timer) {
    benchratio::reportRatio(state, work, "ratio_to_reference", timer);
}

constexpr std::size_t kDataSize = 4 * 1024 * 1024;

/// Saved-game-like bytes: records of small numbers and names with some noise.
const std::string& sampleData() {
    static const std::string data = [] {
        std::string bytes(kDataSize, '\0');
        std::uint32_t state = 77;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // Each 64-byte record has 40 bytes of text and 24 of noise with values 0 to 15, the
            // generator's top four bits. The text index runs on across records: byte 64 takes
            // letter 4, a 't', not the first 'e'. The fixed seed makes the data the same in every
            // run.
            bytes[i] = i % 64 < 40 ? static_cast<char>("entity_name_"[i % 12]) : static_cast<char>(state >> 28);
        }
        return bytes;
    }();
    return data;
}

/// The data as a compressed file: length word, then the zlib stream.
const std::string& compressedData() {
    static const std::string stored = [] {
        auto out = makeRef<StringFile>();
        auto file = makeRef<CompressFile>();
        file->open(out.get(), 65536);
        file->write(sampleData().data(), static_cast<std::int32_t>(sampleData().size()));
        // The file is closed before its output is copied, so the stored stream is complete.
        file->close();
        return std::string(out->text().c_str(), out->text().length());
    }();
    return stored;
}

// --- inflate -----------------------------------------------------------------

void BM_InflateZlibReference(benchmark::State& state) {
    const std::string& stored = compressedData();
    std::vector<std::uint8_t> out(kDataSize);
    const PairTimer timer;
    for (auto _ : state) {
        z_stream z{};
        // A window value of 15 accepts a stream with a zlib header and the largest window, 32 KiB.
        inflateInit2(&z, 15);
        // Skips the four-byte length word, which is not part of the zlib stream; avail_in is
        // reduced by the same four bytes.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data() + 4));
        z.avail_in = static_cast<uInt>(stored.size() - 4);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // Z_FINISH asks for the whole result in one call, which works because the output buffer
        // has exactly the inflated size.
        benchmark::DoNotOptimize(inflate(&z, Z_FINISH));
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    recordReference(state, "inflate", timer);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
}

void BM_InflateUncompressFile(benchmark::State& state) {
    const std::string& stored = compressedData();
    std::vector<std::uint8_t> out(kDataSize);
    // The piece size must divide kDataSize, since the last read would otherwise ask for bytes
    // beyond the end of out. Pieces of 4 bytes take 1,048,576 reads, pieces of 65536 only 64.
    const auto piece = static_cast<std::int32_t>(state.range(0));
    const PairTimer timer;
    for (auto _ : state) {
        // Source and reader are made anew in every iteration, so opening them is part of the
        // measured time, as inflateInit2 is in the reference.
        auto source = makeRef<RamFile>();
        source->openReadOnly(stored.data(), static_cast<std::int32_t>(stored.size()));
        auto file = makeRef<UncompressFile>();
        file->open(source.get(), 65536);
        for (std::size_t at = 0; at < kDataSize; at += static_cast<std::size_t>(piece)) {
            if (file->read(out.data() + at, piece) <= 0) break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    reportRatio(state, "inflate", timer);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
}

// --- small buffered writes ---------------------------------------------------

constexpr int kValues = 64 * 1024;

/// Takes whole windows and keeps nothing, so the BufferedFile's own work is measured.
class SinkFile : public File {
public:
    std::int32_t read(void*, std::int32_t) override { return -1; }
    std::int32_t write(const void* buffer, std::int32_t count) override {
        benchmark::DoNotOptimize(buffer);
        position_ += count;
        // Reports the full count as written, so the caller never has a remainder to retry.
        return count;
    }
    std::int32_t seek(std::int32_t position) override { return position_ = position; }
    // With no stored data, the size is simply the position, and seeking backwards makes it
    // smaller.
    std::int32_t size() override { return position_; }
    std::int32_t tell() override { return position_; }

private:
    std::int32_t position_ = 0;
};

void BM_SmallWritesMemcpyReference(benchmark::State& state) {
    std::vector<std::uint8_t> out(kValues * 4);
    const PairTimer timer;
    for (auto _ : state) {
        std::uint8_t* at = out.data();
        for (std::uint32_t i = 0; i < kValues; ++i) {
            std::memcpy(at, &i, 4);
            at += 4;
            // Placed inside the inner loop so that the compiler must finish each 4-byte store
            // separately and cannot merge them into one large copy.
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(out.data());
    }
    recordReference(state, "small writes", timer);
    state.SetBytesProcessed(state.iterations() * kValues * 4);
}

void BM_SmallWritesBufferedFile(benchmark::State& state) {
    const PairTimer timer;
    for (auto _ : state) {
        auto sink = makeRef<SinkFile>();
        auto file = makeRef<BufferedFile>();
        // An iteration writes 65,536 values of 4 bytes, 262,144 bytes in all: 64 windows of 4096
        // bytes, with 1,024 small writes to each.
        file->open(sink.get(), 4096);
        for (std::uint32_t i = 0; i < kValues; ++i) file->write(&i, 4);
        // Closing inside the loop keeps whatever is still buffered at the end within the measured
        // time.
        file->close();
    }
    reportRatio(state, "small writes", timer);
    state.SetBytesProcessed(state.iterations() * kValues * 4);
}

}  // namespace

// The references are registered ahead of the benchmarks that divide by them, because registration
// order is the running order.
BENCHMARK(BM_InflateZlibReference);
BENCHMARK(BM_InflateUncompressFile)->Arg(4)->Arg(4096)->Arg(65536);
BENCHMARK(BM_SmallWritesMemcpyReference);
BENCHMARK(BM_SmallWritesBufferedFile);
