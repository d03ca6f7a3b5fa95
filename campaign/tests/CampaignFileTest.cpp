// The ".cam" file: whole and reference files written and read again, the
// grid reloaded on its own, every older version, and damaged files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/BmpFormat.h"
#include "engine/format/ImageFormatDevice.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/format/JpegFormat.h"
#include "engine/format/PcxFormat.h"
#include "engine/format/TargaFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameTime.h"
#include "game/entity/EntityStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::ByteBuilder;

// Red carries the shade, so pictures made with different shades differ, while green rises with x
// to at most 160 and blue with y to at most 120; no product overflows a byte.
Ref<ImageZAR> smallPicture(std::uint8_t shade) {
    Ref<Image24> source = makeRef<Image24>(Point(5, 3));
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 5; ++x)
            source->setPixel(Point(x, y),
                             Color(shade, static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 255));
    }
    return makeRef<ImageZAR>(*source, false);
}

/// A campaign with something in every part of the file.
void fillSampleCampaign(Campaign& campaign, std::int32_t width = 3, std::int32_t height = 2) {
    CoreMission alpha;
    alpha.name = "Alpha";
    alpha.missionFile = "missions/alpha.mis";
    alpha.locX = 12;
    alpha.state = CoreMission::UnCovered;
    CoreMission bunker;
    bunker.name = "Bunker";
    // The temporary folder's path is the one absolute form that isStoredMissionPath accepts, so
    // the file can be read back.
    bunker.missionFile = "/c:/$$current$$/bunker.sav";
    bunker.isBunker = true;
    // This is the colour a bunker gets on reading; another value would be replaced, and the second
    // write would differ from the first.
    bunker.color = ColorVector(0.0f, 1.0f, 0.6f);
    campaign.coreMissions = {alpha, bunker};
    SpecialMission special;
    special.name = "Wreck";
    special.missionFile = "missions/wreck.mis";
    special.shouldMorph = true;
    campaign.specialMissions = {special};
    RandomForce wolves;
    wolves.name = "wolves";
    wolves.alignment = "critter";
    wolves.minCount = 2;
    wolves.maxCount = 5;
    wolves.enabled = true;
    // Templates, levels and weights are parallel lists; a force whose lists differ in length makes
    // the read fail.
    wolves.templates = {"entities/wolf.ent", "entities/alpha_wolf.ent"};
    wolves.levels = {1, 4};
    wolves.weights = {10, 2};
    wolves.discKey = "W";
    // The default force covers empty lists and also makes two forces in all, which is why
    // forceWeights below has two entries per tile.
    campaign.randomForces = {wolves, RandomForce()};
    campaign.landscapes = {"missions/forest.mis"};
    campaign.prefabs = {"prefab_a"};
    campaign.gridWidth = width;
    campaign.gridHeight = height;
    campaign.cellSize = 60;
    campaign.resizeGrid();
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
            CampaignTile& tile = campaign.grid[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
            // Values that depend on the position let the tests name exact tiles: (1, 1) gets fog
            // 2, (2, 1) gets fog 3 % 3 = 0, and forceWeights at (2, 1) is {3, 3}.
            tile.fog = (x + y) % 3;
            tile.forceWeights = {x + 1, y + 2};
            tile.specialWeights = {5};
            tile.landscapeWeights = {x * y};
            // Pictures go only where x + y is even, so (0, 0) has one and (1, 0) has none, and
            // tiles of both kinds are written.
            if ((x + y) % 2 == 0) tile.image = smallPicture(static_cast<std::uint8_t>(x * 50));
        }
    }
    campaign.background = smallPicture(200);
    campaign.currentMissionFile = "missions/alpha.mis";
    campaign.bestOutdoorsman = 55;
    // The clock needs more than 32 bits, so a read or write through a narrower type would lose
    // part of it.
    campaign.gameClock = 1234567890123;
    campaign.nextEncounterCheck = 1234567000000;
    String entityBytes;
    // Six bytes with a zero in the middle: the size is set first and the bytes are copied in,
    // since a plain C string would end after "<e>".
    entityBytes.resize(6, '\0');
    std::memcpy(&entityBytes[0], "<e>\0\x01x", 6);
    campaign.carriedEntities = {makeRef<StringFile>(entityBytes)};
    campaign.variables.set("door", "open");
    campaign.viewX = 1.5f;
    campaign.viewY = 2.5f;
    campaign.partyX = 30.0f;
    campaign.partyY = 40.0f;
    campaign.quarterMasterRows = {{"tag", "entities/ammo.ent", 3}};
    campaign.stockTags = {"entities/ammo.ent"};
    campaign.stockCounts = {9};
    campaign.recruitRows = {{"r", "entities/recruit.ent", "add"}};
    RecruitPoolEntry recruit;
    recruit.entityData = makeRef<StringFile>(entityBytes);
    recruit.state = RecruitPoolEntry::Disabled;
    recruit.name = "entities/recruit.ent";
    campaign.recruitPool = {recruit, RecruitPoolEntry()};
    campaign.counters = {{"kills", 4}, {"days", 2}};
    campaign.openedMissions = {"Alpha"};
    campaign.journalMissions = {"Alpha"};
    campaign.journalBriefings = {"Go north."};
    campaign.completedMissions = {"Beta"};
    campaign.revealBonus = true;
    campaign.encounterBonus = true;
    campaign.experienceTotal = 777;
    campaign.leaderName = "Leader";
    campaign.portraitPaths[2] = "portraits/p.png";
    campaign.portraitValues[2] = 0.25f;
    campaign.travelFactor = 0.75f;
    campaign.toughGuy = true;
    campaign.visitedMissions = {"Alpha"};
    campaign.leaderLevel = 6;
    campaign.auxiliaryNames = {"aux"};
    campaign.extraMissionNames = {"extra"};
    campaign.missionKind = MissionKindCore;
    campaign.nextCampaignId = 8;
    campaign.squadGroups[1] = {3, 5};
    campaign.dayCycleClock = 4444;
    campaign.movieTitleKeys = {"intro"};
    campaign.movieFiles = {"movies/intro.avi"};
}

