// A running campaign as a saved game: the left missions' saves and the
// reference campaign in the temporary folder, copied whole into one ".sav"
// behind its header, and restored from it.

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignInternal.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/save_header/SaveHeader.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"

namespace {

// Turns a running campaign into one file and back. saveGame has saveCurrentMission write the world
// and the campaign data as working files, then copies those that isSavedFile recognises into the
// container. loadGame reads and checks the whole container in memory, writes its entries out as
// working files again and only then loads the reference campaign. Both directions depend on
// currentMissionFile and the core missions' missionFile, so these paths must be settled before the
// campaign data is written.
constexpr const char* kSavedGameSource = "campaign/campaign";

using campaigninternal::kTemporaryFolder;
using campaigninternal::sameNoCase;

using campaigninternal::temporaryFile;

// Saving, filtering and loading must agree on this path, since loadGame finds the campaign data by
// it alone.
String referenceCampaignPath() { return temporaryFile(String("save"), String("cam")); }

/// One working file of a saved game, checked and held until every entry is.
struct SavedGameEntry {
    // Built by savedEntryName from the stored path, which is itself never opened.
    String target;
    std::string bytes;
};

/// The file name a stored path gives in the temporary folder; empty when the
/// name is no working file ("sav" or "cam", nothing that climbs or names a drive).
String savedEntryName(const String& storedPath) {
    // Only name and extension survive: a stored "x:/other/town.sav" becomes town.sav in the
    // temporary folder, whatever folder it was saved from.
    String name;
    String extension;
    FileManager::splitPath(FileManager::normalisePath(storedPath), nullptr, &name, &extension);
    if (name.empty() || name == "." || name == ".." || name.findText(":") >= 0) return String();
    if (!sameNoCase(extension, String("sav")) && !sameNoCase(extension, String("cam"))) return String();
    const String path = temporaryFile(name, extension);
    // An empty result makes readSavedEntries refuse the whole saved game, not just this entry.
    return FileManager::nameFits(path) ? path : String();
}

// Stops at the first bad entry and returns false. The entries read before it stay in the vector,
// so the caller must not use them after a failure.
bool readSavedEntries(BIStream& in, std::vector<SavedGameEntry>& entries) {
    std::uint32_t count = 0;
    // The count comes from the file and is bounded before the loop: with 80 bytes left, at most 10
    // entries pass. Dividing avoids the wrap that 0x20000000 * 8 would make to 0 in 32 bits.
    in.readUInt(count);
    // Each entry takes at least its two lengths.
    if (in.failed() || count > in.bytesLeft() / 8) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        String stored;
        std::uint32_t size = 0;
        in.readString(stored);
        in.readUInt(size);
        // Must come before the resize below, or a damaged length could ask for a huge buffer.
        if (in.failed() || size > Campaign::kMaxSavedEntryBytes || size > in.bytesLeft()) return false;
        SavedGameEntry entry;
        entry.target = savedEntryName(stored);
        if (entry.target.empty()) return false;
        entry.bytes.resize(size);
        in.read(entry.bytes.data(), size);
        if (in.failed()) return false;
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

// The temporary folder may hold files the campaign no longer refers to, such as the last random
// mission once currentMissionFile is cleared. Only the reference campaign, the current mission and
// the core missions' files count; empty mission paths are skipped.
bool Campaign::isSavedFile(const String& path) const {
    if (sameNoCase(path, referenceCampaignPath()) ||
        (!currentMissionFile.empty() && sameNoCase(path, currentMissionFile)))
        return true;
    return std::any_of(coreMissions.begin(), coreMissions.end(), [&](const CoreMission& mission) {
        return !mission.missionFile.empty() && sameNoCase(path, mission.missionFile);
    });
}

// With no mission running only the campaign data is written. Otherwise the world goes first,
// because that step picks the mission's working file and changes the paths the campaign keeps.
bool Campaign::saveCurrentMission(Status* status, Client* client) {
    if (!currentMissionFile.empty()) {
        if (theWorld == nullptr) return false;
        theWorld->flushDeletedEntities();
        if (missionKind == MissionKindCore || missionKind == MissionKindCoreEncounter ||
            missionKind == MissionKindVehicleSite) {
            // The search uses the path the mission was entered by, so it has to run before
            // currentMissionFile is redirected below.
            auto found = std::find_if(coreMissions.begin(), coreMissions.end(), [&](const CoreMission& mission) {
                return mission.missionFile == currentMissionFile;
            });
            if (found == coreMissions.end()) {
                reportWarning(kSavedGameSource, 300, "campaign save - could not find core mission");
                return false;
            }
            String base;
            FileManager::splitPath(currentMissionFile, nullptr, &base, nullptr);
            // Two locations whose files share a base name must not share a working file.
            String target = temporaryFile(base, String("sav"));
            // If another location holds town.sav, this tries town_2.sav, then town_3.sav. The
            // mission itself is left out of the test, so one already at town_2.sav keeps that file
            // when saved again instead of moving on to a new name.
            for (std::int32_t n = 2; std::any_of(coreMissions.begin(), coreMissions.end(),
                                                 [&](const CoreMission& other) {
                                                     return &other != &*found && sameNoCase(other.missionFile, target);
                                                 });
                 ++n) {
                String numbered;
                numbered.format("%s_%d", base.c_str(), static_cast<int>(n));
                target = temporaryFile(numbered, String("sav"));
            }
            // Both paths change together: the next save finds the mission by comparing them.
            currentMissionFile = target;
            found->missionFile = target;
        } else {
            // Missions of the remaining kinds are not looked up in coreMissions and share this one
            // file, so a later one overwrites an earlier one.
            currentMissionFile = temporaryFile(String("random"), String("sav"));
        }
        SaveHeader header;
        if (!theWorld->save(currentMissionFile, status, &header, client)) {
            reportWarning(kSavedGameSource, 310, "campaign save - could not save mission to '%s'",
                          currentMissionFile.c_str());
            return false;
        }
    }
    const String reference = referenceCampaignPath();
    if (!save(reference, status, true)) {
        reportWarning(kSavedGameSource, 320, "campaign save - could not save campaign data to '%s'", reference.c_str());
        return false;
    }
    return true;
}

bool Campaign::saveGame(const String& path, Status* status, SaveHeader& header, Client* client, bool reportProgress) {
    // The single-player squad is the World's player 1, the one the game window views.
    if (theWorld != nullptr && theWorld->handler != nullptr && theWorld->handler->inGameWindow() != nullptr &&
        theWorld->players.size() > 1)
        storeSquadGroups(theWorld->players[1]);
    // Must come before the folder is listed, since the files are copied as they stand on disk.
    if (!saveCurrentMission(status, client)) return false;
    FolderListing listing;
    if (!fileManager().getFolder(String(kTemporaryFolder), listing)) {
        reportWarning(kSavedGameSource, 330, "save campaign - could not get folder '%s", kTemporaryFolder);
        return false;
    }
    // Gathered in full first, because the number of entries is written ahead of them.
    std::vector<String> saved;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if ((listing.infos[i].flags & FileInfo::kFolder) != 0) continue;
        // Listed names already carry their extension, so none is added.
        const String full = temporaryFile(listing.names[i], String());
        if (isSavedFile(full)) saved.push_back(full);
    }
    // Mode 2: the new file replaces the old one only when it is whole.
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) {
        reportWarning(kSavedGameSource, 340, "campaign save - could not open file %s", path.c_str());
        return false;
    }
    BOStream out(true, file.get());
    header.campaignSave = 1;
    header.write(out);
    // The second header marks the entry list that follows; loadGame accepts it only with this tag
    // and version 1.
    StreamHeader(String("<campaign_save>"), 1).write(out);
    out.writeUInt(static_cast<std::uint32_t>(saved.size()));
    for (std::size_t i = 0; i < saved.size(); ++i) {
        Ref<File> source = fileManager().openRef(saved[i], 1);
        if (!source) {
            reportWarning(kSavedGameSource, 350, "campaign read - could not open file %s", saved[i].c_str());
            out.setState(Stream::kFail);
            return false;
        }
        // A negative size counts as 0, and an empty file still gets its entry.
        const std::int32_t size = std::max(source->size(), 0);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        if (size > 0 && source->read(bytes.data(), size) != size) {
            reportWarning(kSavedGameSource, 350, "campaign read - could not open file %s", saved[i].c_str());
            out.setState(Stream::kFail);
            return false;
        }
        // Path, length, bytes: readSavedEntries reads them in the same order.
        out.writeString(saved[i]);
        out.writeUInt(static_cast<std::uint32_t>(size));
        out.write(bytes.data(), size);
        // With four files the bar goes through 0.25, 0.5, 0.75 and 1.
        if (reportProgress && status != nullptr)
            status->setFraction(static_cast<float>(i + 1) / static_cast<float>(saved.size()));
    }
    // The stream is asked first, so a failed write is never committed.
    return !out.failed() && file->commit();
}

