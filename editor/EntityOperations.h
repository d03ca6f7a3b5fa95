#pragma once
// The level editor's undo steps on entities: placing, the entity selection,
// moving, deleting, and the entity clipboard's cut, copy and paste. Steps
// name entities by unique id and find them again through the World; an
// entity a step takes out of the level lives on written into a StringFile,
// and comes back read from it under its old id.

#include <cstdint>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/map/Box3.h"
#include "engine/map/EntityHandle.h"
#include "engine/math/Integer3.h"
#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/undo/UndoManager.h"

using EntityIdList = std::vector<std::int32_t>;
using EntityFileList = std::vector<Ref<StringFile>>;

/// The ids of the selected entities in selection order; a stale handle is
/// left out with a warning.
void getSelectedEntityIds(EntityIdList& ids);
/// Unmarks the selection, then selects the live entities carrying the ids, in list order.
void selectEntitiesById(const EntityIdList& ids);

/// Creates an entity from a template at a map position, under an id drawn now.
class OperationPlaceEntity : public UndoOperation {
public:
    OperationPlaceEntity(const String& templatePath, const Integer3& position, std::int32_t player,
                         const String& tagName, bool add);
    String name() const override { return String("Place Entity"); }
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

    std::int32_t placedId() const { return placedId_; }

private:
    String templatePath_;
    Integer3 position_;
    std::int32_t player_;
    String tagName_;
    std::int32_t placedId_;
    EntityIdList newSelection_;
    EntityIdList previousSelection_;
};

class OperationSelectEntity : public UndoOperation {
public:
    /// A click: the entity alone, or toggled in the selection when adding.
    OperationSelectEntity(EntityHandle entity, bool add);
    /// A band: the entities whose boxes meet the box (corners in map units, any order).
    OperationSelectEntity(const Integer3& corner, const Integer3& otherCorner, bool add);
    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return false; }
    void apply() override;
    void revert() override;

private:
    EntityIdList newSelection_;
    EntityIdList previousSelection_;
};

class OperationUnSelectEntity : public UndoOperation {
public:
    OperationUnSelectEntity();
    String name() const override { return String("UnSelect Entity"); }
    std::int32_t size() const override;
    bool isModification() const override { return false; }
    void apply() override;
    void revert() override;

private:
    EntityIdList previousSelection_;
};

/// Moves the selected entities, the i-th by the i-th offset (world units).
class OperationMoveEntity : public UndoOperation {
public:
    /// The same offset for every selected entity.
    explicit OperationMoveEntity(const Vector3& offset);
    explicit OperationMoveEntity(const std::vector<Vector3>& offsets);
    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

private:
    std::vector<Vector3> offsets_;
    // Where apply found each entity: revert puts it back there exactly, where
    // subtracting the offset again could round elsewhere.
    std::vector<Vector3> startPositions_;
};

/// Deletes the selected entities, written out here so that revert can bring them back.
class OperationDeleteEntity : public UndoOperation {
public:
    OperationDeleteEntity();
    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

private:
    EntityFileList savedEntities_;
    EntityIdList savedIds_;
};

/// A step that fills the entity clipboard: it keeps what the clipboard held before.
class EntityClipboardOperation : public UndoOperation {
public:
    std::int32_t size() const override;
    bool isModification() const override { return true; }

protected:
    EntityClipboardOperation();
    /// The clipboard holds again what it held when the step was made.
    void restorePreviousClipboard();

private:
    EntityFileList previousClipboardFiles_;
    EntityIdList previousClipboardIds_;
};

/// Moves the selected entities into the entity clipboard.
class OperationCutEntity : public EntityClipboardOperation {
public:
    String name() const override { return String("Cut Entities"); }
    void apply() override;
    void revert() override;
};

/// Copies the selected entities into the entity clipboard.
class OperationCopyEntity : public EntityClipboardOperation {
public:
    String name() const override { return String("Copy Entities"); }
    void apply() override;
    void revert() override;
};

/// Creates the clipboard's entities again, 2.0 further in x and z, under new ids, selected.
class OperationPasteEntity : public UndoOperation {
public:
    OperationPasteEntity();
    String name() const override { return String("Paste Entities"); }
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

    const EntityIdList& pastedIds() const { return pastedIds_; }

private:
    EntityIdList pastedIds_;
    EntityIdList selectionAfter_;
    EntityIdList previousSelection_;
};
