/*
 * Carries out the level editor's undoable entity steps: placing, selecting, moving, deleting and
 * the clipboard. A step records the selection or clipboard it replaces when it is built; apply
 * then changes the world and revert puts the recorded state back. Entities are mostly remembered
 * by unique id, since a removed entity that is read back from its text is a new object with a new
 * handle. Moves and the clipboard rely instead on the shared selection and clipboard lists, so
 * steps have to be reverted in the opposite order to their application.
 */
#include "editor/EntityOperations.h"

#include <algorithm>
#include <limits>

#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "engine/map/MapSearch.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

constexpr const char* kWorldUndoSource = "editor/world_undo";

// Callers add up in 64 bits and the result is capped here, so a total of 3,000,000,000 is reported
// as 2,147,483,647 instead of wrapping to a negative size.
std::int32_t entityStepBytes(std::int64_t total) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t idBytes(const EntityIdList& ids) { return 4 * static_cast<std::int64_t>(ids.size()); }

// A null file counts as nothing. Texts are shared by reference, so one held by several steps is
// counted in full by each of them.
std::int64_t fileBytes(const EntityFileList& files) {
    std::int64_t total = 0;
    for (const Ref<StringFile>& file : files) total += file ? file->text().length() : 0;
    return total;
}

EntityIdList currentSelectionIds() {
    EntityIdList ids;
    getSelectedEntityIds(ids);
    return ids;
}

// Does nothing without an open frame, which lets the steps run with no editor window.
void refreshSelectionStatus() {
    if (editorstate::editorMain != nullptr) editorstate::editorMain->updateSelectionStatus();
}

// Changes only the kMarked bit and leaves the other map flags alone. The selection list is not
// touched, so callers have to keep mark and list in step themselves.
void markSelected(Entity& entity, bool selected) {
    entity.mapFlags = static_cast<std::uint8_t>(selected ? entity.mapFlags | MapObject::kMarked
                                                         : entity.mapFlags & ~MapObject::kMarked);
    entity.changeStamp = theWorld->nextChangeStamp();
}

// Sets the mark and adds the list entry together. There is no check for duplicates: the entity
// must not be in the list yet.
void appendToSelection(Entity& entity) {
    markSelected(entity, true);
    editorstate::selectedEntities.push_back(entity.getHandle());
}

/// The selected entity when it can be written out; otherwise null, with the
/// step's failure warning. writeEntityFile reports a fatal error for what it
/// refuses, so the refusals are caught here first.
Entity* writableSelected(EntityHandle handle, const char* failure) {
    Entity* entity = liveEntity(handle);
    if (entity == nullptr || entity->getClassType().sharedClassName() == "Entity") {
        reportWarning(kWorldUndoSource, __LINE__, "%s", failure);
        return nullptr;
    }
    return entity;
}

// Gives null when either the writer or the stream reports failure, so a partly written text never
// reaches the clipboard or a delete step.
Ref<StringFile> writeEntity(Entity& entity) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!writeEntityFile(out, entity.getHandle()) || out.failed()) return Ref<StringFile>();
    return file;
}

/// The entity read back from its file, under a fresh unique id; null when it cannot be read.
Entity* readEntity(const Ref<StringFile>& file) {
    if (!file) return nullptr;
    // The same text may be read many times, by repeated pastes or by undo after redo, so each read
    // starts from the beginning.
    file->seek(0);
    BIStream in(true, file.get());
    // No template pass: the entity comes back as it was written.
    return liveEntity(readEntityFromStream(in, false));
}

/// Writes every writable selected entity into the clipboard, in selection order.
void fillClipboardFromSelection(bool removeThem, const char* failure) {
    // Emptied before anything is written: if no selected entity can be written out, the clipboard
    // ends up empty and does not keep its old contents.
    editorstate::entityClipboardFiles.clear();
    editorstate::entityClipboardIds.clear();
    // Removing attachments may touch the selection: walk a copy.
    const std::vector<EntityHandle> selection = editorstate::selectedEntities;
    for (EntityHandle handle : selection) {
        Entity* entity = writableSelected(handle, failure);
        if (entity == nullptr) continue;
        Ref<StringFile> file = writeEntity(*entity);
        if (!file) {
            reportWarning(kWorldUndoSource, __LINE__, "%s", failure);
            continue;
        }
        // File and id are added as a pair, because the two lists are matched by index when a cut
        // is undone.
        editorstate::entityClipboardFiles.push_back(file);
        editorstate::entityClipboardIds.push_back(entity->uniqueId);
        // Comes last, after the text and the id have been stored; an entity that could not be
        // written has already been skipped and stays in the world.
        if (removeThem) entity->remove();
    }
}

