/*
 * Keeps the state of a campaign and the rules that change it: mission records, visited and
 * completed lists, journal briefings and random encounters. Mission records pass through an
 * EntityStream field by field, and story missions are then looked up by name to be marked visited,
 * briefed or completed. For an encounter, one step turns a named force into template names and
 * levels, and another varies a member that already exists as an entity in the World. Both take
 * their random numbers from a function the caller supplies, so the number and order of draws are
 * part of their behaviour.
 */
#include "campaign/Campaign.h"

#include <algorithm>
#include <cstring>

#include "campaign/CampaignInternal.h"
#include "common/colours/ColourTables.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/math/Random.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BIStream.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityStream.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/MPlayerHeader.h"
#include "game/world/World.h"

// Null while no campaign is set, so readers such as isToughGuy test it first.
Campaign* theCampaign = nullptr;
String campaignFilePath;

namespace {

constexpr const char* kSource = "campaign/campaign";

using campaigninternal::sameNoCase;

// The position of each word is the state's numeric value, which CoreMission::describeFields relies
// on in both directions. Reordering the list would change the meaning of stored numbers.
const std::vector<String>& stateChoices() {
    static const std::vector<String> list{String("Covered"), String("UnCovered"), String("Visited")};
    return list;
}

/// The path of a mission's text table: a saved game's header names it first,
/// else the mission's multiplayer header; false when neither can be read.
bool findMissionTextTable(const String& missionFile, String& path) {
    SaveHeader header;
    if (header.readFromFile(missionFile)) {
        path = header.speechFile;
        return true;
    }
    MPlayerHeader info;
    // The path is written only on success, so a caller that gets false still has its own value in
    // it.
    if (!World::readMissionInfo(missionFile, info)) return false;
    path = info.speechFilePath;
    return true;
}

/// The value of the first key, in key order, naming a mission briefing.
String briefingOf(const Dictionary& table) {
    for (const auto& [key, value] : table.entries()) {
        const char* text = key.c_str();
        // Both fragments must occur in the key, in any position and with this exact case. A table
        // with no such key gives an empty string, not an error.
        if (std::strstr(text, "MISSION_") != nullptr && std::strstr(text, "_BRIEF") != nullptr) return value;
    }
    return String();
}

}  // namespace

// ---- Element records -------------------------------------------------------------

void CampaignMission::describeFields(EntityStream& stream) {
    stream.transferString("Name", name, "Unknown", KindText, {}, 0, 2);
    stream.transferInt("Loc x", locX, 0, KindInt, 0);
    stream.transferInt("Loc y", locY, 0, KindInt, 0);
    stream.transferColor("Color", color, ColorVector(0.0f, 1.0f, 0.0f), 2);
    stream.transferInt("Radius", radius, 50, KindInt, 2);
    stream.transferMissionPath("MissionFile", missionFile, "", 2);
}

// The state travels as a word: the number picks a word, the stream may replace it, and the word is
// turned back into a number. State 2 goes out as "Visited" and comes back as 2.
void CoreMission::describeFields(EntityStream& stream) {
    CampaignMission::describeFields(stream);
    const std::vector<String>& choices = stateChoices();
    // The clamp keeps a state outside 0 to 2 from indexing past the list: 7 is treated as 2, and
    // -1 as 0.
    String word = choices[static_cast<std::size_t>(std::clamp(state, 0, 2))];
    stream.transferChoice("State", word, "Covered", choices, 0, 2);
    // Reset first, so that a word matching none of the choices leaves the mission Covered.
    state = Covered;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (word == choices[i]) state = static_cast<std::int32_t>(i);
    }
    stream.transferBool("Is Bunker", isBunker, false, KindBool, 2);
    stream.transferBool("vehicleMission", vehicleMission, false, KindBool, 0);
    stream.transferBool("specialMission", specialMission, false, KindBool, 0);
    // Bunkers are drawn in their own colour whatever a file or an edit says.
    if (isBunker) color = ColorVector(0.0f, 1.0f, 0.6f);
}

// A vehicle mission shows its raw name. For the others the text is looked up once and kept in
// displayName, because genericMissionText loads its table on each call; a lookup that finds
// nothing is repeated next time.
String CoreMission::getDisplayName() {
    if (vehicleMission) return name;
    if (displayName.empty()) displayName = genericMissionText(name);
    return displayName;
}