// Writes into memory and returns the bytes by length, zero bytes included. A failed write is
// reported but does not end the test, and whatever was written so far is returned.
std::string bytesOf(Campaign& campaign, bool reference) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    EXPECT_TRUE(campaign.write(out, nullptr, reference));
    return std::string(file->text().c_str(), file->text().length());
}

// Wraps the bytes in a memory file and returns the answer of read(). The copy is skipped for an
// empty string because text[0] would not exist; aFileCutAtAnyByteIsRefused starts with just that
// input.
bool readBytes(Campaign& campaign, const std::string& bytes, bool gridOnly = false, bool keepGridSize = false) {
    String text;
    text.resize(static_cast<std::uint32_t>(bytes.size()), '\0');
    if (!bytes.empty()) std::memcpy(&text[0], bytes.data(), bytes.size());
    Ref<StringFile> file = makeRef<StringFile>(text);
    BIStream in(true, file.get());
    return campaign.read(in, nullptr, gridOnly, keepGridSize, false);
}

class CampaignFileFormatTest : public testing::Test {
protected:
    CampaignFileFormatTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        // Backgrounds are decoded through the registered image devices, so these have to be there
        // before a file with a picture is read.
        imageFormatManager().addStandardDevices();
        drive.write("campaigns/readme.txt", "campaign files");
        // campaignFilePath is global and reading a reference file changes it, so the value is kept
        // here and put back by the destructor; otherwise one test's path would reach the next.
        savedPath_ = campaignFilePath;
    }
    ~CampaignFileFormatTest() override {
        fileManager().resetForTests();
        campaignFilePath = savedPath_;
    }

    testsupport::TempDrive drive;

private:
    String savedPath_;
};

// Reading and writing again must give the same bytes, which covers fields that no EXPECT below
// names. The checks in the loop hold for both kinds of file; tile weights and pictures are checked
// afterwards on a whole file because a reference file does not carry them.
TEST_F(CampaignFileFormatTest, wholeAndReferenceFilesReadBackAndWriteAgainByteForByte) {
    Campaign campaign;
    fillSampleCampaign(campaign);
    // A reference file stores this path, so it has to be set before bytesOf() writes one.
    campaignFilePath = "campaigns/world.cam";
    for (const bool reference : {false, true}) {
        const std::string written = bytesOf(campaign, reference);
        Campaign again;
        ASSERT_TRUE(readBytes(again, written)) << reference;
        EXPECT_EQ(bytesOf(again, reference), written) << reference;
        EXPECT_EQ(again.coreMissions.size(), 2u);
        EXPECT_STREQ(again.currentMissionFile.c_str(), "missions/alpha.mis");
        EXPECT_EQ(again.gameClock, 1234567890123);
        EXPECT_EQ(again.nextEncounterCheck, reference ? 1234567000000 : 0)
            << "the next encounter check goes with the rolls, in a reference file only";
        ASSERT_EQ(again.carriedEntities.size(), 1u);
        EXPECT_EQ(again.carriedEntities[0]->size(), 6);
        EXPECT_EQ(again.squadGroups[1], (std::vector<std::int32_t>{3, 5}));
        EXPECT_EQ(again.getFog(2, 1), 0);
        EXPECT_EQ(again.getFog(1, 1), 2);
    }
    Campaign whole;
    ASSERT_TRUE(readBytes(whole, bytesOf(campaign, false)));
    EXPECT_EQ(whole.cellSize, 60);
    EXPECT_EQ(whole.grid[2][1].forceWeights, (std::vector<std::int32_t>{3, 3}));
    EXPECT_TRUE(whole.grid[0][0].image);
    EXPECT_FALSE(whole.grid[1][0].image);
    ASSERT_TRUE(whole.background);
    EXPECT_EQ(whole.background->size().x, 5);
}

