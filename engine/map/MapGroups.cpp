// The group tables: names, the editor's group assignments, the pop states the
// drawing passes drive every frame, the marks, and the groups chunk of the
// map file.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/stream/StreamLimits.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

constexpr std::int32_t kPopped = 1;
/// Pops the groups above without popping the group itself.
constexpr std::int32_t kPopAbove = 6;
/// A popped group stays popped at least this long, milliseconds.
constexpr std::int64_t kPopMilliseconds = 2000;

/// Group indexes are 16-bit in every tile instance: no table is longer.
constexpr std::uint64_t kMaxGroups = 65536;
/// The longest groups-above or second list a record may carry.
constexpr std::uint64_t kMaxListLength = 65536;
/// The smallest stored record: an empty name, and from version 8 two empty lists.
constexpr std::uint64_t kSmallestNameOnlyRecord = 4;
constexpr std::uint64_t kSmallestRecord = 12;

/// Records of versions 7 and earlier hold the name only.
constexpr std::int32_t kLastNameOnlyVersion = 7;
/// The groups chunk first appears in version 7; the current chunk in 17.
constexpr std::int32_t kFirstGroupsVersion = 7;
constexpr std::int32_t kFirstCurrentChunkVersion = 17;

void writeList(BOStream& out, const std::vector<std::int32_t>& list) {
    out.writeInt(static_cast<std::int32_t>(list.size()));
    for (std::int32_t value : list) out.writeInt(value);
}

void writeRecord(BOStream& out, const MapGroup& group) {
    out.writeString(group.name);
    writeList(out, group.groupsAbove);
    writeList(out, group.secondList);
}

bool readList(BIStream& in, std::vector<std::int32_t>& list) {
    std::int32_t count = 0;
    in.readInt(count);
    if (in.failed()) return false;
    if (count < 0 || !streamlimits::countFits(in, static_cast<std::uint64_t>(count), 4, kMaxListLength)) {
        in.setState(Stream::kFail);
        return false;
    }
    list.resize(static_cast<std::size_t>(count));
    for (std::int32_t& value : list) in.readInt(value);
    return !in.failed();
}

/// One stored record as reading leaves it: state 0, previous state 1, no
/// key, no time, the stored name and lists.
bool readRecord(BIStream& in, std::int32_t version, MapGroup& group) {
    group = MapGroup();
    group.previousState = 1;
    in.readString(group.name);
    if (in.failed()) return false;
    if (version <= kLastNameOnlyVersion) return true;
    return readList(in, group.groupsAbove) && readList(in, group.secondList);
}

std::uint64_t smallestRecord(std::int32_t version) {
    return version <= kLastNameOnlyVersion ? kSmallestNameOnlyRecord : kSmallestRecord;
}

/// Appends count stored records to the table; false when the count cannot
/// be right or the stream failed.
bool readRecords(BIStream& in, std::int32_t version, std::uint64_t count, std::vector<MapGroup>& table) {
    if (!streamlimits::countFits(in, count, smallestRecord(version), kMaxGroups - table.size())) {
        in.setState(Stream::kFail);
        return false;
    }
    table.reserve(table.size() + static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        MapGroup group;
        if (!readRecord(in, version, group)) return false;
        table.push_back(std::move(group));
    }
    return true;
}

/// A stored int32 count that must lie in 0..cap.
bool readCount(BIStream& in, std::uint64_t& count) {
    std::int32_t stored = 0;
    in.readInt(stored);
    if (in.failed()) return false;
    if (stored < 0) {
        in.setState(Stream::kFail);
        return false;
    }
    count = static_cast<std::uint64_t>(stored);
    return true;
}

}  // namespace

// ---- Names and tables -------------------------------------------------------

String MapManager::getGroupName(std::uint16_t index, bool autoTable) const {
    const std::vector<MapGroup>& table = autoTable ? autoGroups_ : manualGroups_;
    return index < table.size() ? table[index].name : String();
}

void MapManager::setGroupName(std::uint16_t index, const String& name, bool autoTable) {
    std::vector<MapGroup>& table = autoTable ? autoGroups_ : manualGroups_;
    if (index < table.size()) table[index].name = name;
}

