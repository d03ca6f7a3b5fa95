// Entity files, templates, entity references, owned entities in the binary
// form, and the multiplayer template lists.

#include "game/entity/EntityFiles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "common/SafeDataPath.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFilesInternal.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

const char* const kEntityTag = "<entity>";
constexpr std::int32_t kFileVersion = 2;
constexpr std::int32_t kReferenceVersion = 1;
/// "/" + drive letter + this: a path saved with the full folder of the data tree.
const char* const kCorePrefix = ":/qel/core/";
// The leading slash, one drive letter and the 11 characters of kCorePrefix make 13.
// stripCorePrefix repeats the 11 in its comparison, so a change to the prefix has to change all
// three.
constexpr std::size_t kCorePrefixLength = 13;

// Shared by all open TemplateCacheScope objects. scopes counts how many are open, and files is
// filled only while that count is above zero.
struct TemplateCache {
    std::int32_t scopes = 0;
    // An empty optional records a read that failed, so a missing template is looked for once per
    // scope and not at each use.
    std::map<String, std::optional<String>> files;
    std::int32_t opens = 0;
};

TemplateCache& templateCache() {
    static TemplateCache cache;
    return cache;
}

/// An entity file's bytes (a template or an entity made from its file),
/// read once per path while a cache scope is open.
std::optional<String> templateBytes(const String& path) {
    TemplateCache& cache = templateCache();
    if (cache.scopes > 0) {
        const auto found = cache.files.find(path);
        if (found != cache.files.end()) return found->second;
    }
    // Counted before the read, so failed attempts count too, while answers from the cache have
    // already returned above.
    ++cache.opens;
    std::optional<String> bytes = entityfiles::readWholeFile(path);
    if (cache.scopes > 0) cache.files.emplace(path, bytes);
    return bytes;
}

/// An input stream over bytes that the caller keeps alive.
BIStream streamOver(Ref<RamFile>& file, const String& bytes) {
    // The stream is built on a bare pointer, so the Ref goes into the caller's variable, where it
    // outlives this function.
    file = makeRef<RamFile>();
    file->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    BIStream in(true, file.get());
    in.seek(0);
    return in;
}

// Versions 1 and 2 are both accepted. Callers turn legacyRead on for version 1, so raising
// kFileVersion also means deciding how each older version is read.
bool validFileHeader(const StreamHeader& head) {
    return head.tag == kEntityTag && head.version >= 1 && head.version <= kFileVersion;
}

/// Names what is wrong with an entity file on the log and the message line,
/// once a game for each file: a template that is missing changes the game
/// (a blast without its flash), and that must not pass without a word.
void nameFileFault(const char* fault, const String& path) {
    // insert answers false in second when the path was named before, which ends the call. Without
    // a world there is no set to remember paths in, and each fault is logged.
    if (theWorld != nullptr && !theWorld->namedFileFaults.insert(std::string(path.c_str(), path.length())).second)
        return;
    worldLog("%s: %s", fault, path.c_str());
}

}  // namespace

// ---- Process-wide state ------------------------------------------------------------------