TEST_F(CampaignFileFormatTest, aBackgroundOfEveryRegisteredFormatReadsAndTheFileReadsOnPastIt) {
    const Color shade(200, 40, 90, 255);
    Ref<Image24> picture = makeRef<Image24>(Point(5, 3));
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 5; ++x) picture->setPixel(Point(x, y), shade);
    }
    // The PCX writer takes an indexed picture. The pixels all use entry 7 and every other entry is
    // black, so a wrong index or a lost palette gives black, far outside the colour limit below.
    Ref<Image8Pal> indexed = makeRef<Image8Pal>(Point(5, 3));
    Ref<Palette> palette = makeRef<Palette>();
    palette->colors().assign(256, Color(0, 0, 0, 255));
    palette->colors()[7] = shade;
    indexed->setPalette(palette);
    for (std::int32_t y = 0; y < 3; ++y) std::memset(indexed->row(y), 7, 5);
    formatfixtures::PngSpec png;
    png.width = 5;
    png.height = 3;
    for (int i = 0; i < 15; ++i) png.samples.insert(png.samples.end(), {shade.r, shade.g, shade.b});

    using Writer = std::function<std::int32_t(BOStream&)>;
    const std::vector<std::pair<std::string, Writer>> formats{
        {"bmp", [&](BOStream& out) { return writeBmpImage(*picture, out); }},
        {"png",
         [&](BOStream& out) {
             const std::string bytes = formatfixtures::encodePng(png);
             out.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
             return static_cast<std::int32_t>(bytes.size());
         }},
        {"jpeg", [&](BOStream& out) { return writeJpegImage(*picture, out, 90, nullptr); }},
        {"tga", [&](BOStream& out) { return writeTgaImage(*picture, out, false); }},
        {"pcx", [&](BOStream& out) { return writePcxImage(*indexed, out); }},
        {"zar",
         [&](BOStream& out) {
             makeRef<ImageZAR>(*picture, false)->write(out);
             return 1;
         }},
    };
    std::vector<ImageFormatDevice*> devices;
    imageFormatManager().listDevices(devices);
    std::set<std::string> registered;
    for (ImageFormatDevice* device : devices) registered.insert(device->extension().c_str());
    std::set<std::string> covered;
    for (const auto& format : formats) covered.insert(format.first);
    EXPECT_EQ(covered, registered) << "every registered format has its case";

    // The campaign without a background; the picture goes in after its flag.
    Campaign campaign;
    fillSampleCampaign(campaign);
    campaign.background = Ref<ImageZAR>();
    const std::string without = bytesOf(campaign, false);
    // Both files are the same up to the background's flag byte, 0 without and 1 with a picture, so
    // their first difference is the place of the flag. std::mismatch runs over the length of the
    // first file, which needs the second to be at least as long; the added picture makes it
    // longer.
    campaign.background = smallPicture(1);
    const std::string with = bytesOf(campaign, false);
    const std::size_t flag =
        static_cast<std::size_t>(std::mismatch(without.begin(), without.end(), with.begin()).first - without.begin());
    ASSERT_LT(flag, without.size());
    ASSERT_EQ(without[flag], '\0');

    for (const auto& [name, write] : formats) {
        SCOPED_TRACE(name);
        const formatfixtures::Written image = formatfixtures::writeWith(write);
        ASSERT_GT(image.answer, 0);
        // The flag is turned to 1 and the picture put straight after it with no length in front,
        // so the reader must stop exactly at the picture's end; a byte too many or too few would
        // shift the fields behind it.
        const std::string file = without.substr(0, flag) + '\x01' + image.bytes + without.substr(flag + 1);
        Campaign read;
        ASSERT_TRUE(readBytes(read, file));
        ASSERT_TRUE(read.background);
        EXPECT_EQ(read.background->size(), Point(5, 3));
        const Color middle = read.background->getPixel(Point(2, 1));
        // One limit serves all formats: the differences of the three channels together may reach
        // 24, since JPEG does not keep colours exactly.
        EXPECT_LE(std::abs(middle.r - shade.r) + std::abs(middle.g - shade.g) + std::abs(middle.b - shade.b), 24);
        // What follows the picture: the fog, then the state to the last field.
        EXPECT_EQ(read.getFog(1, 1), 2);
        EXPECT_STREQ(read.currentMissionFile.c_str(), "missions/alpha.mis");
        EXPECT_EQ(read.gameClock, 1234567890123);
        EXPECT_EQ(read.squadGroups[1], (std::vector<std::int32_t>{3, 5}));
        ASSERT_EQ(read.movieFiles.size(), 1u);
        EXPECT_STREQ(read.movieFiles[0].c_str(), "movies/intro.avi");
    }
}

