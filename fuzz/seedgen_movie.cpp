// Writes seed inputs for fuzz_movie into the folder given: small clips of
// the starter clip's kind and of plain pixels, one cut short, and bytes that are no movie.
#include <string>

#include "data/generators/movie/StarterClip.h"
#include "fuzz/SeedWriter.h"

namespace {

bool writeAll(const std::string& folder) {
    const std::string small = starterclip::clipBytes(48, 32, 4);
    return seedwriter::writeSeeds(folder,
                                  {{"clip_small", small},
                                   {"clip_wider_than_buffer", starterclip::clipBytes(96, 16, 2)},
                                   {"clip_one_frame", starterclip::clipBytes(8, 8, 1)},
                                   {"clip_plain", starterclip::clipBytes(40, 30, 3, starterclip::FrameKind::Plain24)},
                                   {"clip_cut", small.substr(0, small.size() * 2 / 3)},
                                   {"clip_header", small.substr(0, 400)},
                                   {"not_a_movie", std::string(256, 'q')}});
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