namespace entityfiles {

// Handed out by reference so that a FlagScope can set it for a block and put the old value back.
// While it is on, the Entity field list leaves out EntPath, unless a duplicate is being made.
bool& templateOverride() {
    static bool flag = false;
    return flag;
}

// On while the body of a version 1 file is read.
bool& legacyRead() {
    static bool flag = false;
    return flag;
}

// Set by Entity::duplicate around both its write and its read. It keeps EntPath in the field list
// and keeps missionWrite from taking the copy for a mission.
bool& duplicating() {
    static bool flag = false;
    return flag;
}

// While it is on, an Entity read keeps the stored exact heading and the time left on the current
// frame, which other reads settle afresh.
bool& savedGameStreaming() {
    static bool flag = false;
    return flag;
}

// A saved game and a duplicate also run in Write mode, so the mode alone does not tell a mission
// write.
bool missionWrite(const EntityStream& s) {
    return s.mode == EntityStream::Write && !savedGameStreaming() && !duplicating();
}

bool fillsFields(const EntityStream& s) { return s.mode == EntityStream::Read || s.mode == EntityStream::Apply; }

std::vector<Entity*>& writeChain() {
    static std::vector<Entity*> chain;
    return chain;
}

std::vector<EntityHandle>& readChain() {
    static std::vector<EntityHandle> chain;
    return chain;
}

// Counts from the innermost entity, which is at distance 1. With the chain A, B, C, C answers 1
// and A answers 3; 0 means the entity is not being written. The search runs from the end, so the
// nearest entry wins.
std::int32_t distanceInWriteChain(const Entity* entity) {
    const std::vector<Entity*>& chain = writeChain();
    for (std::size_t i = chain.size(); i-- > 0;) {
        if (chain[i] == entity) return static_cast<std::int32_t>(chain.size() - i);
    }
    return 0;
}

// The inverse of distanceInWriteChain: with three entities open, distance 1 gives index 2 and
// distance 3 gives index 0. It finds the right entity only because readBinary and writeBinary push
// their chains at the same nesting. A distance from the file that falls outside the chain gives an
// empty handle.
EntityHandle atReadDistance(std::int32_t distance) {
    const std::vector<EntityHandle>& chain = readChain();
    if (distance < 1 || static_cast<std::size_t>(distance) > chain.size()) return EntityHandle();
    return chain[chain.size() - static_cast<std::size_t>(distance)];
}

namespace {

// depth counts the ReadLevel objects now open. refused stays set from the first level that goes
// too deep until the outermost one closes.
struct ReadDepthState {
    std::int32_t depth = 0;
    bool refused = false;
};

ReadDepthState& readDepthState() {
    static ReadDepthState state;
    return state;
}

}  // namespace

// The depth rises even for a refused level, because the destructor lowers it in either case. Once
// one level has been refused, each further level opened during the same outermost read is refused
// as well, even at a permitted depth.
ReadLevel::ReadLevel() {
    ReadDepthState& state = readDepthState();
    ++state.depth;
    if (state.depth <= kMaxReadDepth && !state.refused) return;
    allowed_ = false;
    // Only the first refusal is reported, so a badly nested block gives one warning per outermost
    // read.
    if (!state.refused) {
        reportWarning(entityfiles::kRegistrySource, __LINE__,
                      "entity data nested deeper than %d levels: the read is refused", static_cast<int>(kMaxReadDepth));
    }
    state.refused = true;
}

ReadLevel::~ReadLevel() {
    ReadDepthState& state = readDepthState();
    // Clearing the refusal only at depth zero lets each enclosing reader still see it through
    // readRefused while the calls return.
    if (--state.depth == 0) state.refused = false;
}

bool readRefused() { return readDepthState().refused; }

std::int32_t readDepth() { return readDepthState().depth; }

// Removes the entity a handle named before a read replaces it. Entities in the read chain, and the
// reader itself, must survive: their read functions are still running and will go on using them. A
// handle that names nothing live is ignored.
void removeReplaced(EntityHandle replaced, EntityHandle reader) {
    const auto live = [](EntityHandle handle) -> Entity* {
        Entity* entity = handle.peek();
        return entity == nullptr || entity->tileId == 0 || entity->deleted ? nullptr : entity;
    };
    Entity* entity = live(replaced);
    if (entity == nullptr) return;
    std::vector<Entity*> readers;
    for (EntityHandle handle : readChain()) {
        if (Entity* r = live(handle); r != nullptr) readers.push_back(r);
    }
    if (Entity* r = live(reader); r != nullptr) readers.push_back(r);
    // The old entity is itself being read further out, as with a link back to an owner, so it
    // stays.
    if (std::find(readers.begin(), readers.end(), entity) != readers.end()) return;
    // Links back (a brain names its character; through equipment or an
    // inventory as well) must not take a reader along.
    std::vector<Entity*> guarded;
    for (Entity* r : readers) {
        if (entity->attached == r->getHandle()) entity->attached.clear();
        // A reader already marked is left out of guarded, so its flag is not lowered below by
        // mistake. This also covers a reader that is in the list twice, once from the chain and
        // once as the argument.
        if (r->removing) continue;
        r->removing = true;
        guarded.push_back(r);
    }
    entity->remove();
    for (Entity* r : guarded) r->removing = false;
}

// Changes the path in place and answers whether it did. "/c:/qel/core/entities/a.ent" becomes
// "entities/a.ent"; the character in the drive letter's place is not checked. Any other path is
// left as it was.
bool stripCorePrefix(String& path) {
    if (path.length() < kCorePrefixLength || path.c_str()[0] != '/') return false;
    if (std::string_view(path.c_str() + 2, 11) != kCorePrefix) return false;
    path = String(path.c_str() + kCorePrefixLength);
    return true;
}

TemplateCacheScope::TemplateCacheScope() { ++templateCache().scopes; }

TemplateCacheScope::~TemplateCacheScope() {
    TemplateCache& cache = templateCache();
    // Scopes may nest and share one cache. The last to close empties it, so a file changed on disk
    // is read anew by the next scope.
    if (--cache.scopes == 0) cache.files.clear();
}

// A running total that closing a scope does not reset; compare two readings to count the opens
// between them.
std::int32_t templateFileOpens() { return templateCache().opens; }

// The version must match exactly. On a mismatch the stream is set to failed, because the binary
// form stores no size by which a reader could step over it.
bool readBinaryVersion(BIStream& in, std::int32_t version) {
    std::int32_t stored = 0;
    in.readInt(stored);
    if (in.failed()) return false;
    if (stored != version) {
        reportWarning("game/entity/estream", 328, "incorrect version");
        in.setState(Stream::kFail);
        return false;
    }
    return true;
}

}  // namespace entityfiles

