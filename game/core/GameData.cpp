/*
 * Holds the rule tables that number races, natures, events and demeanours, and answers lookups by
 * those numbers. Loading reads the AI table first and the race table second, joining the latter
 * with the built-in race rows into parallel lists that share one race index. Lookups check their
 * index and fall back to a default, so they can be called before loading but then find nothing.
 * The punch and kick searches also read a live entity's level, skills and stats to choose a row.
 */
#include "game/core/GameData.h"

#include "engine/dictionary/Dictionary.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/TIStream.h"
#include "game/core/RuleHooks.h"
#include "game/entity/Entity.h"

namespace {

constexpr const char* kGameDataSource = "game/core/game_data";

/// A text stream over a copy of the value.
struct TextReader {
    // The members are built in declaration order, so the file must stay declared before the stream
    // that is given its pointer; it is also destroyed after it.
    explicit TextReader(const String& text) : file(makeRef<StringFile>(text)), in(true, file.get()) { in.seek(0); }
    Ref<StringFile> file;
    TIStream in;
};

/// Reads the expected punctuation; a different character is put back and fails the stream.
void expectChar(TIStream& in, char wanted) {
    // A stream that is not good after the read is left as it is, so an earlier failure carries
    // through the following calls.
    char c = 0;
    in.readChar(c);
    if (in.good() && c != wanted) {
        in.unget(c);
        in.setState(Stream::kFail);
    }
}

// Searches from the front, so the first of two equal names wins; an unknown name gives -1.
int indexOf(const std::vector<String>& list, const String& name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].compare(name) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool inside(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// The column comes before the row in the arguments. Each row is checked against its own length, as
// rows read from text may differ; a missing cell gives -1 without a warning.
std::int32_t cell(const IntRows& table, int column, int row) {
    if (!inside(row, table.size())) return -1;
    const std::vector<std::int32_t>& cells = table[static_cast<std::size_t>(row)];
    return inside(column, cells.size()) ? cells[static_cast<std::size_t>(column)] : -1;
}

}  // namespace

// A row's position is its race index, and the first cell of each punch and kick row in the data
// refers to it. Inserting or moving a row renumbers the races after it, so those data rows would
// then match another race; Dog, for example, is 28.
const GameData::RaceRow GameData::raceTable[kRaceCount] = {
    // 0-15: humanoid races.
    {"QEL", "Humanoid", "Human", "Normal", "QEL"},
    {"Sereth", "Humanoid", "Sereth", "Sereth", "Sereth"},
    {"Human", "Humanoid", "Human", "Normal", "Human"},
    {"Villager", "Humanoid", "Human", "Normal", "Villager"},
    {"Raider", "Humanoid", "Human", "Normal", "Raider"},
    {"Elder", "Humanoid", "Human", "Normal", "None"},
    {"Child", "Humanoid", "Human", "Light", "None"},
    {"Reclaimer", "Humanoid", "Human", "Normal", "Reclaimer"},
    {"Cultist", "Humanoid", "Human", "Normal", "Cultist"},
    {"Brakka", "Humanoid", "Brakka", "Brakka", "Brakka"},
    {"Shambler", "Humanoid", "Human", "Heavy", "Shambler"},
    {"Warden", "Humanoid", "Human", "Heavy", "Warden"},
    {"Sentinel", "Humanoid", "Human", "Normal", "None"},
    {"Trader", "Humanoid", "Human", "Normal", "None"},
    {"Miner", "Humanoid", "Human", "Heavy", "Miner"},
    {"Nomad", "Humanoid", "Human", "Normal", "Nomad"},
    // 16-19: creatures.
    {"Vorrak", "Vorrak", "Vorrak", "Vorrak", "Vorrak"},
    {"VorrakPup", "Vorrak", "Vorrak", "VorrakPup", "None"},
    {"Stinger", "Insect", "Critter", "Insect", "None"},
    {"Crawler", "Insect", "Critter", "Insect", "None"},
    // 20-27: robots.
    {"Gearframe", "Gearframe", "Gearframe", "RBTHum", "Gearframe"},
    {"RobotWalker", "Robot", "Gearframe", "Robot", "None"},
    {"RobotLifter", "RobotLifter", "Gearframe", "Robot", "None"},
    {"RobotScurry", "RobotScurry", "Gearframe", "Robot", "None"},
    {"RobotSentry", "Robot", "Gearframe", "Robot", "None"},
    {"RobotHauler", "Robot", "Gearframe", "Robot", "None"},
    {"RobotDrone", "Robot", "Gearframe", "Robot", "None"},
    {"RobotMedic", "Robot", "Gearframe", "Robot", "None"},
    // 28: dogs.
    {"Dog", "Dog", "Dog", "Dog", "None"},
    // 29-33: further creatures.
    {"Rat", "Critter", "Critter", "Rat", "None"},
    {"Scorpion", "Critter", "Critter", "Scorpion", "None"},
    {"Lizard", "Critter", "Critter", "Lizard", "None"},
    {"Hollox", "Hollox", "Critter", "Hollox", "None"},
    {"Snake", "Critter", "Critter", "Snake", "None"},
    // 34: a gun turret; 35-39: vehicles.
    {"GunTurret01", "Object", "Critter", "Turret", "None"},
    {"Tank", "Vehicle", "Critter", "Vehicle", "None"},
    {"Hummer", "Vehicle", "Critter", "Vehicle", "None"},
    {"Scouter", "Vehicle", "Critter", "Vehicle", "None"},
    {"APC", "Vehicle", "Critter", "Vehicle", "None"},
    {"Car", "Vehicle", "Critter", "Vehicle", "None"},
    // 40-45: the rest.
    {"Colossus", "Humanoid", "Human", "Heavy", "Colossus"},
    {"Wolf", "Dog", "Dog", "Dog", "None"},
    {"Dummy", "Humanoid", "Object", "Object", "None"},
    {"Object", "Object", "Object", "Object", "None"},
    {"Prophet", "Humanoid", "Human", "Normal", "Human"},
    {"UniqueOther", "Object", "Critter", "Object", "None"},
};

// ---- Loading ------------------------------------------------------------------------------

std::vector<String> GameData::readNameList(const String& value) {
    std::vector<String> items;
    Dictionary::tokenize(value, items);
    return items;
}

// Replaces the list, starting each cell at 0. Every item gets its own reader, so one that does not
// parse cannot spoil those after it.
std::size_t GameData::readIntList(const String& value, std::vector<std::int32_t>& list) {
    const std::vector<String> items = readNameList(value);
    list.assign(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        TextReader r(items[i]);
        r.in.readInt(list[i]);
    }
    return items.size();
}

// Each item of the outer list is itself a list, split a second time by readIntList. Row lengths
// are not evened out, which is why readers of these tables check them.
void GameData::readIntRows(const String& value, IntRows& table) {
    const std::vector<String> rows = readNameList(value);
    table.assign(rows.size(), {});
    for (std::size_t i = 0; i < rows.size(); ++i) readIntList(rows[i], table[i]);
}

// The text holds three blocks parted by commas, in the order minimum, start, maximum.
RaceStats GameData::readRaceStats(const String& value) {
    RaceStats row;
    TextReader r(value);
    row.minimum.readText(r.in);
    expectChar(r.in, ',');
    row.start.readText(r.in);
    expectChar(r.in, ',');
    row.maximum.readText(r.in);
    return row;
}

// The number of cells is fixed by the map type, so numbers beyond it are not read. The first
// number stands before the loop because no comma precedes it.
HitLocationMap GameData::readHitLocationMap(const String& value) {
    HitLocationMap map{};
    TextReader r(value);
    r.in.readInt(map[0]);
    for (std::size_t i = 1; i < map.size(); ++i) {
        expectChar(r.in, ',');
        r.in.readInt(map[i]);
    }
    // A failed read leaves its cell as the stream gave it; the cells after stay 0.
    return map;
}

void GameData::readAiTable(const Dictionary& table) {
    natures = readNameList(table.Find(String("natures")));
    events = readNameList(table.Find(String("events")));
    demeanours = readNameList(table.Find(String("demeanours")));
    readIntList(table.Find(String("starting_demeanours")), startingDemeanours);
    readIntRows(table.Find(String("demeanours_versus_events")), demeanoursVersusEvents);
    readIntRows(table.Find(String("demeanours_versus_natures")), demeanoursVersusNatures);
    // An empty list only raises a warning: load goes on and can still succeed, and lookups in that
    // list then find nothing.
    if (natures.empty() || events.empty() || demeanours.empty() || demeanoursVersusEvents.empty() ||
        demeanoursVersusNatures.empty()) {
        reportWarning(kGameDataSource, 109, "GameData read in empty AI Table! (%s)", kAiTablePath);
    }
}

void GameData::readRaceTables(const Dictionary& table) {
    // The lists are filled by appending, so without clearing them a second load would double the
    // entries and the lists would outgrow the race numbering.
    raceNames.clear();
    physicalTypes.clear();
    traitTypes.clear();
    soundTypes.clear();
    racialTaunts.clear();
    for (const RaceRow& row : raceTable) {
        raceNames.emplace_back(row.name);
        physicalTypes.emplace_back(row.physicalType);
        traitTypes.emplace_back(row.traitType);
        soundTypes.emplace_back(row.soundType);
        racialTaunts.emplace_back(row.taunt);
    }
    raceStats.assign(traitTypes.size(), RaceStats());
    for (std::size_t i = 0; i < traitTypes.size(); ++i) {
        // Stats are stored per race though races share a key by trait type: VorrakPup, race 17,
        // reads statbase_Vorrak and gets its own copy.
        raceStats[i] = readRaceStats(table.Find(String("statbase_") + traitTypes[i]));
    }
    hitLocationMaps.assign(physicalTypes.size(), HitLocationMap{});
    for (std::size_t i = 0; i < physicalTypes.size(); ++i) {
        // The key uses the stored physical type, not the one getPhysicalType answers, so race 22
        // reads locmap_RobotLifter.
        hitLocationMaps[i] = readHitLocationMap(table.Find(String("locmap_") + physicalTypes[i]));
    }
    usableRaces = readNameList(table.Find(String("usable_races")));
    punchEntities = readNameList(table.Find(String("punch_entities")));
    readIntRows(table.Find(String("punch_table")), punchTable);
    kickEntities = readNameList(table.Find(String("kick_entities")));
    readIntRows(table.Find(String("kick_table")), kickTable);
    if (raceNames.empty() || usableRaces.empty() || punchEntities.empty() || kickEntities.empty() ||
        racialTaunts.empty() || punchTable.empty() || kickTable.empty()) {
        reportWarning(kGameDataSource, 170, "GameData read in empty Table! (%s)", kRaceTablePath);
    }
}

// Answers false for a missing or damaged table and notes its path. The second attempt to open the
// file only serves to tell the two cases apart. The line number passed in goes into the warning
// for a missing file.
bool GameData::loadTable(Dictionary& table, const char* path, std::int32_t missingLine) {
    // A table cut inside a braced value would play a changed fight: damaged.
    if (table.Load(String(path)) && !table.endedInsideValue()) return true;
    missingTable_ = path;
    const Ref<File> file = Ref<File>::adopt(Dictionary::openFile(String(path), Dictionary::kModeRead));
    // A table that is there but does not parse is damaged: saying it is missing would send the author looking for it.
    missingTableUnreadable_ = static_cast<bool>(file);
    if (missingTableUnreadable_) {
        reportWarning(kGameDataSource, __LINE__, "The rule table %s cannot be read: it is damaged", path);
    } else {
        reportWarning(kGameDataSource, missingLine, "Couldnt find file %s", path);
    }
    return false;
}

// Clears the record of an earlier failure first, so missingTable_ describes this attempt alone. If
// the race table fails, the AI lists have already been replaced, and loaded_ keeps the value it
// had before.
bool GameData::load() {
    missingTable_ = String();
    missingTableUnreadable_ = false;
    if (loadFails_) return false;
    Dictionary ai;
    if (!loadTable(ai, kAiTablePath, 91)) return false;
    readAiTable(ai);
    Dictionary races;
    if (!loadTable(races, kRaceTablePath, 124)) return false;
    readRaceTables(races);
    loaded_ = true;
    return true;
}

// Assigning a fresh object resets every member at once, including loaded_ and loadFails_, so a
// member added later needs no line here.
void GameData::resetForTests() { *this = GameData(); }

// ---- Lookups ------------------------------------------------------------------------------

int GameData::findRaceIndex(const String& name) const { return indexOf(raceNames, name); }
int GameData::findNatureIndex(const String& name) const { return indexOf(natures, name); }
int GameData::findDemeanourIndex(const String& name) const { return indexOf(demeanours, name); }
int GameData::findEventIndex(const String& name) const { return indexOf(events, name); }

// The fallback "Humanoid" is a physical type and not a race name in the table, so findRaceIndex
// does not turn it back into a race.
String GameData::getRaceType(int race) const {
    if (inside(race, raceNames.size())) return raceNames[static_cast<std::size_t>(race)];
    reportWarning(kGameDataSource, 211, "Invalid race index given to GameData::getRaceType");
    return String("Humanoid");
}

String GameData::getPhysicalType(int race) const {
    if (inside(race, physicalTypes.size())) {
        // Works on a copy: the stored type must keep its spelling, since the hit location keys are
        // built from it.
        String type = physicalTypes[static_cast<std::size_t>(race)];
        type.replaceAll(String("RobotLifter"), String("RobotLoadLifter"));
        return type;
    }
    reportWarning(kGameDataSource, 226, "Invalid race index given to GameData::getPhysicalType");
    return String("Humanoid");
}

String GameData::getTraitType(int race) const {
    if (inside(race, traitTypes.size())) return traitTypes[static_cast<std::size_t>(race)];
    reportWarning(kGameDataSource, 248, "Invalid race index given to GameData::getTraitType");
    return String("None");
}

// The reference points into raceStats, or to a shared empty row for a bad index. Loading again or
// resetting can leave it dangling, so it should not be kept across either.
const RaceStats& GameData::getRaceBaseStats(int race) const {
    if (inside(race, raceStats.size())) return raceStats[static_cast<std::size_t>(race)];
    reportWarning(kGameDataSource, 263, "Invalid race index given to GameData::getRaceBaseStats");
    static const RaceStats none;
    return none;
}

const HitLocationMap& GameData::getHitLocationMap(int race) const {
    // Checked against the stat rows, which number the races as the maps do.
    if (inside(race, raceStats.size()) && inside(race, hitLocationMaps.size())) {
        return hitLocationMaps[static_cast<std::size_t>(race)];
    }
    reportWarning(kGameDataSource, 279, "Invalid race index given to GameData::getHitLocationMap");
    static const HitLocationMap none{};
    return none;
}

// "None" is also an ordinary entry of the table, so only the warning tells a bad index from a race
// without a taunt.
String GameData::getRacialTaunt(int race) const {
    if (inside(race, racialTaunts.size())) return racialTaunts[static_cast<std::size_t>(race)];
    reportWarning(kGameDataSource, 370, "Invalid race index given to GameData::getRacialTaunt");
    return String("None");
}

std::int32_t GameData::demeanourVersusNature(int column, int row) const {
    return cell(demeanoursVersusNatures, column, row);
}

std::int32_t GameData::demeanourVersusEvent(int column, int row) const {
    return cell(demeanoursVersusEvents, column, row);
}

// Punches and kicks share one search; the size of the matching entity list goes along so that an
// index outside that list is refused.
int GameData::getPunchEntityIndex(EntityHandle entity) const {
    return findUnarmedEntityIndex(entity, punchTable, punchEntities.size());
}
int GameData::getKickEntityIndex(EntityHandle entity) const {
    return findUnarmedEntityIndex(entity, kickTable, kickEntities.size());
}

// Picks the last row of the entity's race whose minimums are all met. The cells are race, entity
// index, then the least level, Unarmed skill, Strength and Agility. With rows {2,0,1,0,1,1},
// {2,3,5,60,5,6} and {2,5,9,90,6,7}, a race 2 entity of level 6, Unarmed 80, Strength 5 and
// Agility 6 meets the first two and gets index 3.
int GameData::findUnarmedEntityIndex(EntityHandle handle, const IntRows& table, std::size_t entityCount) const {
    Entity* entity = ruleHooks().resolve(handle);
    if (entity == nullptr) return -1;
    const Attributes& a = entity->getAttributes();
    const String raceName = entity->getRaceType();
    const std::int32_t level = entity->getLevelFromExperience();
    const int race = findRaceIndex(raceName);
    if (race < 0) {
        if (raceName.empty()) {
            reportWarning(kGameDataSource, 318, "No race set for entity:%s", entity->getDisplayName().c_str());
        } else {
            reportWarning(kGameDataSource, 320, "Unable to find race %s, in race table. Entity:%s", raceName.c_str(),
                          entity->getDisplayName().c_str());
        }
        return -1;
    }
    // Rows shorter than six cells cannot say when they apply: they are passed over.
    auto usable = [](const std::vector<std::int32_t>& row) { return row.size() >= 6; };
    std::size_t first = 0;
    while (first < table.size() && !(usable(table[first]) && table[first][0] == race)) ++first;
    if (first == table.size()) {
        reportWarning(kGameDataSource, 338, "Unable to find race %s, in unarmed table", raceName.c_str());
        return -1;
    }
    // The race's first usable row is the fallback and counts even when its own minimums are not
    // met.
    std::size_t chosen = first;
    for (std::size_t i = first; i < table.size(); ++i) {
        const std::vector<std::int32_t>& row = table[i];
        if (!usable(row)) continue;
        // The search ends at the next race, so a race's rows must stand together; later ones would
        // be ignored. Within a race they should run from weakest to strongest, as a later match
        // replaces an earlier one.
        if (row[0] != race) break;
        if (row[2] <= level && row[3] <= a.skills[Skills::Unarmed] && row[4] <= a.stats[Stats::Strength] &&
            row[5] <= a.stats[Stats::Agility]) {
            chosen = i;
        }
    }
    // An index past the entity list names nothing.
    const std::int32_t index = table[chosen][1];
    return inside(index, entityCount) ? index : -1;
}

// The one shared instance is built empty on the first call; nothing is read from disk until load
// is called on it.
GameData& gameData() {
    static GameData data;
    return data;
}

// Returns a reference into the shared instance, with the same limits on keeping it as
// getRaceBaseStats.
const RaceStats& lookupRaceBaseStats(int race) { return gameData().getRaceBaseStats(race); }
