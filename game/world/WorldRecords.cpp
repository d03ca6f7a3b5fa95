// The World's mission records: their reset for a new mission, zones by name,
// the armed-trap list, the multiplayer countdown, the score table, readable
// entries and completed objectives.

#include <algorithm>
#include <set>

#include "game/entity/Entity.h"
#include "game/world/ScoreTable.h"
#include "game/world/World.h"

// Puts the World's per-mission state back to its starting values, then answers questions about
// that state and edits it as play goes on. The trap list holds handles rather than pointers, so
// checkTrapList looks each one up afresh and drops those that no longer lead to an armed entity.
// Entry titles and their lines sit in two parallel lists that must grow together. The reset and
// the countdown both read gameClock, so the clock has to be set before either runs.
void World::resetRecords() {
    for (std::size_t i = 0; i < teams.size(); ++i) {
        teams[i].clear();
        if (i == 0) {
            teams[i].name = "No Team";
            teams[i].mpEnabled = 0;
        } else {
            teams[i].name.format("Team %d", static_cast<int>(i));
        }
    }
    players.clear();
    // Slot 0 is kept for scenery, and getRelation answers 0 for any pair that includes it; the
    // human player starts at slot 1.
    players.resize(2);
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].index = static_cast<std::int32_t>(i);
        players[i].clearController();
    }
    players[0].name = "Scenery";
    players[1].name = "Human";
    players[1].setHuman();

    defaultRelations.fill(0);
    // Row and column are both the team, so team 3 sets entry 30. Pairs left at 0 are the ones
    // relaxRelations never moves.
    for (std::size_t team = 1; team < 9; ++team) defaultRelations[team * 9 + team] = 10;
    defaultRelations[0] = -10;
    // Copies the defaults into the live table, so it must follow the lines that fill them.
    resetRelations();
    nextRelationRelax = gameClock + relationRelaxInterval;

    timers.removeAll();
    variables.removeAll();
    speechNodes.clear();
    mplayerHeader.speechFilePath = ".txt";
    mplayerHeader.gameType = MPlayerHeader::Normal;
    speechTexts.clear();
    ambientEmitters.clear();
    zones.clear();
    armedTraps.clear();
    tagIndex.clear();

    minimapObjectives.clear();
    objectives.clear();
    completedObjectives.clear();
    debriefList.clear();
    dataEntryTitles.clear();
    dataEntryLines.clear();
    forceStartHour = 0;
    startHour = 9;
    nukeTriggersOnExit = 0;
    isBunker = 0;
    allowVehicles = 0;
    minimapActive = 0;
    exitGridsOn = 0;
    kavdexPending = 0;
    ambientMusicTimer = 0.0f;
    ambientMusic = String();
    ambientOverlayCount = 0;
    ambientOverlays.clear();
    earlyCampaign = 0;
    currentTurnGroup = 0;
    turnGroups.clear();
    turnMode = 0;
    lights.clear();
    lightCount = 0;
    skyState = 0;
    alwaysDark = 0;
}

// Returns a copy of the first zone with this name. An unknown name yields the whole play area,
// just as "Anywhere" does, so a caller cannot tell a misspelt name from a deliberate one.
Zone World::findZone(const String& name) const {
    if (name != "Anywhere") {
        for (const Zone& zone : zones) {
            if (zone.name.compare(name) == 0) return zone;
        }
    }
    Zone anywhere;
    anywhere.name = "Anywhere";
    const std::array<float, 4>& area = map.getPlayArea();
    anywhere.x0 = area[0];
    anywhere.z0 = area[1];
    anywhere.x1 = area[2];
    anywhere.z1 = area[3];
    anywhere.y0 = 0.0f;
    anywhere.y1 = 64.0f;
    return anywhere;
}

// ---- Armed traps ------------------------------------------------------------------

void World::addTrapHandle(EntityHandle handle) {
    // Dropping the earlier entry first keeps a re-added trap from being listed twice and moves it
    // to the end of the firing order.
    removeTrapHandle(handle);
    armedTraps.push_back(handle);
}

void World::removeTrapHandle(EntityHandle handle) {
    const auto found = std::find(armedTraps.begin(), armedTraps.end(), handle);
    if (found != armedTraps.end()) armedTraps.erase(found);
}

bool World::checkTrapList(std::int32_t frequency) {
    bool detonated = false;
    // A trap that went off normally leaves the world, and the restarted scan
    // purges it; one that stays armed is not set off a second time, so the
    // scan ends whatever the detonations do to the list.
    std::set<std::uint32_t> setOff;
    std::size_t i = 0;
    while (i < armedTraps.size()) {
        const EntityHandle handle = armedTraps[i];
        Entity* entity = lookup(handle);
        if (handle.index == 0 || entity == nullEntity || !entity->isArmed()) {
            armedTraps.erase(armedTraps.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
            continue;
        }
        // The handle is recorded only when the frequency matches, since the left test is evaluated
        // first.
        if (entity->getFrequency() != frequency || !setOff.insert(handle.raw()).second) {
            ++i;
            continue;
        }
        entity->detonate();
        detonated = true;
        // Detonating may have added or removed entries, so the old position means nothing and the
        // scan starts over.
        i = 0;
    }
    return detonated;
}

// ---- Countdown and score table ----------------------------------------------------

float World::countdownRemaining() const {
    if (multiplayer == 0 || !gameSettings.gameTimeLimitOn) return -1.0f;
    // Without this, a clock 1000 past the end would give -1, the answer for no limit.
    if (gameClock > countdownEnd) return 0.0f;
    // Integer division drops the fraction: 2999 left gives 2, and 999 gives 0.
    return static_cast<float>((countdownEnd - gameClock) / 1000);
}

ScoreTable& World::getPlayerStats() {
    // Before the first tick every request builds the table from the players as they are now.
    if (tickCount < 1) scoreTable.reset();
    if (!scoreTable) scoreTable = std::make_unique<ScoreTable>();
    return *scoreTable;
}

// ---- Readable entries and objectives --------------------------------------------

void World::addDataEntry(const String& title, const String& line) {
    const auto found = std::find(dataEntryTitles.begin(), dataEntryTitles.end(), title);
    if (found == dataEntryTitles.end()) {
        dataEntryTitles.push_back(title);
        dataEntryLines.push_back({line});
        return;
    }
    // The title's position picks its lines; a line already there is not added again.
    std::vector<String>& lines = dataEntryLines[static_cast<std::size_t>(found - dataEntryTitles.begin())];
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

bool World::isObjectiveComplete(const String& name) const {
    return std::find(completedObjectives.begin(), completedObjectives.end(), name) != completedObjectives.end();
}
