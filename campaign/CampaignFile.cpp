// The ".cam" file: the campaign written whole by the editor, or as a
// reference to that file with the state of play for saved games; read in
// every version from 1 on, or only its grid part for the world map.

#include <algorithm>
#include <cstring>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/CampaignInternal.h"
#include "common/Language.h"
#include "common/SafeDataPath.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/BmpFormat.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/core/GameTime.h"

namespace {

constexpr const char* kCampaignFileSource = "campaign/campaign";
constexpr const char* kCampaignTag = "<campaign>";
constexpr const char* kCampaignTileTag = "<campaign_tile>";
constexpr const char* kRandomForceTag = "<random_force>";
// These are the versions the writers put out; the readers take every version from 1 up to them.
// Version 1 of a tile still held its fog, and version 1 of a force had no disc key.
constexpr std::int32_t kCampaignTileVersion = 2;
constexpr std::int32_t kRandomForceVersion = 2;
/// The most entries of one list; the bytes left bound it first in practice.
constexpr std::uint32_t kMaxCampaignListCount = 1u << 20;
/// The smallest "<campaign_tile>" record: header, three empty lists, no picture.
constexpr std::uint64_t kMinCampaignTileBytes = 16 + 2 + 3 * 4 + 1;
constexpr const char* kTemporaryFolderPrefix = campaigninternal::kTemporaryFolder;

// Marks the stream as failed as well as answering false, so data that could be read but is not
// acceptable looks the same to later in.failed() checks as data that ran out.
bool failStream(BIStream& in) {
    in.setState(Stream::kFail);
    return false;
}

// The count is checked against the stream before the vector is sized, at 4 bytes a value: a count
// of 1000 needs 4000 bytes. A refused count leaves values as it was; a failure during the loop
// leaves it sized but only partly filled.
bool readCountedInts(BIStream& in, std::vector<std::int32_t>& values) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, 4, kMaxCampaignListCount)) return failStream(in);
    values.assign(count, 0);
    for (std::int32_t& value : values) in.readInt(value);
    return !in.failed();
}

// Writes the layout readCountedInts expects: an unsigned 32-bit count, then the values. An empty
// list is a lone 0.
void writeCountedInts(BOStream& out, const std::vector<std::int32_t>& values) {
    out.writeUInt(static_cast<std::uint32_t>(values.size()));
    for (std::int32_t value : values) out.writeInt(value);
}

bool readCountedStrings(BIStream& in, std::vector<String>& values) {
    values.clear();
    return readStringList(in, values, kMaxCampaignListCount);
}

/// A count of records of at least bytesEach bytes; false (stream failed) when they cannot fit.
bool readRecordCount(BIStream& in, std::uint32_t& count, std::uint64_t bytesEach) {
    // bytesEach is the least a record can take, not its real size, so passing this check does not
    // promise that every record is there. The loops that follow still have to test the stream for
    // each record.
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, bytesEach, kMaxCampaignListCount)) return failStream(in);
    return true;
}

/// The whole content of an in-memory file.
String bytesOfFile(File* file) {
    // A null file becomes an empty string. A recruit without entity data is therefore written as
    // an empty string, which readLists turns back into a null reference.
    if (file == nullptr) return String();
    // A StringFile hands over its text directly; any other kind of file goes through its memory
    // block, and one without a block or with a size of 0 counts as empty.
    if (auto* text = dynamic_cast<StringFile*>(file)) return text->text();
    std::int32_t size = 0;
    const std::uint8_t* block = file->memoryBlock(size);
    if (block == nullptr || size <= 0) return String();
    // Entity files hold NUL bytes: copied by length, not as a C text.
    String bytes;
    bytes.resize(static_cast<std::uint32_t>(size), '\0');
    std::memcpy(&bytes[0], block, static_cast<std::size_t>(size));
    return bytes;
}

// The way back from bytesOfFile: the result is again an in-memory file, so a carried entity or
// recruit read from disk can be written out unchanged.
Ref<File> fileOfBytes(const String& bytes) { return makeRef<StringFile>(bytes); }

/// The grid part of a file, read aside so that a failure leaves the campaign's grid alone.
struct CampaignGridSection {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t cellSize = 0;
    std::vector<std::vector<CampaignTile>> tiles;
    Ref<ImageZAR> background;
};

// Both sides are limited before they are multiplied, so the product is at most 1024 * 1024 =
// 1048576 and cannot overflow. 1024 x 64 = 65536 cells just passes, 1024 x 65 is refused, and a
// grid with a side of 0 is allowed.
bool gridSizeAllowed(std::int32_t width, std::int32_t height) {
    return width >= 0 && height >= 0 && width <= Campaign::kMaxGridSide && height <= Campaign::kMaxGridSide &&
           width * height <= Campaign::kMaxGridCells;
}