using entityfiles::FlagScope;

// ---- Entity files ------------------------------------------------------------------------

EntityHandle readEntityFile(BIStream& in, const String& path, bool applyTemplate, std::int32_t level) {
    // The order in the file is header, class name, then the field block. The class name must come
    // first because it decides which object is created to read the block.
    StreamHeader head;
    head.read(in);
    if (!validFileHeader(head)) {
        // A saved game's entity has no file of its own to name.
        if (path.empty()) {
            worldLog("Invalid file format");
        } else {
            nameFileFault("Invalid file format", path);
        }
        return EntityHandle();
    }
    String className;
    in.readString(className);
    // A failed name read is turned into -1, so it ends in the same way as an unknown class.
    const std::int32_t index = in.failed() ? -1 : findEntityClassIndex(className);
    if (index < 0) return EntityHandle();
    Entity* entity = entityClassAt(index)->create(true);
    if (entity == nullptr) return EntityHandle();
    entity->uniqueId = MapObjectCore::newUniqueId();
    EntityHandle handle = entity->getHandle();

    // A version 2 body keeps whatever setting the surrounding read had, so one nested in a version
    // 1 file is still read as legacy.
    FlagScope legacy(entityfiles::legacyRead(), head.version == 1 ? true : entityfiles::legacyRead());
    // A template cut inside its body would make an entity of half its fields.
    if (!entity->readStream(in, true) || in.failed()) {
        // The entity was already created, so it must be removed here or it would stay in the world
        // half read.
        entityfiles::removeReplaced(handle, EntityHandle());
        if (!path.empty()) nameFileFault("Damaged file", path);
        return EntityHandle();
    }
    // Without a path, as in a stream, the entity keeps the entPath it read from its own fields.
    String templatePath = path.empty() ? entity->entPath : path;
    if (entityfiles::stripCorePrefix(templatePath)) {
        reportWarning(entityfiles::kRegistrySource, __LINE__, "entPath being stripped: %s", templatePath.c_str());
    }
    // Must be set before loadTemplate, which opens the file that entPath names.
    entity->entPath = templatePath;
    if (applyTemplate) {
        FlagScope override(entityfiles::templateOverride(), true);
        entity->loadTemplate();
    }
    if (auto* actor = dynamic_cast<Actor*>(entity); actor != nullptr) {
        // Done after the template has been applied, so that it works on the final fields. A
        // negative level means the actor keeps the level it read, and a given one is set before
        // start runs.
        actor->removeEquipmentOverrides();
        if (level >= 0) actor->level = level;
    }
    {
        // An entity made from a stream starts like a loaded character: at full hit points.
        std::uint8_t& loading = Actor::characterLoading();
        // The old value is put back, not zero, because this read may itself run inside a character
        // load.
        const std::uint8_t saved = loading;
        loading = 1;
        entity->start();
        loading = saved;
    }
    return handle;
}

bool writeEntityFile(BOStream& out, EntityHandle handle) {
    StreamHeader(String(kEntityTag), kFileVersion).write(out);
    Entity* entity = handle.peek();
    const String className = entity != nullptr ? entity->getClassType().getClassName() : String("Entity");
    if (entity == nullptr || entity->deleted || className == "Entity") {
        reportFatal(entityfiles::kRegistrySource, __LINE__,
                    "Trying to save null entity ** your file will now be corrupted");
        // A fatal reporter that returns (tests, fuzzing) gets a failed write.
        out.setState(Stream::kFail);
        return false;
    }
    out.writeString(className);
    if (out.failed()) return false;
    return entity->writeStream(out, true);
}

