#pragma once
// The game's rule tables: the built-in race table (whose row order is the
// race index used everywhere), each race's stat limits and hit-location map,
// the races offered to the player, the unarmed attack tables and the AI
// tables. Loaded once at start-up from "tables/aitable.txt" and
// "tables/races.txt"; read-only afterwards.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"
#include "game/core/attribs/Attributes.h"

class Dictionary;

/// A race's stat limits: the lowest a player may lower a stat to, the stats
/// of a new character, the highest a player may raise a stat to.
struct RaceStats {
    Stats minimum;
    Stats start;
    Stats maximum;
};

using HitLocationMap = std::array<std::int32_t, 8>;
using IntRows = std::vector<std::vector<std::int32_t>>;

class GameData {
public:
    static constexpr int kRaceCount = 46;
    /// The five texts of one built-in race row.
    struct RaceRow {
        const char* name;
        const char* physicalType;
        const char* traitType;
        const char* soundType;
        const char* taunt;
    };
    static const RaceRow raceTable[kRaceCount];

    /// Loads both files through the installed file opener; false when one is
    /// missing (a missing AI table stops before the races are read).
    bool load();
    static constexpr const char* kAiTablePath = "tables/aitable.txt";
    static constexpr const char* kRaceTablePath = "tables/races.txt";
    /// The table the last load could not find or read; empty when none failed.
    const String& missingTable() const { return missingTable_; }
    /// That table is there but could not be read: damaged, not missing.
    bool missingTableUnreadable() const { return missingTableUnreadable_; }
    /// Called at shutdown; the tables live until the program ends.
    void release() {}

    bool isLoaded() const { return loaded_; }

    /// Makes the next loads fail (tests of a start-up that stops here).
    void setLoadFailsForTests(bool fails) { loadFails_ = fails; }
    /// Empties every table.
    void resetForTests();

    /// The index of the first equal entry; -1 when none.
    int findRaceIndex(const String& name) const;
    int findNatureIndex(const String& name) const;
    int findDemeanourIndex(const String& name) const;
    int findEventIndex(const String& name) const;

    // By race index; an index outside the table warns and answers the default.
    String getRaceType(int race) const;
    String getPhysicalType(int race) const;
    String getTraitType(int race) const;
    const RaceStats& getRaceBaseStats(int race) const;
    const HitLocationMap& getHitLocationMap(int race) const;
    String getRacialTaunt(int race) const;

    /// A cell of an AI grid; -1 outside its rows or the row's columns.
    std::int32_t demeanourVersusNature(int column, int row) const;
    std::int32_t demeanourVersusEvent(int column, int row) const;

    /// The unarmed attack an entity gets by race, level, skill and build: an
    /// index into punchEntities or kickEntities; -1 when none.
    int getPunchEntityIndex(EntityHandle entity) const;
    int getKickEntityIndex(EntityHandle entity) const;

    /// Splits a value into items and reads each as an integer.
    static std::size_t readIntList(const String& value, std::vector<std::int32_t>& list);
    /// Splits a value into rows, and each row into integer cells.
    static void readIntRows(const String& value, IntRows& table);
    /// The items of a value.
    static std::vector<String> readNameList(const String& value);
    /// "statbase_" values: three Stats text forms separated by ",".
    static RaceStats readRaceStats(const String& value);
    /// "locmap_" values: eight integers separated by ",".
    static HitLocationMap readHitLocationMap(const String& value);

    /// Fills the AI tables from a parsed "tables/aitable.txt"; warns when they are empty.
    void readAiTable(const Dictionary& table);
    /// Fills the race tables from a parsed "tables/races.txt"; warns when they are empty.
    void readRaceTables(const Dictionary& table);

    std::vector<String> raceNames;
    std::vector<String> physicalTypes;
    std::vector<String> traitTypes;
    std::vector<String> soundTypes;
    std::vector<String> kickEntities;
    std::vector<String> punchEntities;
    std::vector<String> racialTaunts;
    std::vector<RaceStats> raceStats;
    std::vector<HitLocationMap> hitLocationMaps;
    std::vector<String> usableRaces;
    std::vector<String> natures;
    std::vector<String> demeanours;
    std::vector<String> events;
    std::vector<std::int32_t> startingDemeanours;
    IntRows punchTable;
    IntRows kickTable;
    IntRows demeanoursVersusNatures;
    IntRows demeanoursVersusEvents;

private:
    /// Loads one table; when it fails, notes it and says whether it is missing or damaged.
    bool loadTable(Dictionary& table, const char* path, std::int32_t missingLine);
    int findUnarmedEntityIndex(EntityHandle entity, const IntRows& table, std::size_t entityCount) const;

    bool loaded_ = false;
    bool loadFails_ = false;
    String missingTable_;
    bool missingTableUnreadable_ = false;
};

/// The one rule-table record.
GameData& gameData();

/// The race's stat limits from the rule tables (getRaceBaseStats).
const RaceStats& lookupRaceBaseStats(int race);

/// The starter content of the two rule files, as the starter data tree and
/// the start-up test drives carry them.
const char* starterAiTableText();
const char* starterRaceTableText();
