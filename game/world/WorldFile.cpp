// Mission and saved-game files: the "<world>" container (an optional save
// header, the tagged header and a zlib-compressed body), the loader around
// its reader, the writer and the header-only read of mission lists. The
// chunks of the body are in WorldFileChunks.cpp.

#include <algorithm>
#include <memory>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "common/SafeDataPath.h"
#include "engine/exception/Exception.h"
#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/save_header/SaveHeader.h"
#include "game/viewer/WKavdex.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

String currentMissionPath;
bool saveGameMode = false;
bool missionHasLightColours = false;

namespace {

constexpr std::int32_t kWorldVersion = 70;
constexpr std::int32_t kInflateBuffer = 65536;
/// Deflate cannot expand its input much more than this (1032:1 at best).
constexpr std::int64_t kMostInflation = 1040;

/// Reads a compressed body (u32 length, then the compressing file's length
/// and its zlib stream) into memory. The length must be within the cap, what
/// the compressed bytes can hold, and the compressing file's own length; the
/// stream must deliver all of it.
/// An inflated body; its bytes are not cleared first, as inflating writes every one.
struct InflatedBody {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t length = 0;
};

bool readCompressedBody(BIStream& stream, File* file, InflatedBody& body) {
    std::uint32_t length = 0;
    stream.readUInt(length);
    if (stream.failed() || length > kMaxUncompressedLength) return false;
    const std::int64_t left = stream.bytesLeft();
    if (left >= 0 && static_cast<std::int64_t>(length) > left * kMostInflation + 64) return false;
    Ref<UncompressFile> inflating = makeRef<UncompressFile>();
    if (!inflating->open(file, kInflateBuffer)) return false;
    if (static_cast<std::uint32_t>(inflating->size()) != length) return false;
    body.bytes.reset(new std::uint8_t[length]);
    body.length = length;
    std::uint32_t done = 0;
    while (done < length) {
        const std::int32_t step = static_cast<std::int32_t>(std::min<std::uint32_t>(length - done, 1u << 20));
        const std::int32_t got = inflating->read(body.bytes.get() + done, step);
        if (got <= 0) return false;
        done += static_cast<std::uint32_t>(got);
    }
    return true;
}

/// Resets the nested-read mark when a saved game's mission read ends.
class NestedRead {
public:
    explicit NestedRead(bool& flag) : flag_(flag) { flag_ = true; }
    ~NestedRead() { flag_ = false; }
    NestedRead(const NestedRead&) = delete;
    NestedRead& operator=(const NestedRead&) = delete;

private:
    bool& flag_;
};

}  // namespace

String missionReadErrorText(const String& chunkName, const String& fileName, std::int32_t num) {
    String text = Language::errorText(String("mission_read") + chunkName);
    // The player knows the file by its place on the disk, not the engine's drive path.
    text.replaceAll(String("<file>"), FileManager::shownPath(fileName));
    if (num != -1) {
        String number;
        number.format("%d", static_cast<int>(num));
        text.replaceAll(String("<num>"), number);
    }
    reportWarning("game/world/world-file", 120, "%s", text.c_str());
    return text;
}

void throwMissionRead(const char* chunk, std::int32_t num) {
    throw XMissionRead(missionReadErrorText(String(chunk), currentMissionPath, num));
}

void startEntity(EntityHandle handle, bool restored) {
    Entity* entity = handle.resolve();
    if (restored) {
        entity->startRestored();
    } else {
        entity->start();
    }
}

namespace {
std::int32_t worldStateReads = 0;
}  // namespace

WorldStateReadScope::WorldStateReadScope() { ++worldStateReads; }
WorldStateReadScope::~WorldStateReadScope() { --worldStateReads; }

bool savedGameLoading() { return saveGameMode && worldStateReads > 0; }

void resetMissionFileStateForTests() {
    currentMissionPath = String();
    saveGameMode = false;
    worldStateReads = 0;
    WKavdex::pendingSpeech = String();
    missionHasLightColours = false;
}

