// The level editor's level files: the empty level, opening a mission with or
// without its entities, saving, the "Save Changes?" question and resizing.

#include <algorithm>

#include "common/WQELMessageBox.h"
#include "common/WQELStatus.h"
#include "editor/EditorState.h"
#include "editor/WEditorEditWindow.h"
#include "editor/WEditorEntityWindow.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorNewWorldWindow.h"
#include "editor/WEditorResizeWorldWindow.h"
#include "editor/WEditorToolPanel.h"
#include "editor/WHeightSlider.h"
#include "engine/exception/Exception.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WText.h"
#include "engine/map/TileFlags.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/world/World.h"

namespace {

/// The world position at the centre of map bounds, halves truncated toward zero.
Vector3 boundsCentre(const Box3& bounds, float height) {
    return Vector3(static_cast<float>((bounds.x0 + bounds.x1) / 2) * 0.25f, height,
                   static_cast<float>((bounds.z0 + bounds.z1) / 2) * 0.25f);
}

/// The height an author places on: the top of the lowest floor (of the
/// tiles that stand lowest, the one whose top is lowest); the fallback for a
/// map without tiles.
std::int32_t contentLevel(std::int32_t fallback) {
    bool any = false;
    std::int32_t lowest = 0;
    std::int32_t top = 0;
    theWorld->map.forEachTile([&](MapObjectCore& tile) {
        if (!any || tile.position.y < lowest || (tile.position.y == lowest && tile.farCorner.y < top)) {
            lowest = tile.position.y;
            top = tile.farCorner.y;
        }
        any = true;
    });
    return any ? std::max(top, 0) : fallback;
}

}  // namespace

void WEditorMain::resetForNewLevel(const Box3& bounds) {
    // The reveal style is the editor's view choice, not the level's.
    const std::int32_t revealStyle = theWorld != nullptr ? theWorld->map.getDrawingValue() : 0;
    // The preview entity goes with the World it lives in.
    closeToolWindows();
    World::recreate();
    editorstate::levelFreeSlotsKept = false;
    if (theWorld == nullptr) return;
    theWorld->map.setDrawingValue(revealStyle);
    // The new World must know it is edited, not played (game clock, actors, doors).
    theWorld->editorOpen = 1;
    theWorld->map.createGrid(bounds);
    editorstate::tilePlacementLast = 0;
    editorstate::tilePlacementCurrent = 0;
    // The old map's tile id would name whatever tile the new list holds there.
    editorstate::tilePlacementSet[0] = 0;
    editorstate::selectedEntities.clear();
    entityWindow_->showPlayerName();
    editWindow_->refresh();
    setMode(mapView_->mode);

    const Vector3 centre = boundsCentre(bounds, 32.0f);
    // The slider is told the new level's height as Open tells it: left at
    // the old level, its next step would leave the floor.
    const auto floorLevel = static_cast<std::int32_t>(centre.y * 4.0f);
    if (heightSlider_ != nullptr && heightSlider_->getLevel() != floorLevel) heightSlider_->showLevel(floorLevel);
    mapView_->centreOn(centre);
    // The new World's map knows no editing height, and the slider tells only a
    // change: left at 0, the mini map would show the band under the floor.
    theWorld->map.setViewHeight(centre.y);
    mapView_->invalidate();
    const Point middle(mapView_->width() / 2, mapView_->height() / 2);
    mapView_->onMouseMove(middle, 0);
    theWorld->map.setPlayArea(centre.x, centre.z, centre.x + 10.0f, centre.z + 10.0f);
    theWorld->loadSelectionSprite();
    missionPath = String(kNoMissionPath);
    undoManager.reset(false);
    changedOutsideUndo_ = false;
    refreshPathText();
    hideSaveNote();
    theWorld->map.setReady(true);
}

bool WEditorMain::newLevel() {
    if (isModified() && !askSaveChanges()) return false;
    auto* dialog = new WEditorNewWorldWindow(this, Rect(0, 0, 200, 400));
    dialog->centreInParent();
    const bool made = dialog->execute() == DialogResult::kOk;
    mapView_->invalidate();
    return made;
}

bool WEditorMain::openMission(bool tilesOnly) {
    if (isModified() && !askSaveChanges()) return false;
    if (!openFileBox(this, browsePath, String("Open"))) return false;
    return loadMission(browsePath, tilesOnly);
}