// Reads the sizes, the tiles column by column and then the optional background. Everything goes
// into section, so the caller decides whether to install it, and a failure halfway costs the
// campaign nothing.
bool readGridSection(BIStream& in, CampaignGridSection& section, Status* status, bool reportProgress) {
    in.readInt(section.width);
    in.readInt(section.height);
    in.readInt(section.cellSize);
    if (in.failed() || !gridSizeAllowed(section.width, section.height) || section.cellSize < 1 ||
        section.cellSize > Campaign::kMaxCellSize)
        return failStream(in);
    const std::int32_t cells = section.width * section.height;
    // The smallest tile takes 16 + 2 + 12 + 1 = 31 bytes, so a 100 x 100 grid must have at least
    // 310000 bytes behind it. Checking this before the assign below keeps a short file from
    // claiming a large grid.
    if (!streamlimits::countFits(in, static_cast<std::uint64_t>(cells), kMinCampaignTileBytes,
                                 static_cast<std::uint64_t>(Campaign::kMaxGridCells)))
        return failStream(in);
    section.tiles.assign(static_cast<std::size_t>(section.width),
                         std::vector<CampaignTile>(static_cast<std::size_t>(section.height)));
    // Counts tiles for the progress bar. The division by cells cannot meet 0, because the loop
    // body runs only when there is at least one tile.
    std::int32_t done = 0;
    for (std::vector<CampaignTile>& column : section.tiles) {
        for (CampaignTile& tile : column) {
            ++done;
            if (reportProgress && status != nullptr)
                status->setFraction(static_cast<float>(done) / static_cast<float>(cells));
            if (!tile.read(in)) return failStream(in);
        }
    }
    bool hasBackground = false;
    in.readBool(hasBackground);
    if (in.failed()) return false;
    if (hasBackground) {
        // The bitmap reader leaves the last row's padding unread; the file
        // size in the bitmap's header says where the fog begins.
        const std::int32_t start = in.tell();
        // Only a look ahead: the two signature bytes and the declared size are read, then the
        // stream is put back to start, because the image reader needs the bitmap from its first
        // byte.
        char signature[2] = {};
        std::uint32_t declaredSize = 0;
        in.read(signature, 2).readUInt(declaredSize);
        if (in.failed() || in.seek(start) != start) return failStream(in);
        Ref<Image> image = imageFormatManager().readAsZAR(in, false);
        // The format name is tested before the static_cast below, which is valid only for an image
        // that really is a ZAR.
        if (!image || image->format().name != "zar" || in.failed()) return failStream(in);
        section.background = Ref<ImageZAR>::share(static_cast<ImageZAR*>(image.get()));
        // Computed in 64 bits because the declared size may be as large as 4294967295, which would
        // overflow when added to a 32-bit position.
        const std::int64_t end = std::int64_t{start} + declaredSize;
        // The jump is made only for a "BM" picture, only forward and only within the bytes left.
        // With start 1000 and a declared size of 5000, a reader that stopped at 5998 is moved to
        // 6000. A declared size that does not fit is ignored, and reading goes on where the image
        // reader stopped.
        if (signature[0] == 'B' && signature[1] == 'M' && end > in.tell() &&
            end - in.tell() <= std::max<std::int64_t>(in.bytesLeft(), 0)) {
            if (in.seek(static_cast<std::int32_t>(end)) != end) return failStream(in);
        }
    }
    return !in.failed();
}

}  // namespace

// ---- Element records ---------------------------------------------------------------

bool CampaignTile::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != kCampaignTileTag || header.version < 1 || header.version > kCampaignTileVersion)
        return failStream(in);
    // From version 2 on, fog is not part of the record and the field is left untouched; it comes
    // from the fog section of the file or from the grid being replaced.
    if (header.version < 2) {
        in.readInt(fog);
        fog = std::clamp(fog, 0, 2);
    }
    // No failStream is needed here: readCountedInts has already marked the stream when it answers
    // false.
    if (!readCountedInts(in, forceWeights) || !readCountedInts(in, specialWeights) ||
        !readCountedInts(in, landscapeWeights))
        return false;
    bool hasImage = false;
    in.readBool(hasImage);
    if (in.failed()) return false;
    // Dropped before the flag is acted on, so a tile that is read a second time does not keep a
    // picture its new record lacks.
    image.reset();
    if (hasImage) {
        // The picture is read into a local first and handed to the tile only when the stream held,
        // so a tile never ends up with a half-read picture.
        Ref<ImageZAR> picture = makeRef<ImageZAR>();
        picture->read(in);
        if (in.failed()) return false;
        image = picture;
    }
    return true;
}

