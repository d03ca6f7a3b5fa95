// Writes seed inputs for fuzz_saveheader: a header with pictures and texts,
// a fresh one, a version-1 header and a cut copy.
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/image/Image24.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"
#include "game/save_header/SaveHeader.h"

namespace {

// Serialises into a memory-backed file. The length is passed explicitly because the header bytes
// contain NULs, at which a plain C string copy would stop.
std::string headerBytes(SaveHeader& header) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    header.write(out);
    return std::string(file->text().c_str(), file->text().length());
}

bool write(const std::string& folder) {
    SaveHeader full;
    full.campaignSave = 1;
    full.speechFile = "locale/game/m1.txt";
    full.leaderName = "Ada";
    full.location = "Harbour";
    full.dateText = "Day 2";
    Ref<Image24> picture = makeRef<Image24>(Point(6, 4));
    // Each pixel gets its own colour. The largest products, 5 * 40 = 200 and 3 * 60 = 180, fit a
    // byte; an eighth column (7 * 40 = 280) or a sixth row (5 * 60 = 300) would wrap in the casts.
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 6; ++x)
            picture->setPixel(Point(x, y),
                              Color(static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 9, 255));
    }
    full.thumbnail = makeRef<ImageZAR>(*picture, false);
    full.portraits[1] = makeRef<ImageZAR>(*picture, false);
    full.portraitValues = {30.0f, 0.0f, 12.5f, 0.0f, 0.0f, 1.0f};
    const std::string whole = headerBytes(full);
    SaveHeader fresh;
    std::string older = headerBytes(fresh);
    // Version 1: the tag's version digit and no speech file length.
    older[8] = '1';
    // Removes just the four length bytes, so it suits a header whose speech file is empty; with a
    // name set, as in the full header, its text would stay behind and shift the fields after it.
    older.erase(11, 4);
    const std::vector<seedwriter::Seed> seeds{
        {"whole.sav", whole},
        {"fresh.sav", headerBytes(fresh)},
        {"version1.sav", older},
        {"cut.sav", whole.substr(0, whole.size() / 2)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
