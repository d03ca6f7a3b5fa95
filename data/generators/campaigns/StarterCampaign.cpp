// Writes the starter campaign "campaigns/qel.cam": a world picture of our own
// (land, roads, a river with one bridge) cut into 75-pixel cells on a 12 x 8 grid, its
// movement map (red is the speed; the river is 0, which the party cannot
// cross), two story locations and a special location (its own missions, made
// by make_campaign_missions), three encounter forces, two
// encounter landscapes, the prefabs and the quartermaster and recruit rows.
// Its lists also go to "tables/campaign.txt", the table the campaign editor
// imports, and its pictures to "campaigns/maps/starter.png" and
// "starter_move.png", so the editor can import them again. With --check, compares the files already in the folder with
// what it would write and fails when one differs or is missing.
//
//   make_starter_campaign <data folder>          writes the files
//   make_starter_campaign --check <data folder>  exit 0 when they are current
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "data/generators/entities/StarterRecruits.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/gui/GeneratorOutputs.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace {

constexpr int kColumns = 12;
constexpr int kRows = 8;
constexpr int kCell = 75;
constexpr int kWorldWidth = kColumns * kCell;
constexpr int kWorldHeight = kRows * kCell;

enum Ground : std::uint8_t { kGrass = 0, kDryGrass, kRoad, kRiver, kBank, kGroundCount };

Color groundRgb(int r, int g, int b) {
    return Color(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 255);
}

const Color kGroundColours[kGroundCount] = {groundRgb(86, 120, 58), groundRgb(140, 138, 80), groundRgb(150, 120, 84),
                                            groundRgb(48, 84, 150), groundRgb(118, 104, 70)};
/// The movement map's red for each ground: roads are fastest, the river stops the party.
const std::uint8_t kGroundSpeed[kGroundCount] = {160, 128, 255, 0, 96};

/// The river's centre column at a row of the world picture: it winds down the map's middle.
int riverCentre(int y) { return 430 + ((y / 40) % 4 == 1 ? 12 : ((y / 40) % 4 == 3 ? -12 : 0)) + y / 12; }

/// Inside the segment's band of the half width (integer maths, so every build draws the same).
bool nearSegment(int x, int y, int x0, int y0, int x1, int y1, int halfWidth) {
    const std::int64_t sx = x1 - x0;
    const std::int64_t sy = y1 - y0;
    const std::int64_t px = x - x0;
    const std::int64_t py = y - y0;
    const std::int64_t lengthSquared = sx * sx + sy * sy;
    std::int64_t t = px * sx + py * sy;
    if (t < 0) t = 0;
    if (t > lengthSquared) t = lengthSquared;
    // The nearest point scaled by the squared length, to stay in integers.
    const std::int64_t ex = px * lengthSquared - sx * t;
    const std::int64_t ey = py * lengthSquared - sy * t;
    const std::int64_t reach = static_cast<std::int64_t>(halfWidth) * lengthSquared;
    return ex * ex + ey * ey <= reach * reach;
}

Ground groundAt(int x, int y) {
    // The one bridge joins the two banks' roads; elsewhere the river cannot be crossed.
    if (nearSegment(x, y, 380, 300, 520, 260, 5)) return kRoad;
    const int fromRiver = std::abs(x - riverCentre(y));
    if (fromRiver <= 14) return kRiver;
    if (fromRiver <= 18) return kBank;
    if (nearSegment(x, y, 60, 80, 380, 300, 5) || nearSegment(x, y, 380, 300, 150, 540, 5)) return kRoad;
    if (nearSegment(x, y, 520, 260, 840, 120, 5) || nearSegment(x, y, 520, 260, 760, 520, 5)) return kRoad;
    return ((x / 25 + y / 25) % 5 == 0) ? kDryGrass : kGrass;
}

Ref<ImageZAR> groundPicture(int left, int top, int width, int height, int step, const Color* palette) {
    Ref<Palette> colours = makeRef<Palette>();
    colours->replaceColors(std::vector<Color>(palette, palette + kGroundCount));
    Ref<Image8Pal> indices = makeRef<Image8Pal>(Point(width, height));
    indices->setPalette(colours);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(width, height));
    {
        ImageLock lockIndices(*indices);
        ImageLock lockAlpha(*alpha);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                indices->row(y)[x] = groundAt(left + x * step, top + y * step);
                alpha->row(y)[x] = 255;
            }
        }
    }
    return makeRef<ImageZAR>(*indices, *alpha, false);
}

CoreMission coreLocation(const char* name, int x, int y, const char* file, std::int32_t state) {
    CoreMission mission;
    mission.name = name;
    mission.locX = x;
    mission.locY = y;
    mission.missionFile = file;
    mission.state = state;
    return mission;
}

