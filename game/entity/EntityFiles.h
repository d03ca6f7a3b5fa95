#pragma once
// Entity files ("<entity>" version 2: class name, then the fields as an
// "<esh>" block written deep, so attached entities travel whole), templates
// applied over placed entities, entity references inside binary forms, and
// the recognition of multiplayer templates.
//
// Entity reference: "<entity>" version 1, int32 number, and when the number
// is -1 the class name and the binary form follow. A number of 0 or more names
// an entity written earlier in the same save; an empty class name is no
// entity; a number below -1 names an entity whose binary form is being read
// around this one (-2 the innermost), which is how a cycle of owned entities
// (a character and its brain) is written without end.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;
class Entity;
class EntityStream;

namespace entityfiles {

/// Set while a template is applied over an existing entity: unforced entity
/// references are left alone, and "EntPath" is not transferred.
bool& templateOverride();
/// Set while a version-1 entity file is read: attached entities are nested blocks.
bool& legacyRead();
/// Set while an entity is duplicated.
bool& duplicating();
/// Set while a saved game is read or written: fields only saved games carry travel.
bool& savedGameStreaming();
/// The stream writes a mission's form of an entity: no saved game, no copy.
bool missionWrite(const EntityStream& s);
/// The stream fills the entity's fields (a read or the editor's apply); any
/// other pass is a read of the entity and must leave it as it is.
bool fillsFields(const EntityStream& s);
/// After fields were filled: whether to rebuild what the entity shows from
/// them. A saved game brings back the pose and the animation it held.
inline bool rebuildsShownState(bool filled) { return filled && !savedGameStreaming(); }

/// Sets a process-wide flag for a scope and restores it on every way out.
class FlagScope {
public:
    FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

/// The entities whose fields are being written or read, innermost last: a
/// reference back to one of them is stored by its distance from the end.
std::vector<Entity*>& writeChain();
std::vector<EntityHandle>& readChain();

/// Pushes onto a chain for a scope.
template <typename T>
class ChainScope {
public:
    ChainScope(std::vector<T>& chain, T value) : chain_(chain) { chain_.push_back(value); }
    ~ChainScope() { chain_.pop_back(); }
    ChainScope(const ChainScope&) = delete;
    ChainScope& operator=(const ChainScope&) = delete;

private:
    std::vector<T>& chain_;
};

/// Distance (1 = innermost) of the entity in the write chain; 0 when absent.
std::int32_t distanceInWriteChain(const Entity* entity);
/// The entity at a distance in the read chain; 0:0 when the chain is shorter.
EntityHandle atReadDistance(std::int32_t distance);

/// The entity readers enter each other: entity files inside entity files,
/// templates applied while reading, references inside binary forms and
/// nested blocks. One count covers every way in; a read past this many
/// levels is refused.
constexpr std::int32_t kMaxReadDepth = 32;

/// One level of the entity readers for a scope. Past the limit the level is
/// refused (one warning for the whole read), and every enclosing level then
/// answers failure, up to the outermost, which clears the refusal.
class ReadLevel {
public:
    ReadLevel();
    ~ReadLevel();
    ReadLevel(const ReadLevel&) = delete;
    ReadLevel& operator=(const ReadLevel&) = delete;
    /// False when this level is past the limit: the reader reads nothing.
    bool allowed() const { return allowed_; }

private:
    bool allowed_ = true;
};
/// A level of the current read went past the limit.
bool readRefused();
/// How many reader levels are open (tests).
std::int32_t readDepth();

/// Removes an entity that a read replaces or gave up on. Its links back to
/// the reader and to the entities being read around it are dropped first:
/// removing takes attachments along, and a brain names its character.
void removeReplaced(EntityHandle replaced, EntityHandle reader);

/// Strips "/<drive>:/qel/core/" from the front of a template path; true when it did.
bool stripCorePrefix(String& path);

/// Template and entity files read once per path while a cache scope is open
/// (a mission load's template pass and the start of its entities, where every
/// character makes its punch and kick from the same few files); without a
/// scope every use reads the file.
class TemplateCacheScope {
public:
    TemplateCacheScope();
    ~TemplateCacheScope();
    TemplateCacheScope(const TemplateCacheScope&) = delete;
    TemplateCacheScope& operator=(const TemplateCacheScope&) = delete;
};
/// How many template and entity files were opened since the process started (tests).
std::int32_t templateFileOpens();

/// Reads a class's binary record version; another version warns "incorrect
/// version" and fails the stream, since nothing after it has a known layout.
bool readBinaryVersion(BIStream& in, std::int32_t version);

}  // namespace entityfiles

/// Reads one entity file; 0:0 on failure (the half-read entity removed).
EntityHandle readEntityFile(BIStream& in, const String& path, bool applyTemplate, std::int32_t level);
/// Writes one entity file; a deleted entity or a plain "Entity" is a fatal report.
bool writeEntityFile(BOStream& out, EntityHandle handle);
EntityHandle readEntityFromStream(BIStream& in, bool applyTemplate);
/// The entity of a template file, its template applied; 0:0 when it cannot be opened.
EntityHandle createEntityFromFile(const String& path, std::int32_t level);
bool saveEntityToFile(const String& path, EntityHandle handle);

EntityHandle readEntityReference(BIStream& in);
bool writeEntityReference(BOStream& out, EntityHandle handle, bool unnumbered);

/// The most item templates the multiplayer item table may name; the rest are ignored.
inline constexpr std::size_t kMaxMultiplayerItems = 10000;
/// The item templates of "MultiplayerItems" in "tables/multiplayer items.txt",
/// in order, read once: the quartermaster's stock and what a multiplayer
/// character file keeps.
const std::vector<String>& multiplayerItemTemplates();
/// The value of "MultiplayerItems" as template paths: braces stripped, split
/// by the dictionary's token rules, paths leaving the data tree dropped, at
/// most kMaxMultiplayerItems, each refusal warned.
std::vector<String> parseMultiplayerItemList(const String& value);
/// The template path is one of "tables/multiplayer items.txt" (letter case aside).
bool isMultiplayerItem(EntityHandle handle);
/// The path is one of "tables/multiplayer items.txt" (letter case aside).
bool isMultiplayerItemPath(const String& path);
/// The template path is one of the built-in multiplayer characters.
bool isMultiplayerCharacter(EntityHandle handle);
/// The template paths of the built-in multiplayer characters, in their order.
std::vector<String> multiplayerCharacterTemplates();
/// The path is the ".chr" beside one of those templates (letter case aside).
bool isReadyMadeCharacterPath(const String& path);
/// Forgets the loaded multiplayer item table (tests).
void resetMultiplayerItemsForTests();

struct EntityBinaryStream;
/// Moves one owned entity through the binary pair: reading replaces the
/// entity the handle names, writing leaves the handle alone.
EntityBinaryStream& streamOwnedEntity(EntityBinaryStream& pair, EntityHandle& handle);