// Writes version 2 whatever version the tile was read from. The fog is left out on purpose:
// Campaign::write stores it for the whole grid in a section of its own.
bool CampaignTile::write(BOStream& out) const {
    StreamHeader(kCampaignTileTag, kCampaignTileVersion).write(out);
    writeCountedInts(out, forceWeights);
    writeCountedInts(out, specialWeights);
    writeCountedInts(out, landscapeWeights);
    out.writeBool(static_cast<bool>(image));
    if (image) image->write(out);
    return !out.failed();
}

// The fields are read in the order write puts them out. On failure the force may be partly filled,
// so readLists reads into a local and appends it only after success.
bool RandomForce::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != kRandomForceTag || header.version < 1 || header.version > kRandomForceVersion)
        return failStream(in);
    in.readString(name);
    in.readString(alignment);
    in.readInt(minCount);
    in.readInt(maxCount);
    in.readBool(enabled);
    if (in.failed() || !readCountedStrings(in, templates) || !readCountedInts(in, levels) ||
        !readCountedInts(in, weights))
        return failStream(in);
    // Stands at the very end of the record, so a version 1 force simply stops before it and keeps
    // the disc key it had, which is empty for a new force.
    if (header.version > 1) in.readString(discKey);
    // Encounters pick a template, its level and its weight by one index.
    if (levels.size() != templates.size() || weights.size() != templates.size()) return failStream(in);
    return !in.failed();
}

bool RandomForce::write(BOStream& out) const {
    StreamHeader(kRandomForceTag, kRandomForceVersion).write(out);
    out.writeString(name);
    out.writeString(alignment);
    out.writeInt(minCount);
    out.writeInt(maxCount);
    out.writeBool(enabled);
    writeStringList(out, templates);
    writeCountedInts(out, levels);
    writeCountedInts(out, weights);
    out.writeString(discKey);
    return !out.failed();
}

// ---- Paths named by a file -------------------------------------------------------------

bool Campaign::isTemporaryCopy(const String& path) {
    // Slashes are unified and case is ignored, so both spellings of a Windows path match the
    // prefix. The text must be longer than the prefix: the temporary folder itself is not a file
    // in it.
    std::string text(path.c_str(), path.length());
    std::replace(text.begin(), text.end(), '\\', '/');
    const std::string temporary(kTemporaryFolderPrefix);
    return text.size() > temporary.size() &&
           String(text.substr(0, temporary.size()).c_str()).compareNoCase(String(kTemporaryFolderPrefix)) == 0;
}

// Used both when reading and, through refusedPath, before saving, so the two sides agree on what
// is acceptable. An empty path passes because a location or a campaign between missions need not
// have a mission file.
bool Campaign::isStoredMissionPath(const String& path) {
    if (path.empty()) return true;
    if (isTemporaryCopy(path)) {
        std::string text(path.c_str(), path.length());
        std::replace(text.begin(), text.end(), '\\', '/');
        // What follows the prefix must be one plain file name. A further slash, a colon, a NUL
        // byte, "." or ".." would let the path lead out of the folder or be read differently by
        // the system. The extension is not restricted here, unlike for paths in the data folders.
        const std::string name = text.substr(std::string(kTemporaryFolderPrefix).size());
        return name.find('/') == std::string::npos && name.find(':') == std::string::npos &&
               name.find('\0') == std::string::npos && name != "." && name != "..";
    }
    return isSafeDataFile(path, {".mis", ".sav"});
}

// Stricter than the mission rule: there is no exception for an empty path or for the temporary
// folder.
bool Campaign::isStoredCampaignPath(const String& path) { return isSafeDataFile(path, {".cam"}); }

String Campaign::placeInDataFolders(const String& path) {
    return isSafeDataPath(path) ? path : fileManager().relativePath(path);
}

String Campaign::refusedCampaignName(const String& path) {
    // Placement comes first, since a file dialog may give a full drive path that would fail the
    // test even when it lies inside a data folder. The first message shows the path as chosen, the
    // second the path as placed.
    const String inData = placeInDataFolders(path);
    if (!isSafeDataPath(inData)) return Language::errorText(String("campaign_outsidedata")) + " " + path;
    if (!isStoredCampaignPath(inData)) return Language::errorText(String("campaign_notcam")) + " " + inData;
    return String();
}

// ---- Reading -------------------------------------------------------------------------------

/// One read of a file into the campaign, step by step as the versions grew.
class CampaignFileReader {
public:
    CampaignFileReader(Campaign& campaign, BIStream& in, Status* status, bool keepGridSize, bool reportProgress)
        : campaign_(campaign), in_(in), status_(status), keepGridSize_(keepGridSize), reportProgress_(reportProgress) {}

    /// The header and, from version 4, the reference byte; false on a wrong tag or version.
    bool readStart() {
        // Has to run before any other step: version_ and reference_, which every later branch
        // depends on, are set here. Files up to version 3 have no reference byte and so count as
        // whole files.
        StreamHeader header;
        header.read(in_);
        if (in_.failed() || header.tag != kCampaignTag || header.version < 1 || header.version > Campaign::kFileVersion)
            return failStream(in_);
        version_ = header.version;
        if (version_ > 3) in_.readBool(reference_);
        return !in_.failed();
    }