// The empty path says that there is no file to name in faults, and -1 leaves an actor's level
// alone.
EntityHandle readEntityFromStream(BIStream& in, bool applyTemplate) {
    return readEntityFile(in, String(), applyTemplate, -1);
}

EntityHandle createEntityFromFile(const String& path, std::int32_t level) {
    // Held in a local for the whole call, since the stream below reads straight from these bytes.
    const std::optional<String> bytes = templateBytes(path);
    if (!bytes) {
        nameFileFault(fileManager().exists(path) ? "File cannot be read" : "File does not exist", path);
        return EntityHandle();
    }
    Ref<RamFile> file;
    BIStream in = streamOver(file, *bytes);
    // With applyTemplate true, loadTemplate asks for the same file a second time. Inside a
    // TemplateCacheScope that is answered from memory; outside one the file is opened twice.
    return readEntityFile(in, path, true, level);
}

bool saveEntityToFile(const String& path, EntityHandle handle) {
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) return false;
    BOStream out(true, file.get());
    // commit runs only when the entity was written and the stream has not failed, so a broken
    // write is never committed.
    return writeEntityFile(out, handle) && !out.failed() && file->commit();
}

// ---- Templates ------------------------------------------------------------------------------

void Entity::loadTemplate() {
    if (entPath.empty()) return;
    // On for the whole call, so that fields which depend on it, such as EntPath, are treated as a
    // template's.
    FlagScope override(entityfiles::templateOverride(), true);
    if (entityfiles::stripCorePrefix(entPath)) print("entPath being stripped: %s", entPath.c_str());
    String folder;
    FileManager::splitPath(entPath, &folder, nullptr, nullptr);
    if (std::string_view(folder.c_str(), folder.length()).substr(0, 8) != "entities") {
        print("Invalid entity path: %s", entPath.c_str());
    }
    const std::optional<String> bytes = templateBytes(entPath);
    if (!bytes) {
        if (fileManager().exists(entPath)) {
            appendDebugText("File cannot be read: %s", entPath.c_str());
        } else {
            appendDebugText("File does not exist: %s", entPath.c_str());
        }
        return;
    }
    Ref<RamFile> file;
    BIStream in = streamOver(file, *bytes);
    StreamHeader head;
    head.read(in);
    if (!validFileHeader(head)) {
        appendDebugText("Invalid file format: %s", entPath.c_str());
        return;
    }
    String fileClass;
    in.readString(fileClass);
    const String ownClass = getClassType().getClassName();
    // The class must be the same one, not merely related: the template's block is read by this
    // object's own field list.
    if (in.failed() || findEntityClassIndex(fileClass) < 0 || !(fileClass == ownClass)) {
        reportWarning("game/entity/entity", __LINE__, "entity '%s' should be type %s, exiting override",
                      displayName.c_str(), ownClass.c_str());
        return;
    }
    // Unlike in readEntityFile, the template's own version decides alone, so a version 2 template
    // is read as such even for an entity from a version 1 file.
    FlagScope legacy(entityfiles::legacyRead(), head.version == 1);
    if (!EntityStream::readEntityStreamBlock(*this, in, true, true) || in.failed()) {
        appendDebugText("Damaged file: %s", entPath.c_str());
        return;
    }
    // Reached only after a complete read; each earlier return leaves the flag as it was.
    templateApplied = true;
}

// ---- Entity references ------------------------------------------------------------------------

bool writeEntityReference(BOStream& out, EntityHandle handle, bool unnumbered) {
    // After the header comes a number that tells the reader what follows. Zero or more names an
    // entity already in this stream, -1 is followed by a class name and the entity's body, and
    // anything lower is a distance back along the chain of entities being written.
    StreamHeader(String(kEntityTag), kReferenceVersion).write(out);
    Entity* entity = handle.peek();
    const bool none = entity == nullptr || theWorld == nullptr || entity == theWorld->getNullEntity() ||
                      entity->deleted || handle.index == 0;
    String className = none ? String() : entity->getClassType().getClassName();
    if (!none && findEntityClassIndex(className) < 0) {
        // A reader could neither make it nor step over its fields.
        reportWarning(entityfiles::kRegistrySource, __LINE__, "entity class %s is not registered: written as no entity",
                      className.c_str());
        className = String();
    }
    // No entity is written as -1 with an empty class name and no body, which the reader takes as a
    // valid answer and not as a failure.
    if (className.empty()) {
        out.writeInt(-1);
        out.writeString(String());
        return !out.failed();
    }
    if (!unnumbered) {
        if (entity->saveNumber >= 0) {
            out.writeInt(entity->saveNumber);
            return !out.failed();
        }
        // The number is taken before the body is written. A reference back to this entity from
        // inside its body then finds saveNumber set and writes the number, where it would
        // otherwise recurse without end.
        entity->saveNumber = theWorld->nextStreamEntityId();
    } else if (const std::int32_t distance = entityfiles::distanceInWriteChain(entity); distance > 0) {
        // Shifted by one because -1 already means that a body follows. Distance 1 is stored as -2,
        // and the reader gets it back as -1 - (-2) = 1.
        out.writeInt(-1 - distance);
        return !out.failed();
    }
    out.writeInt(-1);
    out.writeString(className);
    return entity->writeBinary(out, unnumbered);
}