void SpecialMission::describeFields(EntityStream& stream) {
    CampaignMission::describeFields(stream);
    stream.transferBool("Should Morph", shouldMorph, false, KindBool, 2);
    stream.transferBool("Once Only", onceOnly, true, KindBool, 2);
}

// ---- Lifecycle ---------------------------------------------------------------------

Campaign::Campaign() { clear(); }

Campaign::~Campaign() { clear(); }

// Constructor and destructor both run this, so it defines what a fresh campaign looks like. A
// field left out here would carry its old value into a campaign that is cleared and used again.
void Campaign::clear() {
    leaderLevel = 10;
    bestOutdoorsman = 0;
    revealBonus = travelBonus = encounterBonus = false;
    travelFactor = 1.0f;
    gameClock = dayCycleClock = 0;
    dateStepTaken = false;
    worldMapRandom = Random();
    worldMapRandomKept = false;
    nextEncounterCheck = 0;
    readVersion = 0;
    experienceTotal = 0;
    toughGuy = false;
    viewX = viewY = 0.0f;
    partyX = partyY = 50.0f;
    gridWidth = gridHeight = 0;
    cellSize = 75;
    nextCampaignId = 1;
    variables.removeAll();
    carriedEntities.clear();
    encounterForces.clear();
    prefabs.clear();
    coreMissions.clear();
    specialMissions.clear();
    randomForces.clear();
    landscapes.clear();
    quarterMasterRows.clear();
    stockTags.clear();
    stockCounts.clear();
    recruitPool.clear();
    for (std::vector<String>* list :
         {&movieTitleKeys, &movieFiles, &visitedMissions, &auxiliaryNames, &extraMissionNames, &openedMissions,
          &journalMissions, &journalBriefings, &completedMissions}) {
        list->clear();
    }
    for (std::vector<std::int32_t>& group : squadGroups) group.clear();
    counters.clear();
    // The grid dimensions were set to 0 above, so this rebuilds the grid for an empty map. Whoever
    // sets new dimensions must call resizeGrid again before touching tiles.
    releaseGrid();
    resizeGrid();
    currentMissionFile = String();
    missionKind = MissionKindNone;
    carryClock = false;
}

void Campaign::beginNewGame() {
    variables.set(String(kOptionalTownVariable), String("FALSE"));
    // Runs before the starting mission is marked below. That one goes through addVisitedMission,
    // which skips names already present, so a mission that was Visited from the start is not
    // listed twice.
    for (const CoreMission& mission : coreMissions) {
        if (mission.state == CoreMission::Visited) visitedMissions.push_back(mission.name);
    }
    // The game begins inside its current mission, skipping the world map: a
    // story location entered so is visited and entered as a story location,
    // as one the party walks into, so leaving it keeps its state for a
    // revisit (not the wilderness' file) and a save names the place.
    if (currentMissionFile.empty()) return;
    // Only the first story mission with the current file is entered; special missions sharing that
    // file are passed over. With no match, missionKind stays as it was.
    for (CoreMission& mission : coreMissions) {
        if (mission.specialMission || !sameNoCase(mission.missionFile, currentMissionFile)) continue;
        mission.state = CoreMission::Visited;
        addVisitedMission(mission.name);
        missionKind = MissionKindCore;
        return;
    }
}

// ---- Queries -----------------------------------------------------------------------

bool Campaign::isEncounterMission() const {
    return missionKind == MissionKindRandomEncounter || missionKind == MissionKindCoreEncounter ||
           missionKind == MissionKindVehicleSite;
}

// A revisited place is loaded from its saved state, so the "sav" extension of the current file is
// what tells it from a first visit.
bool Campaign::isRevisit() const {
    String extension;
    FileManager::splitPath(currentMissionFile, nullptr, nullptr, &extension);
    return sameNoCase(extension, String("sav"));
}

// A pending encounter takes precedence over the mission file, and only the first force in the list
// counts. An unknown force gives "Z" with a warning; without forces the key is the file's name
// without folder or extension.
String Campaign::currentMissionDiscKey() const {
    if (!encounterForces.empty()) {
        const std::int32_t index = findRandomEncounter(encounterForces.front());
        if (index >= 0) return randomForces[static_cast<std::size_t>(index)].discKey;
        reportWarning(kSource, 200, "invalid random encounter");
        return String("Z");
    }
    String name;
    FileManager::splitPath(currentMissionFile, nullptr, &name, nullptr);
    return name;
}

