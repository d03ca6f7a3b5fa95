// Writes seed archives for fuzz_zip into the folder given: stored and
// deflated members, data descriptors, a long comment, a stub before the
// archive, odd member names, and a truncated copy.
#include <cstdint>
#include <string>

#include "fuzz/SeedWriter.h"
#include "tests/support/ZipWriter.h"

using seedwriter::writeSeed;

namespace {

// Every fifth byte is the top byte of the generator state and the others follow a 23-letter cycle,
// so the data compresses, but not to almost nothing. The same count and state give the same bytes,
// which is why each call passes its own state.
std::string sample(std::size_t count, std::uint32_t state) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = i % 5 == 0 ? static_cast<char>(state >> 24) : static_cast<char>('a' + i % 23);
    }
    return bytes;
}

bool writeAll(const std::string& folder) {
    using testsupport::ZipWriter;
    bool ok = true;

    ZipWriter empty;
    ok = writeSeed(folder, "empty.qel", empty.bytes()) && ok;

    ZipWriter stored;
    stored.stored("readme.txt", "A stored member.");
    stored.stored("GUI\\Title.PNG", sample(3000, 1));
    stored.stored("folder/", "");
    ok = writeSeed(folder, "stored.qel", stored.bytes()) && ok;

    ZipWriter deflated;
    deflated.deflated("data/big.bin", sample(100000, 2));
    deflated.deflated("data/small.txt", "small");
    deflated.stored("data/raw.bin", sample(500, 3));
    ok = writeSeed(folder, "deflated.qel", deflated.bytes()) && ok;

    ZipWriter descriptor;
    // The options are set on the entry the call returns, before bytes() is asked for the archive.
    descriptor.deflated("a.txt", sample(4000, 4)).dataDescriptor = true;
    auto& bare = descriptor.stored("b.txt", sample(700, 5));
    bare.dataDescriptor = true;
    // The zip format makes the signature ahead of a data descriptor optional, so this member
    // covers the form without it.
    bare.descriptorSignature = false;
    ok = writeSeed(folder, "descriptor.qel", descriptor.bytes()) && ok;

    ZipWriter comment;
    comment.stored("x.txt", "behind a long comment");
    // The end record of a zip is 22 bytes plus the comment, so here it starts 2022 bytes before
    // the end and a reader must search backwards for it.
    comment.setComment(std::string(2000, '#'));
    ok = writeSeed(folder, "comment.qel", comment.bytes()) && ok;

    ZipWriter stub;
    stub.deflated("y.txt", sample(2000, 6));
    stub.setPrefix("MZ stub bytes before the archive", false);
    ok = writeSeed(folder, "prefix.qel", stub.bytes()) && ok;

    ZipWriter odd;
    odd.stored("../up.txt", "climbs");
    odd.stored("/abs.txt", "absolute");
    odd.stored("c:/drive.txt", "drive");
    // Method 12 is neither stored (0) nor deflated (8).
    odd.add("method12.bin", "not supported", 12);
    // These two names differ only in case, so a lookup that ignores case finds two candidates.
    odd.stored("dup.txt", "one");
    odd.stored("DUP.TXT", "two");
    ok = writeSeed(folder, "odd_names.qel", odd.bytes()) && ok;

    const std::string whole = deflated.bytes();
    // A zip keeps its central directory at the end, so the cut removes the directory along with
    // the later data.
    ok = writeSeed(folder, "truncated.qel", whole.substr(0, whole.size() / 2)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