EntityHandle readEntityReference(BIStream& in) {
    // Held until the function returns, so each reference nested in this entity's body counts as
    // one level deeper. It bounds the recursion that damaged data could cause.
    const entityfiles::ReadLevel level;
    if (!level.allowed()) {
        in.setState(Stream::kFail);
        return EntityHandle();
    }
    StreamHeader head;
    head.read(in);
    if (head.tag != kEntityTag || head.version != kReferenceVersion) {
        // Nothing after it can be found again.
        in.setState(Stream::kFail);
        return EntityHandle();
    }
    std::int32_t number = 0;
    in.readInt(number);
    if (in.failed() || theWorld == nullptr) return EntityHandle();
    // An entity met earlier in this stream, found by the number it was registered under.
    if (number >= 0) return theWorld->lookupStreamEntity(number);
    if (number < -1) return entityfiles::atReadDistance(-1 - number);
    String className;
    in.readString(className);
    if (in.failed() || className.empty()) return EntityHandle();
    const std::int32_t index = findEntityClassIndex(className);
    Entity* entity = index >= 0 ? entityClassAt(index)->create(true) : nullptr;
    if (entity == nullptr) {
        // A binary form has no size to step over: the rest cannot be read.
        in.setState(Stream::kFail);
        return EntityHandle();
    }
    entity->uniqueId = MapObjectCore::newUniqueId();
    const EntityHandle handle = entity->getHandle();
    // Registered before its body is read, matching the writer, which takes the number before
    // writing the body. References inside the body can then already find this entity.
    theWorld->addStreamEntity(handle);
    if (!entity->readBinary(in) || entityfiles::readRefused()) {
        // A refused level leaves nothing after it readable.
        if (entityfiles::readRefused()) in.setState(Stream::kFail);
        reportWarning(entityfiles::kRegistrySource, __LINE__, "failed to cleanRead Entity");
        entityfiles::removeReplaced(handle, EntityHandle());
        return EntityHandle();
    }
    return handle;
}

// Serves both directions, as the pair has either an input or an output; with neither, nothing
// happens.
EntityBinaryStream& streamOwnedEntity(EntityBinaryStream& pair, EntityHandle& handle) {
    if (pair.input != nullptr) {
        // The owner being read is the innermost entity of the read chain.
        entityfiles::removeReplaced(handle, entityfiles::atReadDistance(1));
        handle = readEntityReference(*pair.input);
        return pair;
    }
    if (pair.output == nullptr) return pair;
    if (pair.unnumbered) {
        Entity* owner = pair.owner.resolve();
        // In the unnumbered form, a handle the owner does not report as attached is written as no
        // entity. The reference is still written, because the reader expects one at this place.
        if (owner == nullptr || !owner->isAttached(handle)) {
            writeEntityReference(*pair.output, EntityHandle(), true);
            return pair;
        }
    }
    writeEntityReference(*pair.output, handle, pair.unnumbered);
    return pair;
}

// ---- Multiplayer templates ----------------------------------------------------------------------