    // Follows the order of the stream: the reference path or the grid (from version 3), the fog
    // (from version 7), then state, lists and tail. The steps mostly append to the campaign's
    // lists, so the record must be empty beforehand; Campaign::read clears it.
    bool readFull() {
        if (!readStart()) return false;
        if (reference_) {
            String path;
            in_.readString(path);
            if (in_.failed() || !Campaign::isStoredCampaignPath(path)) return failStream(in_);
            // Replaces the path that load stored, which was that of the reference file itself.
            // From here on the global names the campaign file behind it, which is also what the
            // next reference save writes. It is set only after the path has passed the check.
            campaignFilePath = path;
        } else if (version_ > 2) {
            CampaignGridSection section;
            if (!readGridSection(in_, section, status_, reportProgress_)) return false;
            install(section);
        }
        if (version_ > 6 && !readFog()) return false;
        return readState() && readLists() && readTail();
    }

    /// The grid section alone, installed over a grid of the same size with its fog kept.
    bool readGridOnly() {
        if (!readStart()) return false;
        if (reference_ || version_ < 3) {
            // Nothing of the grid here; the reference's path is still read as the stream goes.
            if (reference_) {
                String path;
                in_.readString(path);
            }
            // Success without a change: the file holds no grid at this place, so the campaign
            // keeps the one it has.
            return !in_.failed();
        }
        CampaignGridSection section;
        if (!readGridSection(in_, section, status_, reportProgress_)) return false;
        const bool sameSize = section.width == campaign_.gridWidth && section.height == campaign_.gridHeight;
        // Another size passes only with keepGridSize_. The file's grid then replaces the old one
        // without taking over its fog.
        if (!sameSize && !keepGridSize_) return failStream(in_);
        // The fog has to be copied into the new tiles before install, which replaces the old grid
        // and its fog with it.
        if (sameSize) {
            for (std::int32_t x = 0; x < section.width; ++x) {
                for (std::int32_t y = 0; y < section.height; ++y)
                    section.tiles[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)].fog =
                        campaign_.getFog(x, y);
            }
        }
        install(section);
        return true;
    }

