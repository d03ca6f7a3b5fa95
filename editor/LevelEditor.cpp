/*
 * Runs the editor's frame modally on a parent window and replaces the World afterwards if its
 * editor flag is still set. The registered callback asks for the parent at each opening, so the
 * window need not exist at registration.
 */
#include "editor/LevelEditor.h"

#include "editor/WEditorMain.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"

namespace leveleditor {

std::int32_t openLevelEditor(WWindow* parent, std::function<void()> onLeave) {
    // Without a parent no frame is built, and onLeave is dropped uncalled.
    if (parent == nullptr) return 16;
    auto* frame = new WEditorMain(parent, std::move(onLeave));
    const std::int32_t result = frame->execute();
    // A title menu opened on leaving has made its own World already.
    if (theWorld != nullptr && theWorld->editorOpen != 0) {
        World::recreate();
        theWorld->editorOpen = 0;
    }
    return result;
}

void registerLevelEditor(Placement placement) {
    clientScreenFactories().editorMain = [placement](Client&) {
        return openLevelEditor(placement.parent ? placement.parent() : nullptr, placement.onLeave);
    };
}

}  // namespace leveleditor
