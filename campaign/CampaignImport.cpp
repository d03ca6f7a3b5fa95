// The campaign's lists from the text table the editor imports: locations,
// forces, landscapes, prefabs, quartermaster and recruit rows, each entry
// split at ";" into fields.

#include <algorithm>
#include <utility>

#include "campaign/Campaign.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kImportSource = "campaign/campaign";

/// The entries of one key; false (with the warning when asked) when the table cannot be loaded.
bool loadTableEntries(const String& path, const char* key, bool warn, std::vector<String>& entries) {
    Dictionary table;
    if (!table.Load(path)) {
        if (warn) reportWarning(kImportSource, 400, "Couldnt find file");
        return false;
    }
    Dictionary::tokenize(table.Find(String(key)), entries);
    return true;
}

std::vector<String> fieldsOf(const String& entry) {
    std::vector<String> fields;
    entry.split(String(";"), fields);
    return fields;
}

/// "%d" of the field, or the fallback when it does not start with a number.
std::int32_t numberOr(const String& field, std::int32_t fallback) {
    int value = 0;
    return field.scan("%d", &value) == 1 ? value : fallback;
}

/// The field's leading digits (0 without any), kept within 5..250.
std::int32_t radiusOf(const String& field) {
    std::int64_t value = 0;
    for (const char* c = field.c_str(); *c >= '0' && *c <= '9'; ++c)
        value = std::min<std::int64_t>(value * 10 + (*c - '0'), 1000);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 5, 250));
}

std::int32_t coreStateOf(const String& field) {
    if (field == "uncovered") return CoreMission::UnCovered;
    if (field == "visited") return CoreMission::Visited;
    return CoreMission::Covered;
}

bool flagOf(const String& field) { return field != "false"; }

/// A mission path the campaign's reader accepts; otherwise a warning naming
/// the entry and its path, and the entry is left out as a malformed one is.
bool acceptedMissionPath(const char* list, const String& entryName, const String& path) {
    if (!path.empty() && Campaign::isStoredMissionPath(path)) return true;
    reportWarning(kImportSource, 405, "%s '%s': the mission path '%s' is not a mission inside the data folders", list,
                  entryName.c_str(), path.c_str());
    return false;
}

/// The lines of a force block: the block's own tokens, so each line is a
/// quoted text (the table's parser keeps no line breaks inside a block).
std::vector<String> blockLines(const String& block) {
    std::vector<String> lines;
    Dictionary::tokenize(block, lines);
    return lines;
}

/// Tiles whose list does not have the count get that many zero weights.
void resetWeightsOfOtherLength(std::vector<std::vector<CampaignTile>>& grid,
                               std::vector<std::int32_t> CampaignTile::*list, std::size_t count) {
    for (std::vector<CampaignTile>& column : grid) {
        for (CampaignTile& tile : column) {
            if ((tile.*list).size() != count) (tile.*list).assign(count, 0);
        }
    }
}

}  // namespace

bool Campaign::importAll(const String& path) {
    importCores(path);
    importSpecials(path);
    importForces(path);
    importLandscapes(path);
    importPrefabs(path);
    importRecruits(path);
    return importQuarterMaster(path);
}

void Campaign::importCores(const String& path) {
    std::vector<String> entries;
    if (!loadTableEntries(path, "cores", true, entries)) return;
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    for (const CoreMission& mission : coreMissions) positions.emplace_back(mission.locX, mission.locY);
    coreMissions.clear();
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const std::vector<String> fields = fieldsOf(entries[j]);
        if (fields.size() < 4) {
            reportWarning(kImportSource, 410, "bad core mission format");
            continue;
        }
        if (!acceptedMissionPath("core mission", fields[1], fields[0])) continue;
        CoreMission mission;
        mission.missionFile = fields[0];
        mission.name = fields[1];
        mission.radius = radiusOf(fields[2]);
        mission.state = coreStateOf(fields[3]);
        // A four-field entry has no bunker field: no bunker.
        mission.isBunker = fields.size() > 4 && flagOf(fields[4]);
        if (mission.isBunker) mission.color = ColorVector(0.0f, 1.0f, 0.6f);
        if (j == 0) currentMissionFile = fields[0];
        coreMissions.push_back(std::move(mission));
    }
    if (positions.empty()) return;
    for (std::size_t k = 0; k < coreMissions.size(); ++k) {
        const auto& [x, y] = positions[std::min(k, positions.size() - 1)];
        coreMissions[k].locX = x;
        coreMissions[k].locY = y;
    }
}