/// Brings written entities back under their ids, selected after the present selection.
void restoreEntities(const EntityFileList& files, const EntityIdList& ids) {
    for (std::size_t i = 0; i < files.size() && i < ids.size(); ++i) {
        Entity* entity = readEntity(files[i]);
        if (entity == nullptr) continue;
        // Replaces the fresh id from reading with the old one, because other steps in the history
        // find the entity by that id. The entity that had it before must already be gone.
        entity->uniqueId = ids[i];
        appendToSelection(*entity);
    }
}

// An id that no longer names a live entity is ignored. The world must exist; the callers check
// that first.
void removeEntityWithId(std::int32_t id) {
    if (Entity* entity = liveEntity(theWorld->findEntityById(id))) entity->remove();
}

/// The ids with each of the toggled ids removed when present, else appended.
void toggleIds(EntityIdList& ids, const EntityIdList& toggled) {
    // Toggling {7, 9} on {4, 7} gives {4, 9}: the ids that stay keep their order and new ones go
    // to the end. An id listed twice among the toggled ones cancels itself out.
    for (std::int32_t id : toggled) {
        const auto found = std::find(ids.begin(), ids.end(), id);
        if (found != ids.end()) {
            ids.erase(found);
        } else {
            ids.push_back(id);
        }
    }
}

}  // namespace

// ---- Selection ------------------------------------------------------------------

void getSelectedEntityIds(EntityIdList& ids) {
    ids.clear();
    for (EntityHandle handle : editorstate::selectedEntities) {
        const Entity* entity = liveEntity(handle);
        // A stale handle is reported and left out, so the result can be shorter than the
        // selection.
        if (entity == nullptr) {
            reportWarning(kWorldUndoSource, __LINE__, "** editor bug: nullEntity selected");
            continue;
        }
        ids.push_back(entity->uniqueId);
    }
}

// Old marks are cleared before new ones are set, so an entity in both selections ends up marked.
// Ids that no longer name a live entity are dropped silently, which the steps count on when an
// entity could not be placed or restored.
void selectEntitiesById(const EntityIdList& ids) {
    if (theWorld == nullptr) return;
    for (EntityHandle handle : editorstate::selectedEntities) {
        if (Entity* entity = liveEntity(handle)) markSelected(*entity, false);
    }
    editorstate::selectedEntities.clear();
    for (std::int32_t id : ids) {
        if (Entity* entity = liveEntity(theWorld->findEntityById(id))) appendToSelection(*entity);
    }
}

// ---- Placing --------------------------------------------------------------------

OperationPlaceEntity::OperationPlaceEntity(const String& templatePath, const Integer3& position, std::int32_t player,
                                           const String& tagName, bool add)
    : templatePath_(templatePath),
      position_(position),
      player_(player),
      tagName_(tagName),
      placedId_(MapObjectCore::newUniqueId()),
      previousSelection_(currentSelectionIds()) {
    // The new entity's id is drawn once, when the step is built, so a redo places it under the
    // same id and later steps still find it. With {4, 7} selected and new id 12, adding gives {4,
    // 7, 12}, otherwise {12}.
    if (add) newSelection_ = previousSelection_;
    newSelection_.push_back(placedId_);
}

// For example, a 20-character template path, a 5-character tag and one id in each selection give
// 64 + 20 + 5 + 4 + 4 = 97.
std::int32_t OperationPlaceEntity::size() const {
    return entityStepBytes(64 + std::int64_t{templatePath_.length()} + tagName_.length() + idBytes(newSelection_) +
                           idBytes(previousSelection_));
}

