/*
 * Asks for the name, size, floor height and fill tiles of a new level and then has the editor's
 * main frame build it. Several choices take effect at once in shared state (the World's header,
 * the map view, the tile window and editorstate's placement set), so the constructor first copies
 * the old values and a cancelled close puts them back. The size is read only on OK. There the fill
 * tiles are carried across the level reset by file name, because their ids do not outlive the old
 * map.
 */
#include "editor/WEditorNewWorldWindow.h"

#include <algorithm>

#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorTileWindow.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "game/world/World.h"

namespace {

/// A side of the current map in whole regions, as the boxes start.
std::int32_t startRegions(std::int32_t low, std::int32_t high) {
    // The division drops any part of a region: a side of 700 units starts the box at 2, as long as
    // kMaxSide allows 700.
    return std::min(high - low, WEditorNewWorldWindow::kMaxSide) / 256;
}

}  // namespace

// The copies in before_ must be taken before anything below changes the shared state, since
// tryClose restores from them. The frame, its map view and its tile window may each be absent, and
// then the matching copy keeps its default.
WEditorNewWorldWindow::WEditorNewWorldWindow(WWindow* parent, const Rect& rect)
    : WDialog(parent, rect, String("New Level")) {
    before_.placementSet = editorstate::tilePlacementSet;
    before_.placementLast = editorstate::tilePlacementLast;
    before_.placementCurrent = editorstate::tilePlacementCurrent;
    if (theWorld != nullptr) before_.mapNameKey = theWorld->mplayerHeader.mapNameKey;
    if (WEditorMain* frame = editorstate::editorMain) {
        if (frame->mapView() != nullptr) before_.fillHeight = frame->mapView()->fillHeight;
        if (frame->tileWindow() != nullptr) before_.tileSetPath = frame->tileWindow()->tileSetPath;
    }
    // Zero stands for no fill set, so pressing OK without choosing one gives an unfilled level,
    // whatever the palette held before.
    editorstate::tilePlacementLast = 0;
    const std::int32_t w = width();
    const std::int32_t h = height();
    Box3 bounds;
    if (theWorld != nullptr) bounds = theWorld->map.getBounds();
    WEditorMap* mapView = editorstate::editorMain != nullptr ? editorstate::editorMain->mapView() : nullptr;
    const std::int32_t fillHeight = mapView != nullptr ? mapView->fillHeight : 127;

    new WText(this, Rect(10, 20, w - 10, 38), String("World Name"), 0);
    nameBox_ = new WEditBox(this, Rect(10, 38, w - 10, 58), String(),
                            EventCallback(this, &WEditorNewWorldWindow::onNameChanged));
    new WText(this, Rect(10, 68, w - 50, 88), String("Map Width (regions):"), 0);
    widthBox_ = new WIntBox(this, Rect(w - 45, 68, w - 12, 88), startRegions(bounds.x0, bounds.x1), EventCallback());
    new WText(this, Rect(10, 98, w - 50, 118), String("Map Height (regions):"), 0);
    heightBox_ = new WIntBox(this, Rect(w - 45, 98, w - 12, 118), startRegions(bounds.z0, bounds.z1), EventCallback());
    new WText(this, Rect(10, 128, w - 50, 148), String("Default Y:"), 0);
    // The box shows heights relative to 128, so the usual fill height of 127 appears as -1.
    // onDefaultY converts in the other direction.
    defaultYBox_ = new WIntBox(this, Rect(w - 45, 128, w - 7, 148), fillHeight - 128,
                               EventCallback(this, &WEditorNewWorldWindow::onDefaultY));
    new WText(this, Rect(10, 158, w - 10, 176), String("Current Fill Tile Set:"), 0);
    fillTileSetText_ = new WText(this, Rect(10, 176, w - 40, 196), String("None"), 0);
    new WButton(this, Rect(20, 206, w - 20, 226), EventCallback(this, &WEditorNewWorldWindow::onChangeFillTileSet),
                String("Change Fill Tile Set"));
    new WButton(this, Rect(20, 236, w - 20, 256), EventCallback(this, &WEditorNewWorldWindow::onNoFillTileSet),
                String("No Fill Tile Set"));
    new WButton(this, Rect(w - 140, h - 30, w - 80, h - 10), EventCallback(this, &WWindow::closeCancel),
                String("Cancel"));
    // Return in a box commits it and shows its value on the map at once: the
    // dialog has no default button.
    new WButton(this, Rect(w - 70, h - 30, w - 10, h - 10), EventCallback(this, &WEditorNewWorldWindow::onOk),
                String("OK"));
}

// Every way of closing passes its result on to WDialog, but kCancel first undoes what the handlers
// wrote into shared state. Anything new that a handler changes while the dialog is open needs a
// copy in before_ and a line here.
void WEditorNewWorldWindow::tryClose(std::int32_t result) {
    if (result != DialogResult::kCancel) {
        WDialog::tryClose(result);
        return;
    }
    editorstate::tilePlacementSet = before_.placementSet;
    editorstate::tilePlacementLast = before_.placementLast;
    editorstate::tilePlacementCurrent = before_.placementCurrent;
    if (theWorld != nullptr) theWorld->mplayerHeader.mapNameKey = before_.mapNameKey;
    if (WEditorMain* frame = editorstate::editorMain) {
        if (frame->mapView() != nullptr) frame->mapView()->fillHeight = before_.fillHeight;
        if (frame->tileWindow() != nullptr) frame->tileWindow()->tileSetPath = before_.tileSetPath;
    }
    WDialog::tryClose(result);
}

