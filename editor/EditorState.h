#pragma once
// The level editor's state shared by its frame, map view, tool windows and
// undo steps: one instance of each, alive while the program runs.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/image/Color.h"
#include "engine/map/EntityHandle.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "game/world/World.h"

class WEditorMain;

namespace editorstate {

/// Entries of the tile palette's placement set.
inline constexpr std::size_t kTilePlacementSize = 400;

/// The open frame; null while the editor is not running. Set and cleared by
/// the frame itself, so it never names a gone window.
inline WEditorMain* editorMain = nullptr;
/// The selected entities in selection order; stale handles resolve to the null entity.
inline std::vector<EntityHandle> selectedEntities;
/// The entity palette's placement choice.
inline String placementTemplatePath;
inline String placementName;
inline std::int32_t placementPlayer = 0;
inline EntityHandle placementPrototype;
/// The level's free table slots before the first preview took some; a save
/// writes them so, and the level as it was read comes back.
inline World::FreeSlots levelFreeSlots;
inline bool levelFreeSlotsKept = false;
/// The map view's background.
inline ColorVector mapBackgroundColor{0.9f, 0.9f, 0.9f};
/// The tile palette's placement choice: tile ids, the last entry used and the next to place.
inline std::array<std::int32_t, kTilePlacementSize> tilePlacementSet{};
inline std::int32_t tilePlacementLast = 0;
inline std::int32_t tilePlacementCurrent = 0;
/// Select mode picks the topmost drawn tile by a click instead of a dragged box.
inline bool useVisibleCheck = false;
/// The entity clipboard, two parallel lists: each entry's entity written out,
/// and the unique id it had when cut or copied. Shared with the undo steps
/// that recorded them; kept across levels.
inline std::vector<Ref<StringFile>> entityClipboardFiles;
inline std::vector<std::int32_t> entityClipboardIds;

/// Back to the start values (tests).
void resetForTests();

}  // namespace editorstate