bool Campaign::loadGame(const String& path, Status* status) {
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) {
        reportWarning(kSavedGameSource, 400, "Failed to open file (%s) for read", path.c_str());
        return false;
    }
    BIStream in(true, file.get());
    StreamHeader first;
    first.read(in);
    // The first header was only a look ahead. Whichever header is there gets read again from the
    // start, so a file that opens directly with the campaign tag loads too.
    in.seek(0);
    if (first.tag == "<saveh>") {
        SaveHeader header;
        header.read(in);
    }
    StreamHeader header;
    header.read(in);
    if (in.failed() || header.tag != "<campaign_save>" || header.version != 1) return false;
    std::vector<SavedGameEntry> entries;
    if (!readSavedEntries(in, entries)) {
        reportWarning(kSavedGameSource, 410, "campaign read - damaged saved game %s", path.c_str());
        return false;
    }
    // Nothing is written until every entry has passed, so a damaged file leaves the temporary
    // folder as it was. Files there under other names stay, and isSavedFile keeps them out of
    // later saves unless the campaign refers to them.
    for (const SavedGameEntry& entry : entries) {
        Ref<File> target = fileManager().openRef(entry.target, 2);
        const auto size = static_cast<std::int32_t>(entry.bytes.size());
        // An entry of 0 bytes skips the write but is still committed, so the empty file exists.
        if (!target || (size > 0 && target->write(entry.bytes.data(), size) != size) || !target->commit()) {
            reportWarning(kSavedGameSource, 420, "campaign read - could not create file %s", entry.target.c_str());
            return false;
        }
    }
    if (!load(referenceCampaignPath(), status, false, false, false)) return false;
    // No current mission means the game was saved on the world map. Only then can the rolls be
    // kept: version 22 keeps them, version 21 or a running mission does not.
    dateStepTaken = currentMissionFile.empty();
    // Older files hold no rolls: their world map seeds anew, as it always did.
    worldMapRandomKept = dateStepTaken && readVersion > 21;
    if (!currentMissionFile.empty()) {
        String name;
        String extension;
        FileManager::splitPath(currentMissionFile, nullptr, &name, &extension);
        // The entries went into the temporary folder whatever their stored folder was, so the
        // mission path has to follow them there.
        currentMissionFile = temporaryFile(name, extension);
    }
    return !in.failed();
}