void OperationPlaceEntity::apply() {
    if (theWorld == nullptr) return;
    const EntityHandle created = createEntityFromFile(templatePath_, -1);
    Entity* entity = liveEntity(created);
    // When the template yields no entity, the selection stays as it was.
    if (entity == nullptr) {
        refreshSelectionStatus();
        return;
    }
    // The prototype under the cursor must not stand in the new entity's way.
    MapManager& map = theWorld->map;
    Entity* prototype = liveEntity(editorstate::placementPrototype);
    if (prototype != nullptr) {
        // Invalidated before it leaves the map, and only when there is a renderer to redraw it.
        if (map.getRender() != nullptr) map.invalidateObject(prototype);
        map.removeObject(prototype);
    }
    // Positions are kept in quarters of a world unit: 10 becomes 2.5.
    const Vector3 at(static_cast<float>(position_.x) * 0.25f, static_cast<float>(position_.y) * 0.25f,
                     static_cast<float>(position_.z) * 0.25f);
    if (theWorld->placeEntityAt(created, at)) {
        entity->updateMapCells();
        entity->playerIndex = player_;
        entity->setTagName(tagName_);
        // Creation gave the entity an id of its own; the step's id replaces it so that revert and
        // the selection lists can find it.
        entity->uniqueId = placedId_;
        entity->releaseChildren();
    } else {
        entity->remove();
    }
    // Looked up again: releasing the children may have removed entities.
    if (Entity* back = liveEntity(editorstate::placementPrototype)) back->updateMapCells();
    // If placing failed, no entity has the new id and it is skipped here: an adding step keeps the
    // earlier selection, any other leaves nothing selected.
    selectEntitiesById(newSelection_);
    refreshSelectionStatus();
}

// After a failed placement there is nothing to remove, and only the selection is put back.
void OperationPlaceEntity::revert() {
    if (theWorld == nullptr) return;
    removeEntityWithId(placedId_);
    selectEntitiesById(previousSelection_);
    refreshSelectionStatus();
}

// ---- Selecting ------------------------------------------------------------------

OperationSelectEntity::OperationSelectEntity(EntityHandle entity, bool add)
    : previousSelection_(currentSelectionIds()) {
    if (add) newSelection_ = previousSelection_;
    const Entity* picked = liveEntity(entity);
    // A click on no entity clears the selection, or leaves it unchanged when adding.
    if (picked == nullptr) return;
    if (add) {
        // An adding click on an entity that is already selected takes it out again.
        toggleIds(newSelection_, {picked->uniqueId});
    } else {
        newSelection_.push_back(picked->uniqueId);
    }
}

OperationSelectEntity::OperationSelectEntity(const Integer3& corner, const Integer3& otherCorner, bool add)
    : previousSelection_(currentSelectionIds()) {
    // The search runs once, when the step is built. A redo selects the stored ids again and does
    // not look at what is in the box by then.
    EntityIdList found;
    if (theWorld != nullptr) {
        ListCollision search;
        search.entitiesOnly = 1;
        // Items are ethereal and some scenery is trellis: a band takes every entity in it.
        search.includeEthereal = 1;
        search.includeTrellis = 1;
        // The corners may come in any order, as the band can be dragged in any direction;
        // ordered() sorts each axis, so 9 and 4 become 4 to 9.
        search.setBox(Box3(corner.x, corner.y, corner.z, otherCorner.x, otherCorner.y, otherCorner.z).ordered());
        theWorld->map.runSearch(search);
        for (MapObjectCore* object : search.results) {
            if (const Entity* entity = entityOfMapObject(object); entity != nullptr && !entity->deleted)
                found.push_back(entity->uniqueId);
        }
    }
    if (add) {
        newSelection_ = previousSelection_;
        // Entities in the band that were already selected drop out, the others join.
        toggleIds(newSelection_, found);
    } else {
        newSelection_ = found;
    }
}