namespace {

// Bare names: the functions below add the folder and either ".ent" for the template or ".chr" for
// the ready-made character.
const char* const kMultiplayerCharacters[] = {
    "mp_br01", "mp_dc02", "mp_dc04",   "mp_dg01",   "mp_go01", "mp_go02", "mp_go03", "mp_go04", "mp_hf02", "mp_hf03",
    "mp_hf06", "mp_hf08", "mp_hf09",   "mp_hf10",   "mp_hf11", "mp_hf12", "mp_hf13", "mp_hf14", "mp_hf15", "mp_hm04",
    "mp_hm05", "mp_hm07", "mp_hm08",   "mp_hm09",   "mp_hm11", "mp_hm12", "mp_hm13", "mp_hm14", "mp_hm16", "mp_ra03",
    "mp_ra04", "mp_ra05", "mp_robby1", "mp_robby2", "mp_sm02", "mp_sm03", "mp_sm05", "mp_tr01", "mp_tr02",
};

struct MultiplayerItems {
    bool loaded = false;
    std::vector<String> paths;
};

MultiplayerItems& multiplayerItems() {
    static MultiplayerItems items;
    return items;
}

const std::vector<String>& multiplayerItemPaths() {
    MultiplayerItems& items = multiplayerItems();
    if (items.loaded) return items.paths;
    // Set before the load, so a missing table is tried once and the list then stays empty.
    items.loaded = true;
    Dictionary table;
    if (!table.Load(String("tables/multiplayer items.txt"))) return items.paths;
    items.paths = parseMultiplayerItemList(table.Find(String("MultiplayerItems")));
    return items.paths;
}

// A handle that names nothing gives an empty path, which both callers' checks answer with false.
String templatePathOf(EntityHandle handle) {
    const Entity* entity = handle.peek();
    return entity != nullptr ? entity->entPath : String();
}

}  // namespace

std::vector<String> parseMultiplayerItemList(const String& value) {
    std::string_view text(value.c_str(), value.length());
    if (!text.empty() && text.front() == '{') text.remove_prefix(1);
    // Tested for empty again because a text of just "{" has nothing left after the line above.
    if (!text.empty() && text.back() == '}') text.remove_suffix(1);
    std::vector<String> tokens;
    // The view has no terminator where the closing brace was cut off, so it is copied into a
    // std::string before c_str is taken.
    Dictionary::tokenize(String(std::string(text).c_str()), tokens);
    std::vector<String> paths;
    for (const String& token : tokens) {
        // The tokens a, = and b therefore give two paths, a and b, with no pairing between them.
        if (token == "=") continue;
        // Checked against the paths kept so far, so refused tokens do not use up places.
        if (paths.size() >= kMaxMultiplayerItems) {
            reportWarning(entityfiles::kRegistrySource, __LINE__, "multiplayer items: more than %zu, the rest ignored",
                          kMaxMultiplayerItems);
            break;
        }
        // The table names templates inside the data tree; anything else is refused.
        if (!isSafeDataPath(token)) {
            reportWarning(entityfiles::kRegistrySource, __LINE__, "multiplayer items: %s is no data path, ignored",
                          token.c_str());
            continue;
        }
        paths.push_back(token);
    }
    return paths;
}

// The reference points into the static list and is not a copy; resetMultiplayerItemsForTests
// replaces what it refers to.
const std::vector<String>& multiplayerItemTemplates() { return multiplayerItemPaths(); }

bool isMultiplayerItem(EntityHandle handle) { return isMultiplayerItemPath(templatePathOf(handle)); }

bool isMultiplayerItemPath(const String& path) {
    if (path.empty()) return false;
    const std::vector<String>& paths = multiplayerItemPaths();
    // Letter case is ignored, but otherwise the whole path must match, folder and extension
    // included.
    return std::any_of(paths.begin(), paths.end(), [&](const String& p) { return p.compareNoCase(path) == 0; });
}

bool isMultiplayerCharacter(EntityHandle handle) {
    const String path = templatePathOf(handle);
    if (path.empty()) return false;
    for (const char* name : kMultiplayerCharacters) {
        const String candidate = String("entities/mplayer/") + name + ".ent";
        if (candidate.compareNoCase(path) == 0) return true;
    }
    return false;
}

std::vector<String> multiplayerCharacterTemplates() {
    std::vector<String> paths;
    for (const char* name : kMultiplayerCharacters) paths.push_back(String("entities/mplayer/") + name + ".ent");
    return paths;
}

// Looks for the same names as isMultiplayerCharacter, but as ".chr" files, so a template's ".ent"
// path answers false here.
bool isReadyMadeCharacterPath(const String& path) {
    for (const char* name : kMultiplayerCharacters) {
        const String candidate = String("entities/mplayer/") + name + ".chr";
        if (candidate.compareNoCase(path) == 0) return true;
    }
    return false;
}

// A fresh value has loaded false, so the next query reads the table again.
void resetMultiplayerItemsForTests() { multiplayerItems() = MultiplayerItems(); }
