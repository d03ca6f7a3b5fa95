// Writes seed inputs for fuzz_recordedinput into the folder given: recorded
// input of every record kind (and an unknown one) over a few ticks, an empty
// recording, and damaged copies (a count beyond the bytes, a cut body, a
// wrong tag or version, a plain uncompressed body).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/stream/BOStream.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/SeedWriter.h"
#include "game/net/RecordedInput.h"

using seedwriter::Seed;

namespace {

InputRecord record(std::int32_t kind, std::uint8_t key, std::int32_t x, std::int32_t y) {
    InputRecord r;
    r.kind = kind;
    r.key = key;
    r.character = kind <= 1 ? static_cast<std::uint8_t>(key | 0x20) : 0;
    r.modifiers = kind <= 1 ? 0x0048 : 0;
    r.x = x;
    r.y = y;
    r.wheel = kind == 6 ? -2 : 0;
    r.time = 1000 + x;
    return r;
}

std::string bytesOf(const RecordedInput& input) {
    return fuzzinput::bytesOf([&](BOStream& out) { input.write(out); });
}

/// The header and a compressed body of the given bytes.
std::string withBody(const std::vector<std::uint8_t>& body) {
    return fuzzinput::headedPackedBody("inprec\0" "1", 9, body);
}

bool writeAll(const std::string& folder) {
    RecordedInput input;
    input.entries.push_back({1, {}, {record(4, 0, 20, 30), record(2, 1, 20, 30), record(3, 1, 21, 30)}});
    input.entries.push_back({2, {}, {record(0, 'R', 0, 0), record(1, 'R', 0, 0), record(5, 2, 450, 350)}});
    input.entries.push_back({5, {}, {record(6, 0, 420, 320), record(7, 9, 1, 1), record(2, 3, -5, 9999)}});
    const std::string whole = bytesOf(input);
    RecordedInput none;

    std::vector<Seed> seeds{
        {"three_ticks", whole},
        {"empty", bytesOf(none)},
        {"cut_body", whole.substr(0, whole.size() - 7)},
        {"header_only", whole.substr(0, 9)},
    };
    std::string wrongTag = whole;
    wrongTag[0] = 'I';
    seeds.push_back({"wrong_tag", wrongTag});
    std::string version2 = whole;
    version2[7] = '2';
    seeds.push_back({"version_2", version2});
    std::string hugeLength = whole;
    hugeLength[12] = static_cast<char>(0x7F);  // the compressed body's stored length, high byte
    seeds.push_back({"length_beyond_bytes", hugeLength});
    // Counts beyond what the body holds: a million entries, then one entry
    // claiming a million records.
    seeds.push_back({"entries_beyond_body", withBody({0x40, 0x42, 0x0F, 0x00, 1, 0, 0, 0})});
    std::vector<std::uint8_t> oneEntry = {1, 0, 0, 0, 3, 0, 0, 0};
    oneEntry.resize(oneEntry.size() + 12, 0);
    for (std::uint8_t b : {0x40, 0x42, 0x0F, 0x00}) oneEntry.push_back(b);
    seeds.push_back({"records_beyond_body", withBody(oneEntry)});
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