/// A campaign's first fights: a new game's squad is one or two members, so
/// a force meets it one or two strong and at the lowest level.
RandomForce encounterForce(const char* name, const char* alignment, std::vector<String> templates) {
    RandomForce force;
    force.name = name;
    force.alignment = alignment;
    force.minCount = 1;
    force.maxCount = 2;
    force.enabled = true;
    force.discKey = name;
    force.levels.assign(templates.size(), 1);
    force.weights.assign(templates.size(), 1);
    force.templates = std::move(templates);
    return force;
}

void fillStarterCampaign(Campaign& campaign) {
    campaign.gridWidth = kColumns;
    campaign.gridHeight = kRows;
    campaign.cellSize = kCell;
    // The party stands at the outpost, where a new game begins: back on the
    // world map it is where it left, and a click on it goes in again.
    campaign.partyX = 150.0f;
    campaign.partyY = 150.0f;

    campaign.coreMissions.push_back(
        coreLocation("qel_outpost", 150, 150, "campaigns/missions/qel/outpost.mis", CoreMission::UnCovered));
    // The ferry is marked from the start, as a place not yet known by name:
    // a covered place takes no click, and nothing would uncover it.
    campaign.coreMissions.push_back(
        coreLocation("qel_ferry", 700, 420, "campaigns/missions/qel/ferry.mis", CoreMission::UnCovered));
    SpecialMission wreck;
    wreck.name = "qel_wreck";
    wreck.locX = 250;
    wreck.locY = 470;
    wreck.missionFile = "campaigns/missions/qel/wreck.mis";
    campaign.specialMissions.push_back(wreck);
    // A new game begins at the first story location, as the table import sets it.
    campaign.currentMissionFile = campaign.coreMissions.front().missionFile;

    // The world map's later rolls of a meeting start with a head start that
    // lands on the first force whatever a tile weighs: about half the meetings
    // bring it along. It is a lone stray, so a pair or a triple stays a fight
    // a new squad wins; no tile weighs it, so no meeting is only a stray.
    campaign.randomForces.push_back(encounterForce("qel_strays", "critter", {"entities/characters/Rat.ent"}));
    // Raiders without a Vorrak: its hide outlasts a new squad's guns.
    campaign.randomForces.push_back(encounterForce("qel_raiders", "bad", {startertemplates::kRaiderCharacter}));
    campaign.randomForces.push_back(
        encounterForce("qel_vermin", "critter", {"entities/characters/Rat.ent", "entities/characters/Dog.ent"}));
    campaign.landscapes = {"campaigns/missions/qel/fields.mis", "campaigns/missions/qel/riverbank.mis"};
    for (const starterrecruits::Recruit& premade : starterrecruits::kPremades)
        campaign.prefabs.emplace_back(starterrecruits::premadePath(premade).c_str());
    campaign.quarterMasterRows.push_back({"qel_start", "entities/items/ammo/rounds9mm.ent", 40});
    campaign.quarterMasterRows.push_back({"qel_ferry", "entities/items/food/fruitFood.ent", 6});
    campaign.recruitRows.push_back({"qel_ferry", "entities/characters/Sereth.ent", "disabled"});
    // The outpost's recruit master offers these from the start: named people,
    // not a bare race template.
    for (const starterrecruits::Recruit& recruit : starterrecruits::kRecruits)
        campaign.recruitRows.push_back({"qel_start", String(starterrecruits::templatePath(recruit).c_str()), "add"});

    campaign.resizeGrid();
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            CampaignTile& tile = campaign.grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
            tile.image = groundPicture(column * kCell, row * kCell, kCell, kCell, 1, kGroundColours);
            // Raiders keep to the roads' country in the west, vermin to the east
            // bank (a meeting's first force is the first a tile weighs). A tile
            // that weighs any force meets about once in a hundred checks, one
            // each tenth of a second of travel, whatever the weight; the way from
            // the outpost to the ferry makes about 130 checks outside the places'
            // rings, so a new player meets one or two meetings on it. Weighing
            // only the wild ground off the roads would leave that way with none:
            // it runs beside the road.
            tile.forceWeights = {0, column < kColumns / 2 ? 1 : 0, column < kColumns / 2 ? 0 : 1};
            tile.specialWeights = {row >= kRows / 2 && column < kColumns / 2 ? 1 : 0};
            tile.landscapeWeights = {1, 1};
            // The land is known to the player, only not yet walked: the map shows
            // it dimmed, roads, river and bridge, and no key scrolls into black.
            tile.fog = 1;
        }
    }
    // The movement map is read at half the world's scale.
    Color speeds[kGroundCount];
    for (int i = 0; i < kGroundCount; ++i) speeds[i] = groundRgb(kGroundSpeed[i], kGroundSpeed[i], kGroundSpeed[i]);
    campaign.background = groundPicture(0, 0, kWorldWidth / 2, kWorldHeight / 2, 2, speeds);
}