WEditorNewWorldWindow::~WEditorNewWorldWindow() = default;

// Turns a typed height, relative to 128, into a map height on steps of 13 counted from 127: 127,
// 140, 153 and 166. Typing 20 gives 148, whose remainder 8 is taken off to leave 140. Typing -5
// gives 123, whose remainder is -4, so it rises to 127.
std::int32_t WEditorNewWorldWindow::steppedFillHeight(std::int32_t typed) {
    std::int32_t height = typed + 128;
    // Truncating division: heights below 127 rise to the step above them.
    height -= (height - 127) % 13;
    // The clamp runs after the stepping: typing -14 gives 114, already on a step, and is lifted to
    // 115.
    return std::clamp(height, 115, 166);
}

void WEditorNewWorldWindow::onNameChanged(TextChangedEvent* event) {
    if (event == nullptr) return;
    // The name is also kept in the dialog, because the World's header it is written to next
    // belongs to the old level; onOk writes it again after the reset.
    typedName_ = event->text;
    if (theWorld != nullptr) theWorld->mplayerHeader.mapNameKey = event->text;
}

void WEditorNewWorldWindow::onDefaultY(TextChangedEvent* event) {
    if (event == nullptr) return;
    const std::int32_t height = steppedFillHeight(event->intValue);
    if (WEditorMain* frame = editorstate::editorMain) frame->mapView()->fillHeight = height;
    // Puts the stepped height back into the box, so typing 20 shows 12.
    defaultYBox_->setValue(height - 128);
}

void WEditorNewWorldWindow::onChangeFillTileSet(ButtonPressEvent*) {
    WEditorMain* frame = editorstate::editorMain;
    if (frame == nullptr || frame->tileWindow() == nullptr) return;
    WEditorTileWindow* palette = frame->tileWindow();
    // The path is set before the load so that the choice starts there, and it is read back for the
    // label only after the load has succeeded. The dialog keeps no tile list itself; onOk takes it
    // from editorstate.
    palette->tileSetPath = String(kFillSetStartPath);
    // A cancelled or unreadable choice leaves the box as it was.
    if (!palette->loadTileSet()) return;
    String base;
    String extension;
    FileManager::splitPath(palette->tileSetPath, nullptr, &base, &extension);
    fillTileSetText_->setText(base + String(".") + extension);
}

void WEditorNewWorldWindow::onNoFillTileSet(ButtonPressEvent*) {
    fillTileSetText_->setText(String());
    // Only the last index is reset; the entries stay in the array, but onOk ignores them while it
    // is zero.
    editorstate::tilePlacementLast = 0;
}

// The order matters: read the boxes, bounds and tile names from the old level, reset, then write
// the name and tiles into the new one.
void WEditorNewWorldWindow::onOk(ButtonPressEvent*) {
    WEditorMain* frame = editorstate::editorMain;
    if (frame == nullptr || theWorld == nullptr) return;
    // A box still being edited holds the typed text, not yet its value.
    widthBox_->commit();
    heightBox_->commit();
    // A typed 0 or a negative number still gives one region of 256 units, and kMaxSide caps the
    // other end.
    const std::int32_t wide = std::clamp(widthBox_->getValue() * 256, 256, kMaxSide);
    const std::int32_t deep = std::clamp(heightBox_->getValue() * 256, 256, kMaxSide);
    const Box3 current = theWorld->map.getBounds();

    // Tile ids belong to the map they were loaded into: the set goes over by name.
    std::vector<String> fillNames;
    if (editorstate::tilePlacementLast > 0) {
        const std::int32_t last =
            std::min<std::int32_t>(editorstate::tilePlacementLast, editorstate::kTilePlacementSize - 1);
        for (std::int32_t i = 0; i <= last; ++i) {
            // Only the low 16 bits of an entry are the tile id.
            const auto id =
                static_cast<std::uint16_t>(editorstate::tilePlacementSet[static_cast<std::size_t>(i)] & 0xFFFF);
            fillNames.push_back(theWorld->map.getTileFileName(id));
        }
    }
    // The box shows what was typed even when no change reached onNameChanged yet.
    const String name = nameBox_->getText().empty() ? typedName_ : nameBox_->getText();

    // The new map starts at 0 in x and z and keeps the old map's height range.
    frame->resetForNewLevel(Box3(0, current.y0, 0, wide, current.y1, deep));
    // Checked again, because the reset may have left no World; the dialog then stays open.
    if (theWorld == nullptr) return;
    theWorld->mplayerHeader.mapNameKey = name;
    if (!fillNames.empty()) {
        std::size_t count = 0;
        for (const String& fillName : fillNames) {
            std::uint16_t id = theWorld->map.findTileFile(fillName);
            // An id of 0 means the new map does not have this file yet. Looking it up first keeps
            // a name that occurs twice in the set from being added twice, while both entries
            // remain.
            if (id == 0) id = theWorld->map.addTileFile(fillName);
            editorstate::tilePlacementSet[count++] = id;
        }
        // Back from a count to an inclusive last index: four names give 3. The set and its current
        // tile must be in place before the fill below.
        editorstate::tilePlacementLast = static_cast<std::int32_t>(count) - 1;
        editorstate::tilePlacementCurrent = 0;
        frame->mapView()->fillWholeMap();
    }
    close(DialogResult::kOk);
}