bool WEditorMain::loadMission(const String& path, bool tilesOnly) {
    resetForNewLevel(emptyLevelBounds());
    // The preview entity must not be read into, or saved with, the level.
    closeToolWindows();
    theWorld->flushDeletedEntities();
    try {
        WQELStatus progress(this);
        theWorld->loadMission(path, !tilesOnly, &progress, nullptr);
    } catch (const XRuntime& error) {
        qelExceptionBox(this, error);
        resetForNewLevel(emptyLevelBounds());
        mapView_->invalidate();
        return false;
    }
    // The free slots are kept as this level's table holds them, not the empty level's.
    editorstate::levelFreeSlotsKept = false;
    theWorld->loadSelectionSprite();
    const Box3& read = theWorld->map.getBounds();
    // The level opens where its tiles are, not at the middle of its bounds (most lie at the bottom).
    const std::int32_t level = contentLevel((read.y0 + read.y1) / 2);
    heightSlider_->showLevel(level);
    // The new World's map knows no editing height yet, and the slider tells
    // only a change: one left at the same level would leave the map at 0.
    theWorld->map.setViewHeight(static_cast<float>(level) * 0.25f);
    mapView_->centreOn(boundsCentre(read, static_cast<float>(level) * 0.25f));
    missionPath = tilesOnly ? String(kNoMissionPath) : path;
    undoManager.reset(false);
    changedOutsideUndo_ = false;
    refreshPathText();
    theWorld->map.setReady(true);
    setMode(mapView_->mode);
    entityWindow_->showPlayerName();
    mapView_->invalidate();
    return true;
}

bool WEditorMain::saveMission(bool askName) {
    if (theWorld == nullptr) return false;
    // The level keeps the name it was last written to until a save under another succeeds.
    String chosen = missionPath;
    if (askName || !fileManager().exists(chosen)) {
        if (!saveFileBox(this, chosen, String("Save As"))) return false;
    }
    // The selection's marks are stored with tiles and entities, and the tool
    // windows' preview entity would be saved with the level: both go for the
    // write. A failed write puts them back, so the editor looks as before.
    std::unique_ptr<UndoOperation> unselecting = unselectStep();
    unselecting->apply();
    closeToolWindows();
    // The marks of the tiles outside the camera bounds are stored with them and
    // the game reads them (what darkens, what blocks a path): every save writes
    // them as the bounds are now, Save As and the question at closing as Save does.
    theWorld->map.flagTilesOutsideArea();
    // Saving changes nothing: the relations an author edits are set as they are edited.
    theWorld->flushDeletedEntities();
    const bool written = saveFile(this, chosen, [this](const String& at) {
        WQELStatus progress(this);
        // The palette's preview took free slots and gave them back renumbered:
        // the level is written with its free slots as they were read.
        World::FreeSlots asUsed;
        if (editorstate::levelFreeSlotsKept) asUsed = theWorld->replaceFreeSlots(editorstate::levelFreeSlots);
        const bool done = theWorld->save(at, &progress, nullptr, nullptr);
        if (editorstate::levelFreeSlotsKept) theWorld->replaceFreeSlots(asUsed);
        return done;
    });
    if (!written) {
        unselecting->revert();
        setMode(currentMode());
        return false;
    }
    // Kept for undo as Unselect keeps it: the push applies it again.
    unselecting->revert();
    pushStep(std::move(unselecting));
    missionPath = chosen;
    // The mode bar's mode: the group modes share the map's select mode.
    setMode(currentMode());
    undoManager.markClean();
    changedOutsideUndo_ = false;
    refreshPathText();
    showSaveNotes();
    return true;
}

void WEditorMain::showSaveNotes() {
    hideSaveNote();
    if (theWorld == nullptr) return;
    // What a level saved as made plays like: a player with no character of
    // their own only watches, and tiles outside the camera bounds stay dark.
    // A network map's squads come from the lobby: it needs no character.
    bool character = theWorld->mplayerHeader.gameType != MPlayerHeader::Normal;
    for (std::size_t i = 1; i < theWorld->table().size() && !character; ++i) {
        Entity* entity = liveEntity(theWorld->handleOfSlot(i));
        character = entity != nullptr && entity->playerIndex >= 1 && entity->isActor();
    }
    std::int32_t outside = 0;
    theWorld->map.forEachTile([&](MapObjectCore& tile) { outside += (tile.flags & TileFlag::kOutsideArea) != 0; });
    std::vector<String> lines;
    if (!character) {
        lines = {String("Saved: no character for player 1 (the player only watches)"),
                 String("Saved: no player character"), String("No player character")};
    } else if (outside > 0) {
        String whole;
        whole.format("Saved: %d tiles outside the camera bounds", static_cast<int>(outside));
        String shorter;
        shorter.format("%d tiles outside camera", static_cast<int>(outside));
        String shortest;
        shortest.format("%d outside camera", static_cast<int>(outside));
        lines = {whole, shorter, shortest};
    }
    if (lines.empty()) return;
    // Its own line over the mode's, in every mode: Level mode shows neither of the others.
    showFitting(*saveNoteText_, lines);
    infoText_->hide();
    selectionText_->hide();
    saveNoteText_->show();
}

bool WEditorMain::askSaveChanges() {
    const std::int32_t answer = messageBox(this, String("World Editor"), String("Save Changes?"),
                                           DialogResult::kYes | DialogResult::kNo | DialogResult::kCancel);
    if (answer == DialogResult::kNo) return true;
    if (answer == DialogResult::kCancel) return false;
    return saveMission(false);
}

bool WEditorMain::resizeLevel() {
    auto* dialog = new WEditorResizeWorldWindow(this);
    if (dialog->execute() != DialogResult::kOk) return false;
    // The undo stack cannot take a resize back: it must not be lost unasked.
    markChangedOutsideUndo();
    mapView_->invalidate();
    return true;
}