std::int32_t MapManager::findFreeManualGroup(bool autoTable) const {
    if (autoTable) return -1;
    for (std::int32_t i = 1; i < kManualGroupCount && static_cast<std::size_t>(i) < manualGroups_.size(); ++i) {
        if (manualGroups_[static_cast<std::size_t>(i)].name.empty()) return i;
    }
    return -1;
}

void MapManager::clearAutoGroups() {
    autoGroups_.clear();
    // The marks run parallel to the table.
    autoGroupMarks_.clear();
}

bool MapManager::isGroupAbove(std::int32_t group, std::int32_t index) const {
    // Lists come from files and may loop: each group's list is walked once.
    std::vector<std::uint8_t> walked(autoGroups_.size(), 0);
    std::vector<std::int32_t> pending{index};
    while (!pending.empty()) {
        const std::int32_t at = pending.back();
        pending.pop_back();
        if (at < 0 || static_cast<std::size_t>(at) >= autoGroups_.size() || walked[static_cast<std::size_t>(at)]) {
            continue;
        }
        walked[static_cast<std::size_t>(at)] = 1;
        const std::vector<std::int32_t>& above = autoGroups_[static_cast<std::size_t>(at)].groupsAbove;
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            if (*it == group) return true;
        }
        // Pushed so that the deeper walk takes them from the list's end first.
        pending.insert(pending.end(), above.begin(), above.end());
    }
    return false;
}

std::int32_t MapManager::clearGroupFromTiles(std::uint16_t group, bool autoTable) {
    for (const auto& region : regions_) {
        if (!region) continue;
        for (MapObjectCore* tile : region->tiles()) {
            if (tile == nullptr) continue;
            std::uint16_t& field = autoTable ? tile->autoGroup : tile->manualGroup;
            if (field == group) field = 0;
        }
    }
    return static_cast<std::int32_t>(regions_.size());
}

void MapManager::setSelectedTilesGroup(std::uint16_t group, bool autoTable) {
    for (const auto& region : regions_) {
        if (!region) continue;
        for (MapObjectCore* tile : region->tiles()) {
            if (tile == nullptr || (tile->state & MapObjectCore::kStateSelected) == 0) continue;
            (autoTable ? tile->autoGroup : tile->manualGroup) = group;
        }
    }
}

void MapManager::selectTilesInGroup(std::uint16_t group, bool autoTable, bool add) {
    if (!add) clearSelection();
    // As documented, tiles of other groups end deselected even when adding;
    // only the duplicate drop of clearSelection tells the two calls apart.
    for (const auto& region : regions_) {
        if (!region) continue;
        std::int32_t selected = region->selectedCount();
        for (MapObjectCore* tile : region->tiles()) {
            if (tile == nullptr) continue;
            const bool was = (tile->state & MapObjectCore::kStateSelected) != 0;
            const bool wanted = (autoTable ? tile->autoGroup : tile->manualGroup) == group;
            if (wanted == was) continue;
            if (wanted) {
                tile->state |= MapObjectCore::kStateSelected;
                ++selected;
            } else {
                tile->state &= static_cast<std::uint8_t>(~MapObjectCore::kStateSelected);
                --selected;
            }
        }
        region->setSelectedCount(selected);
    }
}

// ---- States -----------------------------------------------------------------

void MapManager::setGroupState(std::uint16_t index, std::int32_t state, bool autoTable, bool recursive,
                               std::int64_t now, std::int32_t key) {
    if (!autoTable) {
        if (index < manualGroups_.size()) manualGroups_[index].state = state;
        return;
    }
    // Walked with an explicit stack in the order of the recursive walk (a
    // group, then each group above it in list order, depth first): a
    // stacked chain read from a file may be as long as the table.
    std::vector<std::pair<std::int32_t, std::int32_t>> pending{{index, state}};
    while (!pending.empty()) {
        const auto [at, wanted] = pending.back();
        pending.pop_back();
        if (at < 0 || static_cast<std::size_t>(at) >= autoGroups_.size()) continue;
        MapGroup& group = autoGroups_[static_cast<std::size_t>(at)];
        if (recursive && group.visitKey == key) continue;
        group.visitKey = key;
        std::int32_t passed = wanted;
        if (wanted == kPopAbove) {
            passed = kPopped;
        } else if (wanted == kPopped) {
            if (group.popTime == 0) group.popTime = now + kPopMilliseconds;
            group.state = kPopped;
        } else {
            group.state = wanted;
        }
        if (!recursive) continue;
        const std::vector<std::int32_t>& above = group.groupsAbove;
        for (auto it = above.rbegin(); it != above.rend(); ++it) pending.emplace_back(*it, passed);
    }
}