String OperationSelectEntity::name() const {
    // Goes by how much the selection grows: from 1 to 3 is plural, from 1 to 2 is not. Adding 1 on
    // the right instead of subtracting keeps the unsigned sizes from wrapping when the selection
    // shrinks.
    return String(newSelection_.size() > previousSelection_.size() + 1 ? "Select Entities" : "Select Entity");
}

std::int32_t OperationSelectEntity::size() const {
    return entityStepBytes(36 + idBytes(newSelection_) + idBytes(previousSelection_));
}

void OperationSelectEntity::apply() {
    selectEntitiesById(newSelection_);
    refreshSelectionStatus();
}

void OperationSelectEntity::revert() {
    selectEntitiesById(previousSelection_);
    refreshSelectionStatus();
}

OperationUnSelectEntity::OperationUnSelectEntity() : previousSelection_(currentSelectionIds()) {}

std::int32_t OperationUnSelectEntity::size() const { return entityStepBytes(20 + idBytes(previousSelection_)); }

void OperationUnSelectEntity::apply() {
    selectEntitiesById(EntityIdList());
    refreshSelectionStatus();
}

void OperationUnSelectEntity::revert() {
    selectEntitiesById(previousSelection_);
    refreshSelectionStatus();
}

// ---- Moving ---------------------------------------------------------------------

OperationMoveEntity::OperationMoveEntity(const Vector3& offset)
    : offsets_(editorstate::selectedEntities.size(), offset) {}

// Offset i belongs to the i-th selected entity, so the list must follow the selection's order.
OperationMoveEntity::OperationMoveEntity(const std::vector<Vector3>& offsets) : offsets_(offsets) {}

String OperationMoveEntity::name() const { return String(offsets_.size() > 1 ? "Move Entities" : "Move Entity"); }

std::int32_t OperationMoveEntity::size() const {
    return entityStepBytes(20 + 12 * static_cast<std::int64_t>(offsets_.size()));
}

// No ids are stored: entities are matched by their place in the current selection, which must
// therefore be the same, in the same order, as when the step was built. Extra entries on either
// side are ignored.
void OperationMoveEntity::apply() {
    startPositions_.clear();
    const std::size_t count = std::min(offsets_.size(), editorstate::selectedEntities.size());
    for (std::size_t i = 0; i < count; ++i) {
        Entity* entity = liveEntity(editorstate::selectedEntities[i]);
        // A stale handle still gets a zero entry, so that later start positions keep the index of
        // their entity.
        startPositions_.push_back(entity != nullptr ? entity->worldPosition() : Vector3());
        if (entity == nullptr) continue;
        entity->placeAtPoint(entity->worldPosition() + offsets_[i]);
        entity->refreshRotation();
    }
}

// Goes back to the recorded positions instead of subtracting the offsets, so rounding in the move
// leaves no drift. Before the first apply the list is empty and nothing moves.
void OperationMoveEntity::revert() {
    const std::size_t count = std::min(startPositions_.size(), editorstate::selectedEntities.size());
    for (std::size_t i = 0; i < count; ++i) {
        Entity* entity = liveEntity(editorstate::selectedEntities[i]);
        if (entity == nullptr) continue;
        entity->placeAtPoint(startPositions_[i]);
        entity->refreshRotation();
    }
}

// ---- Deleting -------------------------------------------------------------------

OperationDeleteEntity::OperationDeleteEntity() {
    // The texts are written when the step is built, not when it is applied, so undo brings
    // entities back as they were at that moment. Each redo removes by id and each undo reads the
    // same texts again.
    for (EntityHandle handle : editorstate::selectedEntities) {
        Entity* entity = writableSelected(handle, "failed delete entity");
        if (entity == nullptr) continue;
        Ref<StringFile> file = writeEntity(*entity);
        if (!file) {
            reportWarning(kWorldUndoSource, __LINE__, "failed delete entity");
            continue;
        }
        savedEntities_.push_back(file);
        savedIds_.push_back(entity->uniqueId);
    }
}

String OperationDeleteEntity::name() const {
    return String(savedEntities_.size() > 1 ? "Delete Entities" : "Delete Entity");
}

std::int32_t OperationDeleteEntity::size() const {
    return entityStepBytes(36 + idBytes(savedIds_) + fileBytes(savedEntities_));
}