// The pointer refers to an element of coreMissions, so adding or removing missions makes it
// invalid. If names repeat, the first one wins.
CoreMission* Campaign::findCoreMission(const String& key) {
    for (CoreMission& mission : coreMissions) {
        if (sameNoCase(mission.name, key)) return &mission;
    }
    return nullptr;
}

// Gives -1 when no force has the name; test for that before using the result as an index.
std::int32_t Campaign::findRandomEncounter(const String& name) const {
    for (std::size_t i = 0; i < randomForces.size(); ++i) {
        if (randomForces[i].name == name) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool Campaign::isMissionComplete(const String& key) const {
    return std::any_of(completedMissions.begin(), completedMissions.end(),
                       [&](const String& done) { return sameNoCase(done, key); });
}

// ---- Journal and mission lists -------------------------------------------------------

void Campaign::addVisitedMission(const String& key) {
    if (std::find(visitedMissions.begin(), visitedMissions.end(), key) == visitedMissions.end())
        visitedMissions.push_back(key);
}

void Campaign::queueOpenedMission(const String& key) { openedMissions.push_back(key); }

// Nothing changes unless the mission exists and its file can be read. After that, journalMissions
// and journalBriefings each grow by one entry, even when the briefing is empty, so that equal
// positions belong together. Collecting the same key again adds another pair.
void Campaign::collectBriefing(const String& key) {
    CoreMission* mission = findCoreMission(key);
    if (mission == nullptr) return;
    String tablePath;
    if (!findMissionTextTable(mission->missionFile, tablePath)) return;
    mission->state = CoreMission::Visited;
    const String name = mission->name;
    addVisitedMission(name);
    journalMissions.push_back(key);
    Dictionary table;
    if (!tablePath.empty()) table.Load(tablePath);
    journalBriefings.push_back(briefingOf(table));
}

// The key is recorded even if no story mission carries it, and isMissionComplete will then report
// it as done. A mission that is found turns grey.
void Campaign::completeMission(const String& key) {
    completedMissions.push_back(key);
    if (CoreMission* mission = findCoreMission(key)) mission->color = ColorVector(0.8f, 0.8f, 0.8f);
}

void Campaign::removeCoreMission(std::size_t index) {
    if (index < coreMissions.size()) coreMissions.erase(coreMissions.begin() + static_cast<std::ptrdiff_t>(index));
}

// Each tile's specialWeights runs parallel to specialMissions, so the same position must go from
// both. Removing mission 1 turns a tile's weights 5, 0, 7 into 5, 7.
void Campaign::removeSpecialMission(std::size_t index) {
    if (index >= specialMissions.size()) return;
    specialMissions.erase(specialMissions.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::vector<CampaignTile>& column : grid) {
        for (CampaignTile& tile : column) {
            // A tile whose list fell out of step keeps what it has.
            if (index < tile.specialWeights.size())
                tile.specialWeights.erase(tile.specialWeights.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
}

// ---- Random encounters -----------------------------------------------------------------

std::int32_t Campaign::encounterMemberLevel(std::int32_t baseLevel) const {
    // Encounters lean toward the squad's level: at most 3 below and 6 above the template's own.
    const std::int64_t difference = std::clamp<std::int64_t>(std::int64_t{leaderLevel} - baseLevel, -3, 6);
    // With leaderLevel 10, a base of 5 becomes 10, a base of 2 becomes 8 (capped at +6) and a base
    // of 20 becomes 17 (capped at -3). The floor of 1 catches low bases: 3 with a leader at 0
    // would otherwise give 0. The sums are 64-bit so extreme levels cannot overflow.
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, std::int64_t{baseLevel} + difference));
}

// Appends to both lists in step, one template and one level per member, and leaves existing
// entries alone. The draw function must return non-negative numbers. One draw sets the group's
// size, then each member takes one more.
void Campaign::pickEncounterMembers(const String& name, std::vector<String>& templates,
                                    std::vector<std::int32_t>& levels,
                                    const std::function<std::int32_t()>& draw) const {
    const std::int32_t index = findRandomEncounter(name);
    if (index < 0) return;
    const RandomForce& force = randomForces[static_cast<std::size_t>(index)];
    // The three lists are parallel; if their lengths differ, only positions present in all of them
    // are used.
    const std::size_t count = std::min({force.templates.size(), force.levels.size(), force.weights.size()});
    if (count == 0) return;
    std::uint16_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total = static_cast<std::uint16_t>(total + force.weights[i]);
    const float low = static_cast<float>(force.minCount);
    const float high = static_cast<float>(force.maxCount);
    const float drawn = low + static_cast<float>(draw()) * Random::kUnitScale * (high - low);
    // Written as a negation so that a NaN also ends here. The fraction is dropped later: 3.5 gives
    // 3 members.
    if (!(drawn >= 1.0f)) return;
    // Must come before the loop below, which divides by total.
    if (total == 0) {
        reportWarning("campaign/campaign", 700, "random encounter '%s' - weights add up to 0", name.c_str());
        return;
    }
    // Counts come from files: a damaged record must not flood the map.
    const auto members = static_cast<std::int32_t>(std::min(drawn, static_cast<float>(kMaxEncounterMembers)));
    for (std::int32_t n = 0; n < members; ++n) {
        const std::int64_t pick = draw() % total;
        std::int64_t running = 0;
        // Weighted choice by running sum. With weights 5, 3, 2 the total is 10: picks 0 to 4 take
        // the first template, 5 to 7 the second, 8 and 9 the third. A weight of 0 is never chosen.
        for (std::size_t i = 0; i < count; ++i) {
            running += force.weights[i];
            if (running > pick) {
                templates.push_back(force.templates[i]);
                levels.push_back(encounterMemberLevel(force.levels[i]));
                break;
            }
        }
    }
}

void Campaign::varyEncounterMember(EntityHandle handle, const TintEntry& forceTint,
                                   const std::function<std::int32_t()>& draw) const {
    Entity* member = theWorld != nullptr ? handle.resolve() : nullptr;
    if (member == nullptr || member == theWorld->getNullEntity() || member->deleted) return;
    // Drawn once per member, then compared with a separate share for each item, so a low threshold
    // strips most of the inventory and a high one leaves most of it.
    const std::int32_t threshold = draw() % 100;
    for (EntityHandle itemHandle : member->getInventory(false)) {
        // Drawn before the item is checked, so skipped items still use up a number and the later
        // draws stay in place.
        const std::int32_t share = draw() % 100;
        Entity* item = itemHandle.resolve();
        if (item == nullptr || item == theWorld->getNullEntity() || item->deleted) continue;
        // With threshold 60, an item drawing 75 is emptied and removed, while a stack of 50
        // drawing 40 shrinks to 20. A single item within the threshold stays whole, but a stack of
        // 2 drawing 30 rounds down to 0 and is removed.
        if (share > threshold) {
            item->setCount(0);
        } else if (item->getCount() > 1) {
            item->setCount(item->getCount() * share / 100);
        }
        if (item->getCount() < 1) item->remove();
    }
    // Creatures that cannot throw have no team layer to tint.
    const Sprite* sprite = member->currentSprite();
    // A member without a sprite is not exempt: it gets the team tint.
    const bool keepTeamTint = sprite != nullptr && !sprite->hasSequence(String("StandAttackThrow"));
    member->tints[BaseEntity::Skin] = Tables::skinColourTable[static_cast<std::size_t>(draw() % 8)];
    member->tints[BaseEntity::Hair] = Tables::hairColourTable[static_cast<std::size_t>((draw() % 9) % 9)];
    if (keepTeamTint) return;
    TintEntry team = forceTint;
    // Shifts each channel of a copy by its own amount, from -0.25 for a draw of 0 to +0.25 for
    // 32767, so members of one force differ slightly while forceTint stays unchanged.
    for (float* channel : {&team.color.r, &team.color.g, &team.color.b})
        *channel += (static_cast<float>(draw()) * (1.0f / 32767.0f) - 0.5f) * 0.5f;
    member->tints[BaseEntity::Team] = team;
}

// ---- Free functions ---------------------------------------------------------------------

bool isToughGuy() { return theCampaign != nullptr && theCampaign->toughGuy; }

String genericMissionText(const String& key) {
    Dictionary table;
    table.Load(String("locale/game/generic_mission.txt"));
    return table.Find(key);
}