private:
    // Moves the tiles and the background out, so section is spent afterwards. Setting the sizes
    // together with the tiles keeps gridWidth and gridHeight equal to what the vectors hold.
    void install(CampaignGridSection& section) {
        campaign_.gridWidth = section.width;
        campaign_.gridHeight = section.height;
        campaign_.cellSize = section.cellSize;
        campaign_.grid = std::move(section.tiles);
        campaign_.background = std::move(section.background);
    }

    // Compares the vectors themselves with the stored sizes. readFog walks the vectors but checks
    // the file by the sizes, and a difference would make it read too many or too few values and
    // shift everything after them.
    bool gridMatchesSize() const {
        if (campaign_.grid.size() != static_cast<std::size_t>(campaign_.gridWidth)) return false;
        return std::all_of(campaign_.grid.begin(), campaign_.grid.end(), [&](const std::vector<CampaignTile>& column) {
            return column.size() == static_cast<std::size_t>(campaign_.gridHeight);
        });
    }

    // The section carries its own size, followed by one 4-byte value per cell, column by column as
    // Campaign::write puts them out. A 10 x 8 grid takes 320 bytes after the two sizes.
    bool readFog() {
        std::int32_t width = 0;
        std::int32_t height = 0;
        in_.readInt(width);
        in_.readInt(height);
        if (in_.failed() || !gridSizeAllowed(width, height) ||
            !streamlimits::countFits(in_, static_cast<std::uint64_t>(width * height), 4,
                                     static_cast<std::uint64_t>(Campaign::kMaxGridCells)))
            return failStream(in_);
        // A reference file brings no tiles, so the grid does not match yet and is built here from
        // the fog's size. Callers that ask to keep the size or to report progress get a failure
        // instead. The forces, special locations and landscapes are read later, which is why
        // Campaign::read fits the weight lists at the end.
        if (width != campaign_.gridWidth || height != campaign_.gridHeight || !gridMatchesSize()) {
            if (keepGridSize_ || reportProgress_) return failStream(in_);
            campaign_.gridWidth = width;
            campaign_.gridHeight = height;
            campaign_.resizeGrid();
        }
        for (std::vector<CampaignTile>& column : campaign_.grid) {
            for (CampaignTile& tile : column) {
                in_.readInt(tile.fog);
                tile.fog = std::clamp(tile.fog, 0, 2);
            }
        }
        return !in_.failed();
    }

    /// Steps 7 to 13: the squad's state up to the positions, and the old grid place.
    bool readState() {
        // Values that only older versions hold. They are not used but must still be consumed, or
        // each field after them would be read from the wrong place.
        std::int32_t droppedInt = 0;
        std::uint8_t droppedByte = 0;
        if (version_ < 18) in_.readInt(droppedInt);
        if (version_ < 17) in_.readByte(droppedByte);
        in_.readString(campaign_.currentMissionFile);
        if (version_ < 17) in_.readByte(droppedByte);
        if (in_.failed() || !Campaign::isStoredMissionPath(campaign_.currentMissionFile)) return failStream(in_);
        in_.readInt(campaign_.bestOutdoorsman);
        in_.readInt64(campaign_.gameClock);
        // A clock whose date the world map cannot show is damage.
        if (in_.failed() || !GameTime::isShownClock(campaign_.gameClock)) return failStream(in_);
        // Each carried entity is a counted string, taken at 4 bytes or more. The bytes may contain
        // NULs and are wrapped into an in-memory file as they are.
        std::uint32_t count = 0;
        if (!readRecordCount(in_, count, 4)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            String bytes;
            in_.readString(bytes);
            if (in_.failed()) return false;
            campaign_.carriedEntities.push_back(fileOfBytes(bytes));
        }
        if (!campaign_.variables.read(in_)) return failStream(in_);
        in_.readFloat(campaign_.viewX);
        in_.readFloat(campaign_.viewY);
        in_.readFloat(campaign_.partyX);
        in_.readFloat(campaign_.partyY);
        if (in_.failed()) return false;
        // Versions 1 and 2 keep the grid here, behind the positions, instead of at the start. No
        // status is passed, so this read shows no progress.
        if (version_ < 3) {
            CampaignGridSection section;
            if (!readGridSection(in_, section, nullptr, false)) return false;
            install(section);
        }
        return true;
    }

    template <typename Mission>
    bool readMissions(std::vector<Mission>& missions) {
        std::uint32_t count = 0;
        if (!readRecordCount(in_, count, 4)) return false;
        // One at a time: a count the blocks do not back allocates nothing.
        for (std::uint32_t i = 0; i < count; ++i) {
            // A mission is appended only once its stream, the stream's state and its mission file
            // have all passed, so the list never holds a refused location.
            Mission mission;
            if (!mission.readStream(in_, false) || in_.failed() || !Campaign::isStoredMissionPath(mission.missionFile))
                return failStream(in_);
            missions.push_back(std::move(mission));
        }
        return true;
    }

    /// Steps 14 and 15: locations, forces, the tables and the stock.
    bool readLists() {
        // The order of these lists is fixed by the file and must match Campaign::write. Both kinds
        // of location go through the same template, which needs only readStream and a missionFile.
        if (!readMissions(campaign_.coreMissions) || !readMissions(campaign_.specialMissions)) return false;
        std::uint32_t count = 0;
        if (!readRecordCount(in_, count, 4)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            RandomForce force;
            if (!force.read(in_)) return failStream(in_);
            campaign_.randomForces.push_back(std::move(force));
        }
        if (!readCountedStrings(in_, campaign_.landscapes) || !readCountedStrings(in_, campaign_.prefabs)) return false;
        for (const String& landscape : campaign_.landscapes) {
            // The world map enters a landscape as the mission file.
            if (!Campaign::isStoredMissionPath(landscape)) return failStream(in_);
        }
        // The 12 is the least a row can take: its three fields at 4 bytes each. The recruit table
        // and the recruit pool below are measured in the same way.
        if (!readRecordCount(in_, count, 12)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            QuarterMasterRow row;
            in_.readString(row.tag);
            in_.readString(row.item);
            in_.readInt(row.count);
            if (in_.failed()) return false;
            campaign_.quarterMasterRows.push_back(row);
        }
        if (!readCountedStrings(in_, campaign_.stockTags) || !readCountedInts(in_, campaign_.stockCounts)) return false;
        if (!readRecordCount(in_, count, 12)) return false;
        // clear() keeps the recruit table: the file's table replaces it, or
        // every load of a saved game in one program would double it.
        campaign_.recruitRows.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            RecruitRow row;
            in_.readString(row.tag);
            in_.readString(row.templatePath);
            in_.readString(row.stateWord);
            if (in_.failed()) return false;
            campaign_.recruitRows.push_back(row);
        }
        if (!readRecordCount(in_, count, 12)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            RecruitPoolEntry entry;
            String bytes;
            in_.readString(bytes);
            in_.readInt(entry.state);
            in_.readString(entry.name);
            if (in_.failed()) return false;
            // An empty string stands for a recruit whose entity could not be stored. Its reference
            // stays null instead of pointing to an empty file.
            if (!bytes.empty()) entry.entityData = fileOfBytes(bytes);
            campaign_.recruitPool.push_back(std::move(entry));
        }
        if (!readRecordCount(in_, count, 8)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            String key;
            std::int32_t value = 0;
            in_.readString(key);
            in_.readInt(value);
            if (in_.failed()) return false;
            // insert does not overwrite: if a key appears twice in the file, the value read first
            // stays.
            campaign_.counters.insert({key, value});
        }
        return true;
    }

    /// Steps 16 to 18: what later versions added at the end.
    bool readTail() {
        // The checks stand in the order of the stream, and each asks for the version that brought
        // its field. A version 13 file, for example, ends with visitedMissions. A field the file
        // does not have keeps the value it had after clear().
        if (version_ > 1) {
            for (std::vector<String>* list : {&campaign_.openedMissions, &campaign_.journalMissions,
                                              &campaign_.journalBriefings, &campaign_.completedMissions}) {
                if (!readCountedStrings(in_, *list)) return false;
            }
        }
        // Versions 5 to 16 store a single byte that tells only two kinds apart. From version 17 on
        // the kind itself is stored, further down, and this byte is gone.
        if (version_ > 4 && version_ < 17) {
            std::uint8_t coreFlag = 0;
            in_.readByte(coreFlag);
            campaign_.missionKind = coreFlag != 0 ? MissionKindCore : MissionKindRandomEncounter;
        }
        if (version_ > 5) {
            in_.readBool(campaign_.revealBonus);
            in_.readBool(campaign_.travelBonus);
            in_.readBool(campaign_.encounterBonus);
        }
        if (version_ > 7) in_.readInt(campaign_.experienceTotal);
        if (version_ > 8) {
            in_.readString(campaign_.leaderName);
            // The file holds no count for the portraits, so kPortraitCount is part of the format:
            // another number would shift everything read after it. The same goes for kGroupCount
            // and the squad groups below.
            for (std::int32_t i = 0; i < Campaign::kPortraitCount; ++i) {
                in_.readString(campaign_.portraitPaths[static_cast<std::size_t>(i)]);
                in_.readFloat(campaign_.portraitValues[static_cast<std::size_t>(i)]);
            }
        }
        // Versions 10 to 13 hold one byte here that is read only to stay in step with the stream.
        if (version_ > 9 && version_ < 14) {
            std::uint8_t dropped = 0;
            in_.readByte(dropped);
        }
        if (version_ > 10) in_.readFloat(campaign_.travelFactor);
        if (version_ > 11) in_.readBool(campaign_.toughGuy);
        if (version_ > 12 && !readCountedStrings(in_, campaign_.visitedMissions)) return false;
        if (version_ > 14) in_.readInt(campaign_.leaderLevel);
        if (version_ > 15 && (!readCountedStrings(in_, campaign_.auxiliaryNames) ||
                              !readCountedStrings(in_, campaign_.extraMissionNames)))
            return false;
        if (version_ > 16) in_.readInt(campaign_.missionKind);
        if (version_ > 18) {
            in_.readInt(campaign_.nextCampaignId);
            for (std::vector<std::int32_t>& group : campaign_.squadGroups) {
                if (!readCountedInts(in_, group)) return false;
            }
        }
        if (version_ > 19) in_.readInt64(campaign_.dayCycleClock);
        if (version_ > 20 &&
            (!readCountedStrings(in_, campaign_.movieTitleKeys) || !readCountedStrings(in_, campaign_.movieFiles)))
            return false;
        if (version_ > 21) in_.readUInt(campaign_.worldMapRandom.seed);
        if (version_ > 22) {
            in_.readInt64(campaign_.nextEncounterCheck);
            // A moment the clock can never reach would stop the checks for good.
            if (in_.failed() || !GameTime::isShownClock(campaign_.nextEncounterCheck)) return failStream(in_);
        }
        if (in_.failed()) return false;
        // Set last, after every part has been read and checked, so it does not name the version of
        // a file that failed halfway.
        campaign_.readVersion = version_;
        return true;
    }

    Campaign& campaign_;
    BIStream& in_;
    Status* status_;
    bool keepGridSize_;
    bool reportProgress_;
    // 0 until readStart has run; from then on it decides which fields each step expects.
    std::int32_t version_ = 0;
    bool reference_ = false;
};