void World::loadMission(const String& path, bool full, Status* status, Client* client) {
    currentMissionPath = path;
    String extension;
    FileManager::splitPath(path, nullptr, nullptr, &extension);
    saveGameMode = extension.compareNoCase(String("sav")) == 0;
    // A saved game names the mission it came from; another saved game there
    // would lead to any depth of reading.
    if (readingNestedMission_ && saveGameMode) throwMissionRead("Open");
    map.setReady(false);
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) throwMissionRead("Open");
    // A saved game whose records are refused is refused whole: played half
    // read it starts with an empty map or overflows in its first ticks.
    if (!readWorldFile(file.get(), full, status, client))
        throw XMissionRead(missionReadErrorText(String("SaveData"), path, -1));
    lookUpBriefing();
    map.setReady(true);
}

void World::lookUpBriefing() {
    const String& speechFile = mplayerHeader.speechFilePath;
    if (playing == 0 || speechFile.empty() || saveGameMode) return;
    std::vector<String> keys;
    speechTexts.keys(keys);
    String briefing;
    for (const String& key : keys) {
        if (key.findText("MISSION_") >= 0 && key.findText("_BRIEF") >= 0) {
            briefing = speechTexts.Find(key);
            break;
        }
    }
    if (briefing.empty()) return;
    addDataEntry(Language::gameTexts.lookup(String("mission_Brief")), briefing);
    // The wrist computer plays it when it next draws.
    WKavdex::pendingSpeech = briefingVoiceOf(speechFile);
}

String briefingVoiceOf(const String& speechFile) {
    String folder;
    String name;
    FileManager::splitPath(speechFile, &folder, &name, nullptr);
    const String voice = FileManager::makePath(folder, name + "_BRIEF", String("mp3"));
    const String clean = FileManager::makePath(folder, name + "_BRIEFclean", String("mp3"));
    // The name comes from mission data: it may not reach outside the data tree.
    if (!isSafeDataPath(voice)) return String();
    return Options::instance().languageFilter && fileManager().exists(clean) ? clean : voice;
}

bool World::readWorldFile(File* file, bool full, Status* status, Client* client) {
    const WorldStateReadScope reading;
    Status silent;
    Status& progress = status != nullptr ? *status : silent;
    BIStream stream(true, file);
    StreamHeader first;
    first.read(stream);
    stream.seek(0);
    if (first.tag == "<saveh>") {
        SaveHeader discarded;
        if (!discarded.read(stream)) throwMissionRead("Header");
        saveGameMode = true;
    }
    StreamHeader header;
    header.read(stream);
    if (header.tag != "<world>" || header.version < 1 || header.version > kWorldVersion) {
        stream.setState(Stream::kFail);
        throwMissionRead("Header");
    }
    if (readingNestedMission_ && saveGameMode) throwMissionRead("Open");
    if (header.version < 50) return readLegacyWorldFile(header, file, stream, full, status, saveGameMode, client);

    InflatedBody body;
    if (!readCompressedBody(stream, file, body)) throwMissionRead("Header");
    Ref<RamFile> memory = makeRef<RamFile>();
    memory->openReadOnly(body.bytes.get(), static_cast<std::int32_t>(body.length));
    stream.attach(true, memory.get());
    {
        // The reset clears what the file's name or header already told.
        const bool savedGame = saveGameMode;
        reset();
        saveGameMode = savedGame;
    }

    if (header.version == 60 || header.version == 61) {
        std::uint8_t flag = 0;
        stream.readByte(flag);
        saveGameMode = flag != 0;
        if (readingNestedMission_ && saveGameMode) throwMissionRead("Open");
    }
    if (saveGameMode) {
        String missionPath;
        stream.readString(missionPath);
        if (stream.failed()) throwMissionRead("Header");
        {
            const NestedRead nested(readingNestedMission_);
            loadMission(missionPath, false, status, nullptr);
        }
        saveGameMode = true;
        if (!readSaveData(stream, client)) return false;
    } else {
        if (header.version >= 54 && !readMissionHeader(stream, mplayerHeader)) {
            // Carrying on would leave an empty world that looks loaded.
            throwMissionRead("MPlayerHeader");
        }
        if (!map.read(stream, status, 0, 200, 1000)) throwMissionRead("Manager");
        if (header.version >= 52 && header.version <= 66) {
            std::uint8_t hasImage = 0;
            stream.readByte(hasImage);
            if (hasImage != 0) {
                Ref<ImageZAR> image = makeRef<ImageZAR>();
                image->read(stream);
                mplayerHeader.minimapImage = image;
            } else {
                mplayerHeader.minimapImage = Ref<ImageZAR>();
            }
            if (stream.failed()) throwMissionRead("Manager");
        }
    }
    if (!full) return true;
    readCommonChunks(stream, header.version, false, saveGameMode, progress);
    if (openingForEditing(saveGameMode)) {
        fileEntitiesForEditing();
    } else {
        startAllEntities(saveGameMode);
    }
    if (saveGameMode) finishContinuation();
    return true;
}