std::string campaignFileBytes() {
    Campaign campaign;
    fillStarterCampaign(campaign);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        if (!campaign.write(out, nullptr, false) || out.failed()) return {};
    }
    return std::string(file->text().c_str(), file->text().length());
}

void appendPngBytes(png_structp png, png_bytep data, std::size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void ignorePngFlush(png_structp) {}

/// The ground over the whole world as an 8-bit palette PNG at the step's scale, for the
/// campaign editor's import; empty when libpng fails.
std::string groundPng(int width, int height, int step, const Color* palette) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> rows(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rows[static_cast<std::size_t>(y * width + x)] = groundAt(x * step, y * step);
    std::vector<png_bytep> rowPointers(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rowPointers[static_cast<std::size_t>(y)] = &rows[static_cast<std::size_t>(y * width)];
    png_color colours[kGroundCount];
    for (int i = 0; i < kGroundCount; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    // Read again after a longjmp out of libpng: volatile keeps it out of a register.
    volatile bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, appendPngBytes, ignorePngFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, colours, kGroundCount);
        png_set_rows(png, info, rowPointers.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return written ? bytes : std::string();
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string str(const String& text) { return std::string(text.c_str(), text.length()); }

/// The campaign's lists as the table the campaign editor imports, so it can make the file again.
std::string campaignTableText() {
    Campaign campaign;
    fillStarterCampaign(campaign);
    const auto stateWord = [](std::int32_t state) {
        return state == CoreMission::UnCovered ? "uncovered" : (state == CoreMission::Visited ? "visited" : "covered");
    };
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string text =
        "// The starter campaign's lists, made by make_starter_campaign with campaigns/qel.cam.\n\ncores = {\n";
    for (const CoreMission& m : campaign.coreMissions)
        text += "    " +
                quoted(str(m.missionFile) + ";" + str(m.name) + ";" + std::to_string(m.radius) + ";" +
                       stateWord(m.state) + ";" + flag(m.isBunker)) +
                "\n";
    text += "}\n\nspecials = {\n";
    for (const SpecialMission& m : campaign.specialMissions)
        text += "    " +
                quoted(str(m.missionFile) + ";" + str(m.name) + ";" + std::to_string(m.radius) + ";" +
                       flag(m.shouldMorph) + ";" + flag(m.onceOnly)) +
                "\n";
    text += "}\n\nforces = {\n";
    for (const RandomForce& f : campaign.randomForces) {
        text += "    { " + quoted(str(f.name) + ";" + str(f.alignment) + ";" + std::to_string(f.minCount) + ";" +
                                  std::to_string(f.maxCount) + ";" + flag(f.enabled) + ";" + str(f.discKey));
        for (std::size_t i = 0; i < f.templates.size(); ++i)
            text += "\n      " + quoted(str(f.templates[i]) + ";" + std::to_string(f.levels[i]) + ";" +
                                        std::to_string(f.weights[i]));
        text += " }\n";
    }
    const auto list = [&](const char* key, const std::vector<String>& entries) {
        text += std::string("}\n\n") + key + " = {\n";
        for (const String& entry : entries) text += "    " + quoted(str(entry)) + "\n";
    };
    list("landscapes", campaign.landscapes);
    list("prefabs", campaign.prefabs);
    text += "}\n\nquarterMaster = {\n";
    for (const QuarterMasterRow& row : campaign.quarterMasterRows)
        text += "    " + quoted(str(row.tag) + ";" + std::to_string(row.count) + ";" + str(row.item)) + "\n";
    text += "}\n\nrecruitsPool = {\n";
    for (const RecruitRow& row : campaign.recruitRows)
        text += "    " + quoted(str(row.tag) + ";" + str(row.stateWord) + ";" + str(row.templatePath)) + "\n";
    return text + "}\n";
}

std::vector<starter::Output> outputs() {
    Color speeds[kGroundCount];
    for (int i = 0; i < kGroundCount; ++i) speeds[i] = groundRgb(kGroundSpeed[i], kGroundSpeed[i], kGroundSpeed[i]);
    return {{"campaigns/qel.cam", campaignFileBytes()},
            {"tables/campaign.txt", campaignTableText()},
            {"campaigns/maps/starter.png", groundPng(kWorldWidth, kWorldHeight, 1, kGroundColours)},
            // At the world's size: the editor's import halves it into the campaign's movement map.
            {"campaigns/maps/starter_move.png", groundPng(kWorldWidth, kWorldHeight, 1, speeds)}};
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, outputs, " (run make_starter_campaign on the data folder)");
}