void Campaign::importSpecials(const String& path) {
    std::vector<String> entries;
    if (!loadTableEntries(path, "specials", true, entries)) return;
    specialMissions.clear();
    for (const String& entry : entries) {
        const std::vector<String> fields = fieldsOf(entry);
        if (fields.size() < 5) {
            reportWarning(kImportSource, 420, "bad special mission format");
            continue;
        }
        if (!acceptedMissionPath("special mission", fields[1], fields[0])) continue;
        SpecialMission mission;
        mission.missionFile = fields[0];
        mission.name = fields[1];
        mission.radius = radiusOf(fields[2]);
        mission.shouldMorph = flagOf(fields[3]);
        mission.onceOnly = flagOf(fields[4]);
        specialMissions.push_back(std::move(mission));
    }
    // Sized by the entries, bad ones included, as the table's weights are laid out.
    resetWeightsOfOtherLength(grid, &CampaignTile::specialWeights, entries.size());
}

void Campaign::importForces(const String& path) {
    std::vector<String> blocks;
    if (!loadTableEntries(path, "forces", true, blocks)) return;
    randomForces.assign(blocks.size(), RandomForce());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::vector<String> lines = blockLines(blocks[i]);
        if (lines.empty()) continue;
        const std::vector<String> head = fieldsOf(lines.front());
        // A malformed head leaves an empty, disabled force in its place.
        if (head.size() != 6) continue;
        const std::int32_t minCount = numberOr(head[2], -1);
        const std::int32_t maxCount = numberOr(head[3], -1);
        if (minCount < 0 || maxCount <= 0) continue;
        RandomForce& force = randomForces[i];
        force.enabled = flagOf(head[4]);
        force.name = head[0];
        force.alignment = head[1];
        if (force.alignment != "bad" && force.alignment != "good" && force.alignment != "critter")
            reportWarning(kImportSource, 430, "random.txt: do not recognise %s as an alignment type",
                          force.alignment.c_str());
        force.minCount = minCount;
        force.maxCount = maxCount;
        force.discKey = head[5];
        for (std::size_t n = 1; n < lines.size(); ++n) {
            const std::vector<String> fields = fieldsOf(lines[n]);
            if (fields.size() != 3) continue;
            const std::int32_t level = numberOr(fields[1], 1);
            const std::int32_t weight = numberOr(fields[2], -1);
            if (weight <= 0) continue;
            force.templates.push_back(fields[0]);
            force.levels.push_back(level);
            force.weights.push_back(weight);
        }
    }
    resetWeightsOfOtherLength(grid, &CampaignTile::forceWeights, blocks.size());
}

void Campaign::importLandscapes(const String& path) {
    std::vector<String> entries;
    if (!loadTableEntries(path, "landscapes", true, entries)) return;
    std::erase_if(entries,
                  [](const String& landscape) { return !acceptedMissionPath("landscape", landscape, landscape); });
    landscapes = std::move(entries);
    fitTileWeights();
}

void Campaign::importPrefabs(const String& path) {
    std::vector<String> entries;
    if (!loadTableEntries(path, "prefabs", true, entries)) return;
    prefabs = std::move(entries);
}

bool Campaign::importQuarterMaster(const String& path) {
    std::vector<String> entries;
    if (!loadTableEntries(path, "quarterMaster", false, entries)) return false;
    quarterMasterRows.clear();
    for (const String& entry : entries) {
        const std::vector<String> fields = fieldsOf(entry);
        if (fields.size() != 3) continue;
        quarterMasterRows.push_back({fields[0], fields[2], numberOr(fields[1], 0)});
    }
    return true;
}

bool Campaign::importRecruits(const String& path) {
    std::vector<String> entries;
    if (!loadTableEntries(path, "recruitsPool", false, entries)) return false;
    recruitRows.clear();
    for (const String& entry : entries) {
        const std::vector<String> fields = fieldsOf(entry);
        if (fields.size() != 3) continue;
        recruitRows.push_back({fields[0], fields[2], fields[1]});
    }
    return true;
}