bool World::readLegacyWorldFile(const StreamHeader& header, File* file, BIStream& stream, bool full, Status* status,
                                bool savedGame, Client* client) {
    Status silent;
    Status& progress = status != nullptr ? *status : silent;
    const std::int32_t version = header.version;
    InflatedBody body;
    Ref<RamFile> memory;
    Ref<UncompressFile> inflating;
    if (version >= 20) {
        if (!readCompressedBody(stream, file, body)) throwMissionRead("Header");
        memory = makeRef<RamFile>();
        memory->openReadOnly(body.bytes.get(), static_cast<std::int32_t>(body.length));
        stream.attach(true, memory.get());
    } else if (version >= 5) {
        inflating = makeRef<UncompressFile>();
        if (!inflating->open(file, kInflateBuffer)) throwMissionRead("Header");
        stream.attach(true, inflating.get());
    }
    reset();
    saveGameMode = savedGame;
    if (savedGame) {
        String missionPath;
        stream.readString(missionPath);
        if (stream.failed()) throwMissionRead("Header");
        {
            const NestedRead nested(readingNestedMission_);
            loadMission(missionPath, false, status, nullptr);
        }
        if (!readSaveData(stream, client)) return false;
    } else if (version <= 11) {
        if (!map.readBody(StreamHeader(String(), version), stream, status, 0)) throwMissionRead("Manager");
    } else {
        if (!map.read(stream, status, 0, 1000, 1000)) throwMissionRead("Manager");
    }
    if (version >= 9 && version <= 24) readLegacyPreamble(stream);
    if (!full) return true;
    readCommonChunks(stream, version, true, savedGame, progress);
    if (openingForEditing(savedGame)) {
        fileEntitiesForEditing();
    } else {
        startAllEntities(savedGame);
    }
    if (savedGame) finishContinuation();
    return true;
}

void World::readLegacyPreamble(BIStream& in) {
    StreamHeader ignored;
    ignored.read(in);
    std::int32_t box[6] = {};
    for (std::int32_t& value : box) in.readInt(value);
    std::uint8_t skipped[12];
    in.read(skipped, sizeof skipped);
    if (in.failed()) throwMissionRead("Manager");
    map.setPlayArea(Box3(box[0], box[1], box[2], box[3], box[4], box[5]));
}

void World::startAllEntities(bool restored) {
    // Slot 0 and free slots hold the null entity, which is started as well.
    // The entities lie far apart in memory: the next ones are fetched while
    // this one starts.
    constexpr std::size_t kFetchAhead = 8;
    // Every character makes its punch and kick from the same few files.
    std::shared_ptr<void> cache;
    if (worldEntityHooks().fileCache != nullptr) cache = worldEntityHooks().fileCache();
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        if (i + kFetchAhead < entityTable.size()) {
            const Entity* ahead = entityTable[i + kFetchAhead].entity;
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->deleted);
            __builtin_prefetch(&ahead->trapLink);
            __builtin_prefetch(&ahead->tagName);
        }
        startEntity(handleOfSlot(i), restored);
    }
}

void World::fileEntitiesForEditing() {
    // Starting would arm traps, schedule thinks, set door states and derive
    // characters' sheets: an unedited level saved again would not be the same.
    for (std::size_t i = 1; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        if (entity == nullptr || entity == nullEntity || entity->deleted) continue;
        if (!entity->tagName.empty()) {
            removeTagName(entity->tagName, entity->getHandle());
            addTagName(entity->tagName, entity->getHandle());
        }
        Entity* trap = entity->trapLink.index != 0 ? entity->trapLink.peek() : nullptr;
        if (trap != nullptr && trap != nullEntity) trap->linkTrigger(EntityHandle(), entity->getHandle(), 0);
    }
}

