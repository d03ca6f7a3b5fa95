/*
 * Returns the editor's shared globals to the values their header starts them with, so that a
 * selection, placement choice or clipboard left by one test cannot affect the next.
 */
#include "editor/EditorState.h"

namespace editorstate {

void resetForTests() {
    editorMain = nullptr;
    selectedEntities.clear();
    placementTemplatePath = String();
    placementName = String();
    placementPlayer = 0;
    placementPrototype = EntityHandle();
    levelFreeSlots = World::FreeSlots();
    levelFreeSlotsKept = false;
    mapBackgroundColor = ColorVector{0.9f, 0.9f, 0.9f};
    tilePlacementSet.fill(0);
    tilePlacementLast = 0;
    tilePlacementCurrent = 0;
    useVisibleCheck = false;
    entityClipboardFiles.clear();
    entityClipboardIds.clear();
}

}  // namespace editorstate
