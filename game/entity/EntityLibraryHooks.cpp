/*
 * Gathers the entity code's callbacks into one table for the stream library and a small one for
 * the rules, and hands both over once. Most entries forward straight to entity functions; the
 * read-level pair also shares a stack, on which each begin pushes a level and each end pops the
 * innermost.
 */
#include "game/entity/EntityLibraryHooks.h"

#include <deque>

#include "game/core/RuleHooks.h"
#include "game/entity/BaseEntity.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStreamHooks.h"
#include "game/world/WorldLog.h"

namespace {

/// The reader levels the stream opened, innermost last. A deque keeps them
/// in place without an allocation for each block read.
std::deque<entityfiles::ReadLevel>& openStreamLevels() {
    static std::deque<entityfiles::ReadLevel> levels;
    return levels;
}

// The line is passed as an argument and not as the format, so a percent sign in it is printed as
// it stands.
void logWorldLine(const char* line) { worldLog("%s", line); }

EntityStreamHooks entityLibraryStreamHooks() {
    EntityStreamHooks h;
    h.peek = [](EntityHandle handle) { return handle.peek(); };
    h.log = logWorldLine;
    h.placeable = [](const Vector3& position) { return BaseEntity::placeable(position); };
    h.readRefused = [] { return entityfiles::readRefused(); };
    h.beginReadLevel = [] {
        auto& levels = openStreamLevels();
        // The level is pushed before it is asked whether it is allowed, so it stays on the stack
        // even when the answer is false and still needs its endReadLevel.
        return levels.emplace_back().allowed();
    };
    h.endReadLevel = [] {
        auto& levels = openStreamLevels();
        // An end without an open level does nothing; pop_back on an empty deque would be
        // undefined.
        if (!levels.empty()) levels.pop_back();
    };
    h.templateOverride = entityfiles::templateOverride;
    h.legacyRead = entityfiles::legacyRead;
    h.writeChain = entityfiles::writeChain;
    h.readChain = entityfiles::readChain;
    h.distanceInWriteChain = entityfiles::distanceInWriteChain;
    h.atReadDistance = entityfiles::atReadDistance;
    h.removeReplaced = entityfiles::removeReplaced;
    h.writeEntityFile = writeEntityFile;
    h.readEntityFromStream = readEntityFromStream;
    h.createEntityFromFile = createEntityFromFile;
    h.findClassIndex = findEntityClassIndex;
    h.classAt = entityClassAt;
    h.isAttached = [](Entity& owner, EntityHandle handle) { return owner.isAttached(handle); };
    h.loadTemplate = [](Entity& entity) { entity.loadTemplate(); };
    return h;
}

}  // namespace

void installEntityLibraryHooks() {
    // The initialiser of a local static runs once, even if threads arrive together, so both tables
    // are set on the first call only.
    static const bool installed = [] {
        setEntityStreamHooks(entityLibraryStreamHooks());
        setRuleHooks(RuleHooks{[](EntityHandle& handle) { return handle.resolve(); }, logWorldLine});
        return true;
    }();
    (void)installed;
}