std::int32_t MapManager::getGroupState(std::uint16_t index, bool autoTable) const {
    if (autoTable) return index < autoGroups_.size() ? autoGroups_[index].state : 0;
    if (index >= kManualGroupCount || index >= manualGroups_.size()) return 0;
    return manualGroups_[index].state;
}

bool MapManager::updateGroupStates(std::int64_t now, std::int32_t key) {
    bool changed = false;
    for (MapGroup& group : autoGroups_) {
        if (group.state == kPopped && group.visitKey != key && group.popTime < now) {
            group.popTime = 0;
            group.state = 0;
        }
    }
    for (MapGroup& group : autoGroups_) {
        if (group.state != group.previousState) changed = true;
        group.previousState = group.state;
    }
    return changed;
}

void MapManager::resetGroupStates() {
    for (MapGroup& group : autoGroups_) {
        group.state = 0;
        group.previousState = 0;
    }
    for (MapGroup& group : manualGroups_) {
        group.state = 0;
        group.previousState = 0;
    }
}

void MapManager::setGroupMark(std::uint16_t index, std::int32_t value) {
    if (index < autoGroupMarks_.size()) autoGroupMarks_[index] = value;
}

std::int32_t MapManager::getGroupMark(std::uint16_t index) const {
    if (index >= autoGroups_.size() || index >= autoGroupMarks_.size()) return 0;
    return autoGroupMarks_[index];
}

void MapManager::setAllGroupMarks() {
    for (std::int32_t& mark : autoGroupMarks_) mark = 1;
}

// ---- Storage ----------------------------------------------------------------

void MapManager::writeGroups(BOStream& out) const {
    out.writeInt(static_cast<std::int32_t>(autoGroups_.size()));
    for (const MapGroup& group : autoGroups_) writeRecord(out, group);
    out.writeInt(static_cast<std::int32_t>(manualGroups_.size()));
    // Manual group 0 means "none" and is never stored.
    for (std::size_t i = 1; i < manualGroups_.size(); ++i) writeRecord(out, manualGroups_[i]);
}

void MapManager::readGroups(BIStream& in, std::int32_t version) {
    autoGroups_.clear();
    autoGroupMarks_.clear();
    if (version < kFirstGroupsVersion) {
        // No groups stored: a fresh manual table for the grid just read.
        manualGroups_.assign(kManualGroupCount, MapGroup());
        return;
    }
    manualGroups_.clear();

    std::uint64_t manualCount = 0;
    bool ok = true;
    if (version >= kFirstCurrentChunkVersion) {
        std::uint64_t autoCount = 0;
        ok = readCount(in, autoCount) && readRecords(in, version, autoCount, autoGroups_) && readCount(in, manualCount);
        if (ok && manualCount > kMaxGroups) {
            in.setState(Stream::kFail);
            manualCount = 0;
            ok = false;
        }
        if (ok && manualCount > 1) {
            manualGroups_.emplace_back();
            ok = readRecords(in, version, manualCount - 1, manualGroups_);
        }
    } else {
        const std::uint64_t slots = version <= 13 ? 511 : 1023;
        if (version >= 15) {
            std::uint64_t last = 0;
            ok = readCount(in, last) && readRecords(in, version, last + 1, autoGroups_);
        } else {
            // The first group was never stored.
            autoGroups_.emplace_back();
            ok = readRecords(in, version, slots + 1, autoGroups_);
        }
        manualCount = slots;
        if (ok && version >= 10) {
            manualGroups_.emplace_back();
            ok = readRecords(in, version, slots - 1, manualGroups_);
        }
    }
    // Index 0 and, after damage, the records not read are empty groups.
    if (manualGroups_.size() < manualCount) manualGroups_.resize(static_cast<std::size_t>(manualCount));
    autoGroupMarks_.assign(autoGroups_.size(), 0);
}