// The state, such as the clock, the missions and the fog, comes from the reference file, while
// weights and pictures stay unset until load() reads the grid from the campaign file whose path
// the reference carried.
TEST_F(CampaignFileFormatTest, aReferenceFileGivesTheStateAndTheGridComesFromItsCampaignFile) {
    Campaign campaign;
    fillSampleCampaign(campaign);
    ASSERT_TRUE(campaign.save("campaigns/world.cam", nullptr, false));
    campaignFilePath = "campaigns/world.cam";
    const std::string reference = bytesOf(campaign, true);
    // Cleared so that the path checked below can only have come from the reference file.
    campaignFilePath = String();

    Campaign played;
    ASSERT_TRUE(readBytes(played, reference));
    EXPECT_STREQ(campaignFilePath.c_str(), "campaigns/world.cam");
    EXPECT_EQ(played.gameClock, campaign.gameClock);
    EXPECT_EQ(played.leaderLevel, 6);
    EXPECT_EQ(played.coreMissions.size(), 2u);
    ASSERT_EQ(played.grid.size(), 3u);
    ASSERT_EQ(played.grid[0].size(), 2u);
    EXPECT_EQ(played.getFog(1, 1), 2);
    // One zero per random force, and below one per special mission: the lists have their proper
    // length before the campaign file has been read.
    EXPECT_EQ(played.grid[2][1].forceWeights, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(played.grid[2][1].specialWeights, (std::vector<std::int32_t>{0}));
    EXPECT_FALSE(played.grid[0][0].image);
    EXPECT_FALSE(played.background);

    // The campaign file was made with fog 0 at (0, 0). Setting it to 1 first shows that the
    // grid-only load leaves the played fog alone while it fills in weights and pictures.
    played.setFog(0, 0, 1);
    ASSERT_TRUE(played.load(campaignFilePath, nullptr, true, false, false));
    EXPECT_EQ(played.grid[2][1].forceWeights, (std::vector<std::int32_t>{3, 3}));
    EXPECT_TRUE(played.grid[0][0].image);
    EXPECT_TRUE(played.background);
    EXPECT_EQ(played.getFog(0, 0), 1);
    EXPECT_EQ(played.getFog(1, 1), 2);
    EXPECT_EQ(played.cellSize, 60);
}

TEST_F(CampaignFileFormatTest, aGridOnlyReadOfAnotherSizeFailsAndLeavesTheCampaign) {
    Campaign other;
    fillSampleCampaign(other, 4, 2);
    ASSERT_TRUE(other.save("campaigns/other.cam", nullptr, false));
    Campaign played;
    fillSampleCampaign(played);
    // Removing one picture makes this campaign differ from a fresh sample, so a read that put the
    // picture back before noticing the size, 4 by 2 against 3 by 2, would show in the bytes.
    played.grid[0][0].image.reset();
    const std::string before = bytesOf(played, false);
    EXPECT_FALSE(played.load("campaigns/other.cam", nullptr, true, false, false));
    EXPECT_EQ(bytesOf(played, false), before);
    // A failed full read empties the campaign; a failed grid-only read must not, because the rest
    // of the campaign is still in use.
    EXPECT_FALSE(played.isEmpty());
}

TEST_F(CampaignFileFormatTest, anEmptyGridWritesTwoPairsOfZeroSizesAndNoTile) {
    Campaign campaign;
    const std::string bytes = bytesOf(campaign, false);
    // In order: the name and version, the reference flag, a grid of 0 by 0 with the default cell
    // size 75, no background, the fog's own 0 by 0, and the zero length of the current mission's
    // path. No tile record stands between them.
    const std::string expectedStart =
        ByteBuilder().cstr("<campaign>").cstr("21").u8(0).i32(0).i32(0).i32(75).u8(0).i32(0).i32(0).u32(0).str();
    EXPECT_EQ(bytes.substr(0, expectedStart.size()), expectedStart);
    Campaign again;
    ASSERT_TRUE(readBytes(again, bytes));
    EXPECT_TRUE(again.grid.empty());
}

TEST_F(CampaignFileFormatTest, aFileReadsABunkerInItsOwnColourWhateverItHeld) {
    // A block as another writer could have left it: red, and a bunker.
    struct PaintedBunkerFields : EntityStreamStruct {
        // The struct writes whatever colour it holds, with no rule tying it to the bunker flag, so
        // it can produce a red bunker under the field names a core mission is read by.
        void describeFields(EntityStream& stream) override {
            stream.transferString("Name", name, "Unknown", KindText, {}, 0, 2);
            stream.transferColor("Color", color, ColorVector(0.0f, 1.0f, 0.0f), 2);
            stream.transferBool("Is Bunker", bunker, false, KindBool, 2);
        }
        String name = "Bunker";
        ColorVector color{1.0f, 0.0f, 0.0f};
        bool bunker = true;
    } painted;
    Campaign campaign;
    std::string bytes = bytesOf(campaign, false);
    Ref<StringFile> block = makeRef<StringFile>();
    BOStream out(true, block.get());
    ASSERT_TRUE(painted.writeStream(out, false));
    // The core mission count follows the fog, the state and the positions.
    const std::string emptyCores = ByteBuilder().f32(50.0f).f32(50.0f).u32(0).str();
    const std::size_t at = bytes.find(emptyCores);
    ASSERT_NE(at, std::string::npos);
    // The count 0 becomes 1 and the painted block follows it; the bytes behind keep their order.
    // The search text takes in the two floats before the count because a lone zero count would
    // match in many places.
    bytes = bytes.substr(0, at) + ByteBuilder().f32(50.0f).f32(50.0f).u32(1).str() +
            std::string(block->text().c_str(), block->text().length()) + bytes.substr(at + emptyCores.size());
    ASSERT_TRUE(readBytes(campaign, bytes));
    ASSERT_EQ(campaign.coreMissions.size(), 1u);
    EXPECT_TRUE(campaign.coreMissions[0].isBunker);
    EXPECT_EQ(campaign.coreMissions[0].color.r, 0.0f);
    EXPECT_EQ(campaign.coreMissions[0].color.g, 1.0f);
    EXPECT_EQ(campaign.coreMissions[0].color.b, 0.6f);
}

TEST_F(CampaignFileFormatTest, aFailedSaveKeepsTheOldFileAndSaysSo) {
    Campaign campaign;
    fillSampleCampaign(campaign);
    ASSERT_TRUE(campaign.save("campaigns/world.cam", nullptr, false));
    const std::string old = drive.read("campaigns/world.cam");
    // Column 1 is now one tile short of gridHeight, so the write cannot complete. The old file
    // must still be whole afterwards, which means save() may not have spoilt it by the time the
    // write fails.
    campaign.grid[1].pop_back();
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(campaign.save("campaigns/world.cam", nullptr, false));
    EXPECT_TRUE(warnings.contains("Failed Campaign Write"));
    EXPECT_EQ(drive.read("campaigns/world.cam"), old);
    EXPECT_FALSE(campaign.load("campaigns/missing.cam", nullptr, false, false, false));
    EXPECT_TRUE(warnings.contains("Failed to open file (campaigns/missing.cam) for read"));
}

// ---- Older versions, laid out field by field as each version wrote them ----------------

void appendString(ByteBuilder& b, const char* text) { b.u32(static_cast<std::uint32_t>(std::strlen(text))).raw(text); }

/// A tile record; version 1 carries the fog.
void appendTile(ByteBuilder& b, std::int32_t version, std::int32_t fog, std::uint32_t forceWeightCount = 1) {
    b.cstr("<campaign_tile>").cstr(std::to_string(version));
    if (version < 2) b.i32(fog);
    b.u32(forceWeightCount);
    // At most four weights are written however many are announced, so a test can claim 0x10000000
    // of them without building a file of that size.
    for (std::uint32_t i = 0; i < forceWeightCount && i < 4; ++i) b.i32(7);
    b.u32(0).u32(0).u8(0);
}

/// What a hostile or older file may change in the layout.
struct OldCampaignShape {
    // The defaults describe a sound 2 by 1 grid, and a test changes just what it is about, so that
    // a refusal can be put down to that change. coreFlag reaches only versions 5 to 16,
    // nextEncounterCheck only version 23.
    std::int32_t coreFlag = 1;
    std::int32_t width = 2;
    std::int32_t height = 1;
    std::int32_t cellSize = 40;
    std::uint32_t tileForceWeights = 1;
    std::uint32_t carriedCount = 0;
    std::uint32_t forceLevels = 1;
    const char* missionPath = "missions/m1.mis";
    const char* currentMission = "missions/m1.mis";
    std::int64_t gameClock = 123456;
    std::int64_t nextEncounterCheck = 123000;
};

void appendGridSection(ByteBuilder& b, std::int32_t tileVersion, const OldCampaignShape& shape) {
    b.i32(shape.width).i32(shape.height).i32(shape.cellSize);
    // Two tiles are written whatever width and height claim, which lets a test announce a grid the
    // bytes cannot fill. In tile version 1 they carry fog 2 and 1.
    for (std::int32_t i = 0; i < 2; ++i) appendTile(b, tileVersion, 2 - i, shape.tileForceWeights);
    b.u8(0);
}

// Lays one version out by hand; the conditions on v mark where a field came, went or moved. Apart
// from the core mission block, which CoreMission writes itself, the bytes do not come from the
// campaign's own writer, so a mistake shared by its reader and writer would show.
std::string campaignFileOfVersion(std::int32_t v, const OldCampaignShape& shape = OldCampaignShape()) {
    ByteBuilder b;
    b.cstr("<campaign>").cstr(std::to_string(v));
    if (v > 3) b.u8(0);
    // Up to version 6 the fog lies in the tile records; from version 7 it has a block of its own
    // behind the grid: width 2, height 1, then 2 and 1. Both give the same fog, which the test
    // over all versions relies on.
    const std::int32_t tileVersion = v < 7 ? 1 : 2;
    if (v > 2) appendGridSection(b, tileVersion, shape);
    if (v > 6) b.i32(2).i32(1).i32(2).i32(1);
    if (v < 18) b.i32(99);
    if (v < 17) b.u8(1);
    appendString(b, shape.currentMission);
    if (v < 17) b.u8(0);
    b.i32(40).u64(static_cast<std::uint64_t>(shape.gameClock));
    b.u32(shape.carriedCount);
    b.cstr("varTableHeader").cstr("1").u32(1);
    appendString(b, "door");
    b.u32(1);
    appendString(b, "open");
    b.f32(1.0f).f32(2.0f).f32(3.0f).f32(4.0f);
    // Versions 1 and 2 put the grid behind the positions, later ones near the start.
    if (v < 3) appendGridSection(b, 1, shape);
    CoreMission alpha;
    alpha.name = "Alpha";
    alpha.missionFile = shape.missionPath;
    Ref<StringFile> block = makeRef<StringFile>();
    BOStream out(true, block.get());
    alpha.writeStream(out, false);
    b.u32(1).raw(std::string(block->text().c_str(), block->text().length()));
    b.u32(0);
    b.u32(1).cstr("<random_force>").cstr("2");
    appendString(b, "wolves");
    appendString(b, "critter");
    b.i32(1).i32(3).u8(1).u32(1);
    appendString(b, "entities/wolf.ent");
    // As many levels are written as announced, so with 2 levels against one template and one
    // weight the file stays in step, and the unequal lengths are what is left to refuse.
    b.u32(shape.forceLevels);
    for (std::uint32_t i = 0; i < shape.forceLevels; ++i) b.i32(2);
    b.u32(1).i32(5);
    appendString(b, "W");
    b.u32(0).u32(1);
    appendString(b, "prefab");
    b.u32(0).u32(0).u32(0).u32(0).u32(0).u32(1);
    appendString(b, "kills");
    b.i32(5);
    if (v > 1) {
        b.u32(0).u32(1);
        appendString(b, "Alpha");
        b.u32(1);
        appendString(b, "brief");
        b.u32(0);
    }
    // From version 5 to 16 the mission kind is taken from this byte; version 17 drops it and
    // writes the kind itself, 3, further down.
    if (v > 4 && v < 17) b.u8(static_cast<std::uint8_t>(shape.coreFlag));
    if (v > 5) b.u8(1).u8(0).u8(1);
    if (v > 7) b.i32(500);
    if (v > 8) {
        appendString(b, "Leader");
        for (int i = 0; i < 6; ++i) {
            appendString(b, "p.png");
            b.f32(0.5f);
        }
    }
    // Versions 10 to 13 carry one more byte here. A reader that passed over it in version 11, say,
    // would take travelFactor from the wrong place.
    if (v > 9 && v < 14) b.u8(0);
    if (v > 10) b.f32(0.5f);
    if (v > 11) b.u8(1);
    if (v > 12) {
        b.u32(1);
        appendString(b, "Alpha");
    }
    if (v > 14) b.i32(7);
    if (v > 15) b.u32(0).u32(0);
    if (v > 16) b.i32(3);
    if (v > 18) b.i32(12).u32(1).i32(4).u32(0).u32(0).u32(0).u32(0);
    if (v > 19) b.u64(999);
    if (v > 20) {
        b.u32(1);
        appendString(b, "title");
        b.u32(1);
        appendString(b, "movies/intro.avi");
    }
    if (v > 21) b.u32(777);
    if (v > 22) b.u64(static_cast<std::uint64_t>(shape.nextEncounterCheck));
    return b.str();
}

TEST_F(CampaignFileFormatTest, everyVersionReadsIntoTheRecordItCarries) {
    // Each row lists what one version gives, with the default where the field did not exist yet:
    // leader level is 10 until version 15 stores 7, travel factor 1.0 until version 11 stores 0.5.
    // A new version needs a row here and its step in campaignFileOfVersion.
    const struct {
        std::int32_t version;
        std::int32_t missionKind;
        bool bonuses;
        std::int32_t experience;
        const char* leaderName;
        float travelFactor;
        bool toughGuy;
        std::size_t visited;
        std::int32_t leaderLevel;
        std::int32_t nextCampaignId;
        std::int64_t dayCycleClock;
        std::size_t movies;
        std::uint32_t worldMapRolls;
        std::int64_t nextEncounterCheck = 0;
    } rows[] = {
        {1, 0, false, 0, "", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {2, 0, false, 0, "", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {3, 0, false, 0, "", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {4, 0, false, 0, "", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {5, 1, false, 0, "", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {6, 1, true, 0, "", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {7, 1, true, 0, "", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {8, 1, true, 500, "", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {9, 1, true, 500, "Leader", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {10, 1, true, 500, "Leader", 1.0f, false, 0, 10, 1, 0, 0, 0},
        {11, 1, true, 500, "Leader", 0.5f, false, 0, 10, 1, 0, 0, 0},
        {12, 1, true, 500, "Leader", 0.5f, true, 0, 10, 1, 0, 0, 0},
        {13, 1, true, 500, "Leader", 0.5f, true, 1, 10, 1, 0, 0, 0},
        {14, 1, true, 500, "Leader", 0.5f, true, 1, 10, 1, 0, 0, 0},
        {15, 1, true, 500, "Leader", 0.5f, true, 1, 7, 1, 0, 0, 0},
        {16, 1, true, 500, "Leader", 0.5f, true, 1, 7, 1, 0, 0, 0},
        {17, 3, true, 500, "Leader", 0.5f, true, 1, 7, 1, 0, 0, 0},
        {18, 3, true, 500, "Leader", 0.5f, true, 1, 7, 1, 0, 0, 0},
        {19, 3, true, 500, "Leader", 0.5f, true, 1, 7, 12, 0, 0, 0},
        {20, 3, true, 500, "Leader", 0.5f, true, 1, 7, 12, 999, 0, 0},
        {21, 3, true, 500, "Leader", 0.5f, true, 1, 7, 12, 999, 1, 0},
        {22, 3, true, 500, "Leader", 0.5f, true, 1, 7, 12, 999, 1, 777},
        {23, 3, true, 500, "Leader", 0.5f, true, 1, 7, 12, 999, 1, 777, 123000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        Campaign campaign;
        ASSERT_TRUE(readBytes(campaign, campaignFileOfVersion(row.version)));
        EXPECT_STREQ(campaign.currentMissionFile.c_str(), "missions/m1.mis");
        EXPECT_EQ(campaign.bestOutdoorsman, 40);
        EXPECT_EQ(campaign.gameClock, 123456);
        EXPECT_STREQ(campaign.variables.get("door").c_str(), "open");
        EXPECT_EQ(campaign.partyY, 4.0f);
        ASSERT_EQ(campaign.grid.size(), 2u);
        EXPECT_EQ(campaign.cellSize, 40);
        EXPECT_EQ(campaign.getFog(0, 0), 2);
        EXPECT_EQ(campaign.getFog(1, 0), 1);
        EXPECT_EQ(campaign.grid[1][0].forceWeights, (std::vector<std::int32_t>{7}));
        ASSERT_EQ(campaign.coreMissions.size(), 1u);
        EXPECT_STREQ(campaign.coreMissions[0].name.c_str(), "Alpha");
        ASSERT_EQ(campaign.randomForces.size(), 1u);
        EXPECT_STREQ(campaign.randomForces[0].discKey.c_str(), "W");
        EXPECT_EQ(campaign.counters["kills"], 5);
        EXPECT_EQ(campaign.journalBriefings.size(), row.version > 1 ? 1u : 0u);
        EXPECT_EQ(campaign.missionKind, row.missionKind);
        EXPECT_EQ(campaign.revealBonus, row.bonuses);
        EXPECT_EQ(campaign.experienceTotal, row.experience);
        EXPECT_STREQ(campaign.leaderName.c_str(), row.leaderName);
        EXPECT_EQ(campaign.travelFactor, row.travelFactor);
        EXPECT_EQ(campaign.toughGuy, row.toughGuy);
        EXPECT_EQ(campaign.visitedMissions.size(), row.visited);
        EXPECT_EQ(campaign.leaderLevel, row.leaderLevel);
        EXPECT_EQ(campaign.nextCampaignId, row.nextCampaignId);
        EXPECT_EQ(campaign.dayCycleClock, row.dayCycleClock);
        EXPECT_EQ(campaign.movieFiles.size(), row.movies);
        EXPECT_EQ(campaign.movieTitleKeys.size(), row.movies);
        EXPECT_EQ(campaign.worldMapRandom.seed, row.worldMapRolls);
        EXPECT_EQ(campaign.nextEncounterCheck, row.nextEncounterCheck);
    }
}

// A whole campaign, as the editor saves it, is version 21 laid out field by
// field and nothing after; the world map's rolls and next encounter check go
// only into a saved game's reference file, version 23, and come back from it.
TEST_F(CampaignFileFormatTest, aWholeFileIsWrittenAsVersion21AndOnlyAReferenceCarriesTheRollsAs23) {
    // The expected bytes are laid out by hand, so equality after reading and saving proves the
    // order and width of the fields of version 21, even of those no EXPECT names.
    const std::string laidOut = campaignFileOfVersion(21);
    Campaign campaign;
    ASSERT_TRUE(readBytes(campaign, laidOut));
    // Both values are set after reading, so the whole file would differ from the laid-out one if
    // it carried either.
    campaign.worldMapRandom.seed = 4242;
    campaign.nextEncounterCheck = 5000;
    ASSERT_TRUE(campaign.save("campaigns/whole.cam", nullptr, false));
    EXPECT_EQ(drive.read("campaigns/whole.cam"), laidOut) << "the editor's file, byte for byte";

    campaignFilePath = "campaigns/whole.cam";
    ASSERT_TRUE(campaign.save("campaigns/reference.cam", nullptr, true));
    const std::string reference = drive.read("campaigns/reference.cam");
    const std::string start = ByteBuilder().cstr("<campaign>").cstr("23").u8(1).str();
    EXPECT_EQ(reference.substr(0, start.size()), start);
    EXPECT_EQ(reference.substr(reference.size() - 12), ByteBuilder().u32(4242).u64(5000).str())
        << "the rolls and the next check end it";
    Campaign played;
    ASSERT_TRUE(readBytes(played, reference));
    EXPECT_EQ(played.readVersion, 23);
    EXPECT_EQ(played.worldMapRandom.seed, 4242u);
    EXPECT_EQ(played.nextEncounterCheck, 5000);
}

TEST_F(CampaignFileFormatTest, aVersionTenFileTakesTheMissionKindFromItsFlagByte) {
    // 1 and 9 both give kind 1 while 0 gives kind 2, so the byte counts as zero or not zero and is
    // not itself a kind number.
    for (const auto& [flag, kind] : {std::pair{1, 1}, std::pair{0, 2}, std::pair{9, 1}}) {
        OldCampaignShape shape;
        shape.coreFlag = flag;
        Campaign campaign;
        ASSERT_TRUE(readBytes(campaign, campaignFileOfVersion(10, shape)));
        EXPECT_EQ(campaign.missionKind, kind) << flag;
        EXPECT_EQ(campaign.nextCampaignId, 1);
        EXPECT_TRUE(campaign.movieFiles.empty());
        EXPECT_EQ(campaign.leaderLevel, 10);
    }
}

// ---- Damaged and hostile files ------------------------------------------------------------

TEST_F(CampaignFileFormatTest, hostileFilesAreRefusedAndLeaveAnEmptyOrUntouchedCampaign) {
    const struct {
        const char* name;
        OldCampaignShape shape;
    } cases[] = {
        {"carried count beyond the bytes",
         [] {
             OldCampaignShape s;
             // The count claims over a thousand million entries and none follow, so it has to be
             // held against the remaining bytes before room is made for them.
             s.carriedCount = 0x40000000;
             return s;
         }()},
        {"a grid of a million by a million",
         [] {
             OldCampaignShape s;
             s.width = 1000000;
             s.height = 1000000;
             return s;
         }()},
        {"a grid wider than allowed",
         [] {
             OldCampaignShape s;
             s.width = 2000;
             s.height = 1;
             return s;
         }()},
        {"a negative grid",
         [] {
             OldCampaignShape s;
             s.width = -2;
             return s;
         }()},
        {"cell size 0",
         [] {
             OldCampaignShape s;
             s.cellSize = 0;
             return s;
         }()},
        {"cell size over 1000",
         [] {
             OldCampaignShape s;
             s.cellSize = 1001;
             return s;
         }()},
        {"force lists of two lengths",
         [] {
             OldCampaignShape s;
             s.forceLevels = 2;
             return s;
         }()},
        {"a tile list longer than the file",
         [] {
             OldCampaignShape s;
             s.tileForceWeights = 0x10000000;
             return s;
         }()},
        {"an absolute mission path",
         [] {
             OldCampaignShape s;
             s.missionPath = "/etc/passwd.mis";
             return s;
         }()},
        {"a climbing mission path",
         [] {
             OldCampaignShape s;
             s.missionPath = "missions/../../x.mis";
             return s;
         }()},
        {"a drive in a mission path",
         [] {
             OldCampaignShape s;
             s.missionPath = "d:/x.mis";
             return s;
         }()},
        {"a mission that is no mission",
         [] {
             OldCampaignShape s;
             s.missionPath = "missions/x.exe";
             return s;
         }()},
        {"a climbing current mission",
         [] {
             OldCampaignShape s;
             // A backslash counts as a separator too, so this climbs just like "../x.sav". It
             // stands in the current mission, which goes by the same rule as a mission's own file.
             s.currentMission = "..\\x.sav";
             return s;
         }()},
        {"below the temporary folder",
         [] {
             OldCampaignShape s;
             // The start matches the temporary folder, but the ".." after it leads out again.
             s.currentMission = "/c:/$$current$$/../x.sav";
             return s;
         }()},
    };
    // What the world map holds: the grid these files share, so that a gridOnly
    // read whose grid section is sound changes nothing either.
    Campaign played;
    ASSERT_TRUE(readBytes(played, campaignFileOfVersion(21)));
    // The files hold fog 1 at (1, 0); with 0 here, a grid-only read that took the fog over would
    // change the bytes.
    played.setFog(1, 0, 0);
    const std::string before = bytesOf(played, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = campaignFileOfVersion(21, c.shape);
        Campaign campaign;
        // The campaign is filled first, so the empty state after the refusal shows that read()
        // cleared it, not that nothing was there.
        fillSampleCampaign(campaign);
        EXPECT_FALSE(readBytes(campaign, bytes));
        EXPECT_TRUE(campaign.isEmpty());
        EXPECT_TRUE(campaign.grid.empty());
        EXPECT_TRUE(campaign.randomForces.empty());
        // The answer is not checked because it may differ from case to case: damage behind the
        // grid section need not stop a grid-only read, while damage inside it must. The bytes have
        // to stay the same either way.
        readBytes(played, bytes, true);
        EXPECT_EQ(bytesOf(played, false), before);
    }
}

TEST_F(CampaignFileFormatTest, theWorldMapClockReadsWithinTheDatesTheGameShowsAndIsDamageBeyond) {
    // The range is closed at both ends: 0 and kLatestClockMs read, one step beyond either does
    // not. INT64_MAX / 3 is positive and fits the type, so neither the sign nor an overflow can
    // tell that it is out of range.
    const struct {
        const char* name;
        std::int64_t clock;
        bool reads;
    } cases[] = {
        {"the start", 0, true},
        {"the last date shown", GameTime::kLatestClockMs, true},
        {"one past it", GameTime::kLatestClockMs + 1, false},
        {"a third of the largest count", INT64_MAX / 3, false},
        {"the largest count", INT64_MAX, false},
        {"before the start", -1, false},
        {"the smallest count", INT64_MIN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OldCampaignShape shape;
        shape.gameClock = c.clock;
        Campaign campaign;
        EXPECT_EQ(readBytes(campaign, campaignFileOfVersion(21, shape)), c.reads);
        EXPECT_EQ(campaign.gameClock, c.reads ? c.clock : 0);
        // The moment of the next encounter check lies on the same clock: one
        // it can never reach would stop the checks for good.
        OldCampaignShape checked;
        // gameClock keeps its sound default here, so a refusal comes from the check alone. Version
        // 23 is needed since earlier ones do not carry this field.
        checked.nextEncounterCheck = c.clock;
        Campaign withCheck;
        EXPECT_EQ(readBytes(withCheck, campaignFileOfVersion(23, checked)), c.reads) << "the check's moment";
        EXPECT_EQ(withCheck.nextEncounterCheck, c.reads ? c.clock : 0);
    }
}

TEST_F(CampaignFileFormatTest, aFileCutAtAnyByteIsRefused) {
    Campaign sample;
    // The 2 by 1 grid matches that of the played campaign, without which the grid-only reads would
    // fail on size alone. A small file also matters because each shortened copy is read from its
    // start, so the work grows with the square of the length.
    fillSampleCampaign(sample, 2, 1);
    const std::string whole = bytesOf(sample, false);
    campaignFilePath = "campaigns/world.cam";
    const std::string reference = bytesOf(sample, true);
    Campaign played;
    fillSampleCampaign(played, 2, 1);
    played.setFog(0, 0, 1);
    // Taken after the fog change, so putting it back also restores fog 1 at (0, 0).
    const auto savedGrid = played.grid;
    testsupport::WarningCapture warnings;
    const Ref<ImageZAR> savedBackground = played.background;
    for (const std::string* file : {&whole, &reference}) {
        for (std::size_t n = 0; n < file->size(); ++n) {
            Campaign campaign;
            // A mission and one tile are put in first, so that the empty campaign after the
            // refusal is the work of read().
            campaign.coreMissions.resize(1);
            campaign.gridWidth = 1;
            campaign.gridHeight = 1;
            campaign.resizeGrid();
            ASSERT_FALSE(readBytes(campaign, file->substr(0, n))) << n;
            ASSERT_TRUE(campaign.isEmpty()) << n;
            ASSERT_TRUE(campaign.grid.empty()) << n;
            // Addresses are compared, not pixels: a refused grid-only read has to leave the very
            // same picture objects in place, so it must not replace a tile or the background
            // before the whole grid section has been read.
            const ImageZAR* picture = played.grid[0][0].image.get();
            const ImageZAR* background = played.background.get();
            if (readBytes(played, file->substr(0, n), true)) {
                // A cut after the grid section still gives the whole grid; start again from the same one.
                played.grid = savedGrid;
                played.background = savedBackground;
                continue;
            }
            ASSERT_EQ(played.grid.size(), 2u) << n;
            ASSERT_EQ(played.grid[0][0].image.get(), picture) << n;
            ASSERT_EQ(played.background.get(), background) << n;
            ASSERT_EQ(played.getFog(0, 0), 1) << n;
            ASSERT_EQ(played.cellSize, 60) << n;
        }
    }
}

TEST(CampaignFilePathTest, filesMayNameOnlyRelativeMissionsAndTheTemporaryFolder) {
    // No path here passes both checks. The empty path is accepted as a mission but not as a
    // campaign. Case and the direction of slashes do not matter, as in missions\a.SAV. A ".." is
    // refused even where the result stays inside, as in campaigns/../world.cam, and a name has to
    // stand before the extension, so missions/.mis fails.
    const struct {
        const char* path;
        bool mission;
        bool campaign;
    } cases[] = {
        {"", true, false},
        {"missions/a.mis", true, false},
        {"missions\\a.SAV", true, false},
        {"/c:/$$current$$/a.sav", true, false},
        {"/C:/$$CURRENT$$/random.sav", true, false},
        {"/c:/$$current$$/sub/a.sav", false, false},
        {"/c:/$$current$$/", false, false},
        {"/c:/a.mis", false, false},
        {"/tmp/a.mis", false, false},
        {"../a.mis", false, false},
        {"a/../../b.mis", false, false},
        {"c:a.mis", false, false},
        {"missions/a.txt", false, false},
        {".mis", false, false},
        {"campaigns/world.cam", false, true},
        {"campaigns/../world.cam", false, false},
        {"/c:/world.cam", false, false},
        {"missions/.mis", false, false},
        {"campaigns/.cam", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Campaign::isStoredMissionPath(c.path), c.mission) << c.path;
        EXPECT_EQ(Campaign::isStoredCampaignPath(c.path), c.campaign) << c.path;
    }
}

}  // namespace