bool Campaign::read(BIStream& in, Status* status, bool gridOnly, bool keepGridSize, bool reportProgress) {
    CampaignFileReader reader(*this, in, status, keepGridSize, reportProgress);
    // A grid read does not clear the campaign: squad, journal and lists stay, and the grid is
    // replaced only after its whole section was read.
    if (gridOnly) {
        if (!reader.readGridOnly() || in.failed()) return false;
        // The campaign's lists may differ in length from those the file's tiles were written with,
        // so the new tiles are fitted to the lists in memory.
        fitTileWeights();
        return true;
    }
    // Needed before the read, since the reader appends to most lists and would otherwise mix two
    // campaigns.
    clear();
    if (!reader.readFull() || in.failed()) {
        // Callers take an empty record for a failed read.
        clear();
        return false;
    }
    fitTileWeights();
    return true;
}

bool Campaign::load(const String& path, Status* status, bool gridOnly, bool keepGridSize, bool reportProgress) {
    // Set before the file is opened, for every kind of read, and it stays set when opening fails.
    // If the file turns out to be a reference, a full read replaces it with the path stored
    // inside.
    campaignFilePath = path;
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) {
        reportWarning(kCampaignFileSource, 20, "Failed to open file (%s) for read", path.c_str());
        return false;
    }
    BIStream in(true, file.get());
    return read(in, status, gridOnly, keepGridSize, reportProgress);
}

