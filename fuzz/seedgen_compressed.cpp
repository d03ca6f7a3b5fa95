// Writes seed inputs for fuzz_compressed into the folder given: a few valid
// compressed files (one followed by bytes of the enclosing file), raw deflate
// members after a size word, and truncated copies.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "engine/file/CompressFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "fuzz/SeedWriter.h"

using seedwriter::writeSeed;

namespace {

// Repeats a pattern of 3000 bytes: 2000 cycle through the letters a to s and 1000 are noise, so
// the data has parts that compress well and parts that hardly do. The starting state is fixed, so
// equal counts give equal bytes.
std::string sample(std::size_t count) {
    std::string bytes(count, '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // The noise takes the top byte of the state, because the low bits of such a generator
        // repeat after short cycles.
        bytes[i] = i % 3000 < 2000 ? static_cast<char>('a' + i % 19) : static_cast<char>(state >> 24);
    }
    return bytes;
}

// Runs the data through CompressFile into memory. The text is read only after close(), so it is
// that of a finished file.
std::string compressed(const std::string& data) {
    auto out = makeRef<StringFile>();
    auto file = makeRef<CompressFile>();
    file->open(out.get(), 65536);
    file->write(data.data(), static_cast<std::int32_t>(data.size()));
    file->close();
    return std::string(out->text().c_str(), out->text().length());
}

// Stores the uncompressed size in four bytes, low byte first, and then the deflate data: 70000 is
// 0x00011170 and gives 70 11 01 00. The window bits of -15 ask zlib for a raw stream without its
// header and checksum.
std::string member(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. With this
    // much room one deflate call with Z_FINISH can take all the input.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from the bound down to the bytes really produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    const auto n = static_cast<std::uint32_t>(data.size());
    const char size[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                          static_cast<char>(n >> 24)};
    return std::string(size, 4) + out;
}

bool writeAll(const std::string& folder) {
    const std::string large = compressed(sample(200000));
    bool ok = writeSeed(folder, "empty", compressed(""));
    // The call stands left of && so that it runs even when an earlier seed failed; a false result
    // still sticks to the end.
    ok = writeSeed(folder, "one_byte", compressed("x")) && ok;
    ok = writeSeed(folder, "text", compressed("The quick brown fox jumps over the lazy dog. ")) && ok;
    ok = writeSeed(folder, "large", large) && ok;
    ok = writeSeed(folder, "with_trailer", compressed(sample(5000)) + "TRAILING RECORD") && ok;
    ok = writeSeed(folder, "truncated", large.substr(0, large.size() / 2)) && ok;
    ok = writeSeed(folder, "member", member(sample(70000))) && ok;
    const std::string cutMember = member(sample(70000));
    // Loses the last 100 bytes, while the size word in front still promises 70000.
    ok = writeSeed(folder, "member_truncated", cutMember.substr(0, cutMember.size() - 100)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