void OperationDeleteEntity::apply() {
    if (theWorld == nullptr) return;
    // Only what was written out goes: an entity left out could not come back.
    for (std::int32_t id : savedIds_) removeEntityWithId(id);
    editorstate::selectedEntities.clear();
    refreshSelectionStatus();
}

void OperationDeleteEntity::revert() {
    if (theWorld == nullptr) return;
    // Restored entities join the current selection. Apply left it empty, so after an undo the
    // entities brought back are what is selected.
    restoreEntities(savedEntities_, savedIds_);
    refreshSelectionStatus();
}

// ---- Clipboard ------------------------------------------------------------------

EntityClipboardOperation::EntityClipboardOperation()
    : previousClipboardFiles_(editorstate::entityClipboardFiles),
      previousClipboardIds_(editorstate::entityClipboardIds) {}

std::int32_t EntityClipboardOperation::size() const {
    return entityStepBytes(36 + idBytes(previousClipboardIds_) + fileBytes(previousClipboardFiles_));
}

// Copies the lists and keeps the step's own, so the step can be redone and undone again.
void EntityClipboardOperation::restorePreviousClipboard() {
    editorstate::entityClipboardFiles = previousClipboardFiles_;
    editorstate::entityClipboardIds = previousClipboardIds_;
}

// The clipboard is filled on apply, from whatever is selected then. Afterwards its texts are what
// undo rebuilds the removed entities from.
void OperationCutEntity::apply() {
    if (theWorld == nullptr) return;
    fillClipboardFromSelection(true, "failed cut entity");
    editorstate::selectedEntities.clear();
    refreshSelectionStatus();
}

void OperationCutEntity::revert() {
    if (theWorld == nullptr) return;
    // Must come before the old clipboard is put back, which overwrites the cut texts. It also
    // needs the clipboard to be as the cut left it, with later copies and cuts already undone.
    restoreEntities(editorstate::entityClipboardFiles, editorstate::entityClipboardIds);
    restorePreviousClipboard();
    refreshSelectionStatus();
}

void OperationCopyEntity::apply() {
    if (theWorld == nullptr) return;
    fillClipboardFromSelection(false, "failed cut entity");
    refreshSelectionStatus();
}

// Needs no world, since only the clipboard lists change.
void OperationCopyEntity::revert() {
    restorePreviousClipboard();
    refreshSelectionStatus();
}

OperationPasteEntity::OperationPasteEntity() : previousSelection_(currentSelectionIds()) {}

// Grows once applied, as apply fills two of the lists: with one entity selected before and two
// pasted, it goes from 52 + 4 = 56 to 52 + 8 + 8 + 4 = 72.
std::int32_t OperationPasteEntity::size() const {
    return entityStepBytes(52 + idBytes(pastedIds_) + idBytes(selectionAfter_) + idBytes(previousSelection_));
}

void OperationPasteEntity::apply() {
    if (theWorld == nullptr) return;
    selectEntitiesById(EntityIdList());
    // A redo creates new entities with new ids, so those of the previous run are dropped.
    pastedIds_.clear();
    for (const Ref<StringFile>& file : editorstate::entityClipboardFiles) {
        Entity* entity = readEntity(file);
        if (entity == nullptr) continue;
        markSelected(*entity, true);
        // Shifts the copy off the original: one written at (10, 0, 5) lands at (12, 0, 7). The
        // clipboard text does not change, so a second paste lands on the same spot.
        entity->placeAtPoint(entity->worldPosition() + Vector3(2.0f, 0.0f, 2.0f));
        editorstate::selectedEntities.push_back(entity->getHandle());
        pastedIds_.push_back(entity->uniqueId);
    }
    getSelectedEntityIds(selectionAfter_);
    refreshSelectionStatus();
}

void OperationPasteEntity::revert() {
    if (theWorld == nullptr) return;
    // Only the pasted entities go; the clipboard is left as it is, ready for a redo.
    for (std::int32_t id : pastedIds_) removeEntityWithId(id);
    selectEntitiesById(previousSelection_);
    refreshSelectionStatus();
}