bool World::buildWorldBody(String& body, Status* status, bool savedGame, Client* client) {
    Status silent;
    Status& progress = status != nullptr ? *status : silent;
    Ref<StringFile> bodyFile = makeRef<StringFile>();
    BOStream out(true, bodyFile.get());
    if (savedGame) {
        out.writeString(currentMissionPath);
        writeSaveData(out, client);
    } else {
        if (!writeMissionHeader(out)) return false;
        if (!map.write(out, status, 0, 200, 1000)) return false;
    }
    bool written = true;
    {
        const std::shared_ptr<void> savedFields = worldEntityHooks().savedGameFields(savedGame);
        writeCommonChunks(out, progress, written);
    }
    if (!written || out.failed()) return false;
    body = bodyFile->text();
    return true;
}

bool World::writeWorldContainer(File* file, const String& body, SaveHeader* saveHeader) {
    BOStream out(true, file);
    if (saveHeader != nullptr) {
        saveHeader->campaignSave = 0;
        saveHeader->speechFile = mplayerHeader.speechFilePath;
        saveHeader->write(out);
    }
    StreamHeader(String("<world>"), kWorldVersion).write(out);
    out.writeUInt(static_cast<std::uint32_t>(body.length()));
    if (out.failed()) return false;
    Ref<CompressFile> deflating = makeRef<CompressFile>();
    if (!deflating->open(file, kInflateBuffer)) return false;
    const auto length = static_cast<std::int32_t>(body.length());
    return deflating->write(body.c_str(), length) == length && deflating->close();
}

bool World::writeWorldFile(File* file, Status* status, SaveHeader* saveHeader, Client* client) {
    saveGameMode = saveHeader != nullptr;
    String body;
    if (!buildWorldBody(body, status, saveHeader != nullptr, client)) return false;
    const bool written = writeWorldContainer(file, body, saveHeader);
    if (written) saveGameMode = false;
    return written;
}

bool World::save(const String& path, Status* status, SaveHeader* saveHeader, Client* client) {
    saveGameMode = saveHeader != nullptr;
    // The body is made before the file is touched: nothing that fails here can
    // cost the previous file, which the file manager replaces only once every
    // write of the new one went through.
    String body;
    if (!buildWorldBody(body, status, saveHeader != nullptr, client)) return false;
    {
        Ref<File> file = fileManager().openRef(path, 2);
        if (!file) {
            reportWarning("game/world/world-file", 1230, "Failed to open file (%s) for write", path.c_str());
            return false;
        }
        if (!writeWorldContainer(file.get(), body, saveHeader)) return false;
        // The new file replaces the old one only here: a save that could not
        // take its place has failed.
        if (!file->commit()) return false;
    }
    if (saveHeader != nullptr) postMessage(Language::interfaceTexts.lookup(String("log_gameSaved")), 0);
    saveGameMode = false;
    return true;
}

bool World::readMissionInfo(const String& path, MPlayerHeader& out) {
    out.clear();
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return false;
    BIStream stream(true, file.get());
    StreamHeader header;
    header.read(stream);
    if (header.tag != "<world>" || header.version < 54 || header.version > kWorldVersion) return false;
    std::uint32_t ignored = 0;
    stream.readUInt(ignored);
    Ref<UncompressFile> inflating = makeRef<UncompressFile>();
    if (stream.failed() || !inflating->open(file.get(), kInflateBuffer)) return false;
    BIStream body(true, inflating.get());
    if (header.version == 60 || header.version == 61) {
        std::uint8_t flag = 0;
        body.readByte(flag);
        if (flag != 0 || body.failed()) return false;
    }
    return out.read(body);
}

bool World::writeMissionHeader(BOStream& out) {
    MPlayerHeader& h = mplayerHeader;
    h.teamNames.clear();
    h.teamNumbers.clear();
    h.playerNames.clear();
    h.playerIndices.clear();
    h.playerTeams.clear();
    h.playerColours.clear();
    for (std::int32_t team = 1; team < 9; ++team) {
        if (teams[static_cast<std::size_t>(team)].mpEnabled == 0) continue;
        h.teamNames.push_back(teams[static_cast<std::size_t>(team)].name);
        h.teamNumbers.push_back(team);
    }
    for (const Player& player : players) {
        if (!player.isHuman()) continue;
        h.playerNames.push_back(player.name);
        h.playerIndices.push_back(player.index);
        h.playerTeams.push_back(player.info.team);
        h.playerColours.push_back(player.info.colourIndex);
    }
    return h.write(out);
}