// Position i of a weight list belongs to entry i of the campaign's list, so the lengths must agree
// for indexing to hold. With two forces, a tile's {5} becomes {5, 0} and {5, 1, 2} becomes {5, 1}.
// Weights that are already there keep their values.
void Campaign::fitTileWeights() {
    for (std::vector<CampaignTile>& column : grid) {
        for (CampaignTile& tile : column) {
            tile.forceWeights.resize(randomForces.size(), 0);
            tile.specialWeights.resize(specialMissions.size(), 0);
            tile.landscapeWeights.resize(landscapes.size(), 0);
        }
    }
}

// ---- Writing --------------------------------------------------------------------------------

bool Campaign::gridIsRegular() const {
    // An empty grid counts as regular. all_of then never calls the lambda, so front() is not
    // reached on an empty vector.
    return std::all_of(grid.begin(), grid.end(),
                       [&](const std::vector<CampaignTile>& column) { return column.size() == grid.front().size(); });
}

String Campaign::refusedPath(bool reference) const {
    // Builds the text shown in the save warning. The name in quotes is added only when there is
    // one, as the current mission and landscapes have none.
    const auto named = [](const char* field, const String& name, const String& path) {
        String text(field);
        if (!name.empty()) text += String(" '") + name + String("'");
        return text + String(": ") + path;
    };
    // A campaign never read from a file (a test's, a new one) has no path to check.
    if (reference && !campaignFilePath.empty() && !isStoredCampaignPath(campaignFilePath))
        return named("campaign file", String(), campaignFilePath);
    if (!isStoredMissionPath(currentMissionFile)) return named("current mission", String(), currentMissionFile);
    for (const CoreMission& mission : coreMissions)
        if (!isStoredMissionPath(mission.missionFile)) return named("core mission", mission.name, mission.missionFile);
    for (const SpecialMission& mission : specialMissions)
        if (!isStoredMissionPath(mission.missionFile))
            return named("special mission", mission.name, mission.missionFile);
    for (const String& landscape : landscapes)
        if (!isStoredMissionPath(landscape)) return named("landscape", String(), landscape);
    return String();
}

// Both checks run before the file is opened, so a campaign that cannot be written leaves the file
// on disk untouched.
bool Campaign::save(const String& path, Status* status, bool reference) {
    if (!gridIsRegular()) {
        reportWarning(kCampaignFileSource, 29, "Failed Campaign Write");
        return false;
    }
    // Nor is a file written that its reader would refuse.
    const String refused = refusedPath(reference);
    if (!refused.empty()) {
        reportWarning(kCampaignFileSource, 29, "Failed Campaign Write: %s is not a path inside the data folders",
                      refused.c_str());
        return false;
    }
    // Mode 2 writes beside the old file and replaces it only on commit.
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) {
        reportWarning(kCampaignFileSource, 30, "Failed to open file (%s) for write", path.c_str());
        return false;
    }
    BOStream out(true, file.get());
    // commit comes last and is reached only when the writing and the stream both succeeded. On any
    // other way out the file is let go uncommitted and the old one remains.
    if (!write(out, status, reference) || out.failed() || !file->commit()) {
        reportWarning(kCampaignFileSource, 31, "Failed Campaign Write");
        return false;
    }
    return true;
}

