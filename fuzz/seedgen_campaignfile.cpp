// Writes seed inputs for fuzz_campaignfile: a whole campaign with tile
// pictures and a background, its reference file, an empty campaign, each
// behind the byte that picks the read, a cut copy, and the whole campaign with
// its background as a JPEG.
#include <algorithm>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "engine/file/StringFile.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/format/JpegFormat.h"
#include "engine/image/Image24.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"

namespace {

// Builds a picture 4 wide and 3 high whose first colour channel is the shade and whose second
// climbs by 60 per column: 0, 60, 120, 180, which still fits a byte. The rows are alike, so a
// picture holds four different colours, and two shades give two different pictures.
Ref<ImageZAR> seedPicture(std::uint8_t shade) {
    Ref<Image24> source = makeRef<Image24>(Point(4, 3));
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x)
            source->setPixel(Point(x, y), Color(shade, static_cast<std::uint8_t>(x * 60), 0, 255));
    }
    return makeRef<ImageZAR>(*source, false);
}

// Writes the campaign to a file in memory and puts the mode byte in front of the result. The text
// is copied with its length, because the form is binary and a NUL inside it would otherwise end
// the string early.
std::string campaignBytes(Campaign& campaign, bool reference, char mode) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    campaign.write(out, nullptr, reference);
    return std::string(1, mode) + std::string(file->text().c_str(), file->text().length());
}

/// The campaign with its background given as a JPEG: the picture follows
/// the background flag, in place of the bitmap the writer stores.
std::string withJpegBackground(Campaign& campaign) {
    // This reference keeps the picture alive while the campaign's own is cleared for the first
    // write. It is put back before the second write, so the caller's campaign leaves here as it
    // came.
    const Ref<ImageZAR> background = campaign.background;
    campaign.background = Ref<ImageZAR>();
    const std::string without = campaignBytes(campaign, false, 0);
    campaign.background = background;
    const std::string with = campaignBytes(campaign, false, 0);
    // The two forms differ only in the background, so the first differing byte is its flag.
    // std::mismatch is given no end for the second range, so the form with the picture must be at
    // least as long as the one without.
    const auto flag =
        static_cast<std::size_t>(std::mismatch(without.begin(), without.end(), with.begin()).first - without.begin());
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    // Finding no difference leaves flag at the size of the form, and a picture that could not be
    // encoded gives 0. Either way the result is an empty string, and the flag test comes first so
    // that nothing is encoded without a place to put it.
    if (flag >= without.size() || writeJpegImage(*background, out, 90, nullptr) == 0) return std::string();
    // With the flag at offset 100, bytes 0 to 99 are kept, byte 100 becomes 1, the JPEG follows,
    // and the form goes on from byte 101. Since flag is below the size, flag + 1 is a valid start
    // for substr even when nothing follows.
    return without.substr(0, flag) + '\x01' + std::string(file->text().c_str(), file->text().length()) +
           without.substr(flag + 1);
}

// Fills one campaign, then writes it several times with different mode bytes and flags.
bool write(const std::string& folder) {
    Campaign campaign;
    CoreMission start;
    start.name = "Start";
    start.missionFile = "missions/start.mis";
    campaign.coreMissions = {start};
    SpecialMission wreck;
    wreck.missionFile = "/c:/$$current$$/wreck.sav";
    campaign.specialMissions = {wreck};
    RandomForce wolves;
    wolves.name = "wolves";
    wolves.templates = {"entities/wolf.ent"};
    wolves.levels = {2};
    wolves.weights = {5};
    campaign.randomForces = {wolves};
    campaign.landscapes = {"missions/forest.mis"};
    campaign.gridWidth = 2;
    campaign.gridHeight = 1;
    campaign.cellSize = 50;
    // The width and height have to be set before this call, and the cells can be filled only after
    // it. The grid is indexed column first: at 2 by 1, grid[1][0] is the second cell.
    campaign.resizeGrid();
    campaign.grid[0][0].image = seedPicture(40);
    // One weight, matching the single entry put in randomForces above.
    campaign.grid[1][0].forceWeights = {3};
    campaign.setFog(1, 0, 2);
    campaign.background = seedPicture(200);
    campaign.currentMissionFile = "missions/start.mis";
    campaign.variables.set("door", "open");
    campaign.counters["kills"] = 2;
    campaign.squadGroups[0] = {1, 2};
    campaign.movieFiles = {"movies/a.avi"};
    campaign.movieTitleKeys = {"a"};
    campaignFilePath = "campaigns/world.cam";
    const std::string whole = campaignBytes(campaign, false, 0);
    Campaign empty;
    // The first three seeds hold the same campaign and differ in the leading byte alone: 0, 1 or
    // 2. The cut copy keeps that byte, since it takes the front half.
    const std::vector<seedwriter::Seed> seeds{
        {"whole.cam", whole},
        {"editor.cam", campaignBytes(campaign, false, 1)},
        {"gridonly.cam", campaignBytes(campaign, false, 2)},
        {"reference.cam", campaignBytes(campaign, true, 0)},
        {"empty.cam", campaignBytes(empty, false, 0)},
        {"cut.cam", whole.substr(0, whole.size() / 2)},
        {"jpeg_background.cam", withJpegBackground(campaign)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