// The order of the fields is the contract with CampaignFileReader. A new field needs a higher
// version, a place here and a matching version check in the reader; otherwise everything after it
// is read wrongly.
bool Campaign::write(BOStream& out, Status* status, bool reference) {
    (void)status;
    // The grid as it stands: sizes that ran ahead of a resize would write tiles that do not exist.
    const std::int32_t width = static_cast<std::int32_t>(grid.size());
    // The first column speaks for all of them, which holds only for a regular grid. That is tested
    // next, before the first byte goes out.
    const std::int32_t height = grid.empty() ? 0 : static_cast<std::int32_t>(grid.front().size());
    if (!gridIsRegular()) return false;
    StreamHeader(kCampaignTag, reference ? kFileVersion : kWholeFileVersion).write(out);
    out.writeBool(reference);
    if (reference) {
        // The tiles' weights and pictures and the background are not repeated in a reference; only
        // the path of the campaign file that holds them is stored.
        out.writeString(campaignFilePath);
    } else {
        out.writeInt(width);
        out.writeInt(height);
        out.writeInt(cellSize);
        for (const std::vector<CampaignTile>& column : grid) {
            for (const CampaignTile& tile : column) {
                if (!tile.write(out)) return false;
            }
        }
        out.writeBool(static_cast<bool>(background));
        // The background goes out as a bitmap, which readGridSection turns back into a ZAR image.
        // A result of 0 from the writer counts as failure.
        if (background && writeBmpImage(*background, out) == 0) return false;
    }
    // The fog follows in both kinds of file, because tile records no longer carry it. A reader of
    // a reference also takes the grid's size from these two numbers.
    out.writeInt(width);
    out.writeInt(height);
    for (const std::vector<CampaignTile>& column : grid) {
        for (const CampaignTile& tile : column) out.writeInt(tile.fog);
    }
    // From here on the layout is that of version 18 and later, without the filler values readState
    // skips in older files.
    out.writeString(currentMissionFile);
    out.writeInt(bestOutdoorsman);
    out.writeInt64(gameClock);
    out.writeUInt(static_cast<std::uint32_t>(carriedEntities.size()));
    for (const Ref<File>& entity : carriedEntities) out.writeString(bytesOfFile(entity.get()));
    if (!variables.write(out)) return false;
    out.writeFloat(viewX);
    out.writeFloat(viewY);
    out.writeFloat(partyX);
    out.writeFloat(partyY);
    out.writeUInt(static_cast<std::uint32_t>(coreMissions.size()));
    for (CoreMission& mission : coreMissions) {
        if (!mission.writeStream(out, false)) return false;
    }
    out.writeUInt(static_cast<std::uint32_t>(specialMissions.size()));
    for (SpecialMission& mission : specialMissions) {
        if (!mission.writeStream(out, false)) return false;
    }
    out.writeUInt(static_cast<std::uint32_t>(randomForces.size()));
    for (const RandomForce& force : randomForces) {
        if (!force.write(out)) return false;
    }
    writeStringList(out, landscapes);
    writeStringList(out, prefabs);
    out.writeUInt(static_cast<std::uint32_t>(quarterMasterRows.size()));
    for (const QuarterMasterRow& row : quarterMasterRows) {
        out.writeString(row.tag);
        out.writeString(row.item);
        out.writeInt(row.count);
    }
    writeStringList(out, stockTags);
    writeCountedInts(out, stockCounts);
    out.writeUInt(static_cast<std::uint32_t>(recruitRows.size()));
    for (const RecruitRow& row : recruitRows) {
        out.writeString(row.tag);
        out.writeString(row.templatePath);
        out.writeString(row.stateWord);
    }
    out.writeUInt(static_cast<std::uint32_t>(recruitPool.size()));
    for (const RecruitPoolEntry& entry : recruitPool) {
        out.writeString(bytesOfFile(entry.entityData.get()));
        out.writeInt(entry.state);
        out.writeString(entry.name);
    }
    // The map is written in key order, so the same counters give the same bytes each time.
    out.writeUInt(static_cast<std::uint32_t>(counters.size()));
    for (const auto& [key, value] : counters) {
        out.writeString(key);
        out.writeInt(value);
    }
    for (const std::vector<String>* list : {&openedMissions, &journalMissions, &journalBriefings, &completedMissions})
        writeStringList(out, *list);
    out.writeBool(revealBonus);
    out.writeBool(travelBonus);
    out.writeBool(encounterBonus);
    out.writeInt(experienceTotal);
    out.writeString(leaderName);
    // No count goes before the portraits or the squad groups; the reader relies on the same fixed
    // array sizes.
    for (std::size_t i = 0; i < portraitPaths.size(); ++i) {
        out.writeString(portraitPaths[i]);
        out.writeFloat(portraitValues[i]);
    }
    out.writeFloat(travelFactor);
    out.writeBool(toughGuy);
    writeStringList(out, visitedMissions);
    out.writeInt(leaderLevel);
    writeStringList(out, auxiliaryNames);
    writeStringList(out, extraMissionNames);
    out.writeInt(missionKind);
    out.writeInt(nextCampaignId);
    for (const std::vector<std::int32_t>& group : squadGroups) writeCountedInts(out, group);
    out.writeInt64(dayCycleClock);
    writeStringList(out, movieTitleKeys);
    writeStringList(out, movieFiles);
    // Must agree with the version in the header: a whole file says 21 and ends above, while a
    // reference says 23 and the reader expects both values.
    if (reference) {
        out.writeUInt(worldMapRandom.seed);
        out.writeInt64(nextEncounterCheck);
    }
    // The plain writes above are not tested one by one; the stream's state answers for all of them
    // here.
    return !out.failed();
}
