/*
 * Connects the Select panel's controls to the open World and to shared editor state. The clip
 * buttons write and read the map's clipboard through files, with savePath and loadPath remembering
 * where the next dialog starts. The check and delete buttons run over the map and report a count.
 * Header edits go straight into the World's mplayerHeader and then through headerChanged, while
 * refreshFromLevel carries the same fields back into the boxes, so it has to run after the level
 * is replaced for the boxes to match.
 */
#include "editor/WEditorSelectWindow.h"

#include "common/WQELStatus.h"
#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WText.h"
#include "game/world/World.h"

namespace {

// The format must hold exactly one %d. The cast hands the variadic call a plain int, whichever
// type std::int32_t is on the platform.
String countText(const char* format, std::int32_t count) {
    String text;
    text.format(format, static_cast<int>(count));
    return text;
}

}  // namespace

// Controls are placed once from rect with a margin of 5, and layout() is empty, so a later resize
// does not move them. A rect 200 wide gives right 195 and middle 99, so the clip buttons span 5 to
// 97 and 101 to 195. The key boxes start empty and the flags unticked until refreshFromLevel runs.
WEditorSelectWindow::WEditorSelectWindow(WWindow* parent, const Rect& rect)
    : WWindow(parent, rect), savePath(kClipStartPath), loadPath(kClipStartPath) {
    const std::int32_t right = static_cast<std::int32_t>(rect.width()) - 5;
    const std::int32_t middle = right / 2 + 2;
    loadClipButton_ = new WButton(this, Rect(5, 5, middle - 2, 25),
                                  EventCallback(this, &WEditorSelectWindow::onLoadClip), String("Load Clip"));
    saveClipButton_ = new WButton(this, Rect(middle + 2, 5, right, 25),
                                  EventCallback(this, &WEditorSelectWindow::onSaveClip), String("Save Clip"));
    checkButton_ =
        new WButton(this, Rect(5, 30, right, 50), EventCallback(this, &WEditorSelectWindow::onCheckBoundingBoxes),
                    String("Update Bad Bounding Box Info"));
    deleteBadButton_ =
        new WButton(this, Rect(5, 55, right, 75), EventCallback(this, &WEditorSelectWindow::onDeleteBadTiles),
                    String("Delete all bad tiles"));
    pickGroup_ = new WGroupBox(this, Rect(5, 80, right, 124));
    useBoundingBoxBox_ =
        new WCheckBox(pickGroup_, Rect(3, 2, right - 10, 20),
                      EventCallback(this, &WEditorSelectWindow::onUseBoundingBox), String("Use Bounding Box"), false);
    useVisibleCheckBox_ =
        new WCheckBox(pickGroup_, Rect(3, 22, right - 10, 40),
                      EventCallback(this, &WEditorSelectWindow::onUseVisibleCheck), String("Use Visible Check"), false);
    // The starting tick comes from the shared flag, so a window built later shows the picking
    // method already in use.
    pickGroup_->selectCheckBox(editorstate::useVisibleCheck ? useVisibleCheckBox_ : useBoundingBoxBox_);

    new WText(this, Rect(5, 130, right, 148), String("Map Name Key"), 0);
    mapNameKeyBox_ =
        new WEditBox(this, Rect(5, 150, right, 170), String(), EventCallback(this, &WEditorSelectWindow::onMapNameKey));
    new WText(this, Rect(5, 175, right, 193), String("Map Author Key"), 0);
    mapAuthorKeyBox_ = new WEditBox(this, Rect(5, 195, right, 215), String(),
                                    EventCallback(this, &WEditorSelectWindow::onMapAuthorKey));
    new WText(this, Rect(5, 220, right, 238), String("Map Description Key"), 0);
    mapDescriptionKeyBox_ = new WEditBox(this, Rect(5, 240, right, 260), String(),
                                         EventCallback(this, &WEditorSelectWindow::onMapDescriptionKey));
    teamsOnlyBox_ =
        new WCheckBox(this, Rect(5, 268, right, 286), EventCallback(this, &WEditorSelectWindow::onTeamsOnly),
                      String("Teams Only Game"), false);
    allowChooseSquadBox_ =
        new WCheckBox(this, Rect(5, 290, right, 308), EventCallback(this, &WEditorSelectWindow::onAllowChooseSquad),
                      String("Allow Choose Squad"), false);
    pointsLimitBox_ =
        new WCheckBox(this, Rect(5, 312, right, 330), EventCallback(this, &WEditorSelectWindow::onPointsLimit),
                      String("Has Points Limit"), false);
}

WEditorSelectWindow::~WEditorSelectWindow() = default;

void WEditorSelectWindow::refreshFromLevel() {
    if (theWorld == nullptr) return;
    const MPlayerHeader& header = theWorld->mplayerHeader;
    mapNameKeyBox_->setText(header.mapNameKey);
    mapAuthorKeyBox_->setText(header.mapAuthorKey);
    mapDescriptionKeyBox_->setText(header.mapDescriptionKey);
    // Silently: the commands would only copy the same values back, yet drop
    // the history and mark an untouched level modified.
    teamsOnlyBox_->setChecked(header.teamsOnly != 0, false);
    allowChooseSquadBox_->setChecked(header.allowChooseSquad != 0, false);
    pointsLimitBox_->setChecked(header.pointsLimitOn != 0, false);
}

void WEditorSelectWindow::onSaveClip(ButtonPressEvent*) {
    if (theWorld == nullptr) return;
    // Tested before the dialog opens, so nobody is asked for a file name when there is nothing to
    // write.
    if (!theWorld->map.hasClipboard()) {
        errorBox(this, String("Clipboard empty - use Ctrl+C first"));
        return;
    }
    // The next start path is the name saved under, not one a failed save refused.
    String chosen = savePath;
    if (!saveFileBox(getRoot(), chosen, String("Save As"))) return;
    // The lambda writes to the path saveFile hands it, which need not be the chosen text. It can
    // use theWorld without a test because null was ruled out above.
    if (!saveFile(this, chosen, [](const String& at) { return theWorld->map.saveClip(at); })) return;
    savePath = chosen;
    // The file dialog takes the part after the last dot as the type: the next
    // Load Clip offers the saved file's whole name with the clip type.
    loadPath = savePath + String(".clp");
}

void WEditorSelectWindow::onLoadClip(ButtonPressEvent*) {
    if (theWorld == nullptr) return;
    // Unlike the save, this works on loadPath itself, so a file that then fails to read is still
    // the next starting point.
    if (!openFileBox(getRoot(), loadPath, String("Open"))) return;
    if (!theWorld->map.loadClip(loadPath, this)) {
        errorBox(this, String("Failed read!"));
        return;
    }
    // Set only after a good read: it is both the target of the rewrite below and the name the next
    // Save Clip starts from.
    savePath = loadPath;
    // Rewritten at once, so an older clip is kept in the current format: as
    // every save, into the first search folder, saying why when it cannot.
    saveFile(this, savePath, [](const String& at) { return theWorld->map.saveClip(at); });
}

void WEditorSelectWindow::onCheckBoundingBoxes(ButtonPressEvent*) {
    if (theWorld == nullptr) return;
    std::int32_t found = 0;
    {
        // The inner block destroys the progress object before the result box opens; found is
        // declared outside so that the count outlives it.
        WQELStatus progress(this);
        found = theWorld->map.checkRegions(progress);
    }
    messageBox(this, String("Bad Bounding Box Status"), countText("%d overlapping tiles found", found),
               DialogResult::kOk);
    // Redraws the map view, since the check may have changed what it shows about bad tiles.
    if (WEditorMain* frame = editorstate::editorMain) frame->mapView()->invalidate();
}

void WEditorSelectWindow::onDeleteBadTiles(ButtonPressEvent*) {
    if (theWorld == nullptr) return;
    // Anything but an explicit Yes leaves the map alone, so closing the box some other way counts
    // as a refusal.
    if (messageBox(this, String("Warning! Deleting ALL bad tiles"), String("This cannot be undone"),
                   DialogResult::kYes | DialogResult::kCancel) != DialogResult::kYes)
        return;
    const std::int32_t removed = theWorld->map.removeBadTiles();
    // No step records the removal, yet the level is no longer the saved one.
    if (removed > 0) {
        // The removal has already happened at this point; without a main window only the marking
        // and the redraw are skipped. With nothing removed, the level is not marked as changed.
        if (WEditorMain* frame = editorstate::editorMain) {
            frame->markChangedOutsideUndo();
            frame->mapView()->invalidate();
        }
    }
    messageBox(this, String("Delete Bad Tiles Status"), countText("%d bad tiles deleted", removed), DialogResult::kOk);
}

// This handler and the next write one shared flag, so the two picking methods exclude each other.
// The event is not read: which handler runs already says which box was chosen.
void WEditorSelectWindow::onUseBoundingBox(CheckBoxChangeEvent*) { editorstate::useVisibleCheck = false; }

void WEditorSelectWindow::onUseVisibleCheck(CheckBoxChangeEvent*) { editorstate::useVisibleCheck = true; }

// Each header handler calls this after storing its value. Without it the edit would leave no trace
// in the undo manager, and the level would not count as modified.
void WEditorSelectWindow::headerChanged() {
    if (WEditorMain* frame = editorstate::editorMain) frame->undoManager.resetDirty();
}

// The six header handlers share one shape: ignore the event without a World, copy the new value,
// then call headerChanged. A field added here also needs a line in refreshFromLevel, or its box
// keeps the previous level's value.
void WEditorSelectWindow::onMapNameKey(TextChangedEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    theWorld->mplayerHeader.mapNameKey = event->text;
    headerChanged();
}

void WEditorSelectWindow::onMapAuthorKey(TextChangedEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    theWorld->mplayerHeader.mapAuthorKey = event->text;
    headerChanged();
}

void WEditorSelectWindow::onMapDescriptionKey(TextChangedEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    theWorld->mplayerHeader.mapDescriptionKey = event->text;
    headerChanged();
}

void WEditorSelectWindow::onTeamsOnly(CheckBoxChangeEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    // Flags are stored as 1 or 0, and refreshFromLevel reads any nonzero value as ticked.
    theWorld->mplayerHeader.teamsOnly = event->checked ? 1 : 0;
    headerChanged();
}

void WEditorSelectWindow::onAllowChooseSquad(CheckBoxChangeEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    theWorld->mplayerHeader.allowChooseSquad = event->checked ? 1 : 0;
    headerChanged();
}

void WEditorSelectWindow::onPointsLimit(CheckBoxChangeEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    theWorld->mplayerHeader.pointsLimitOn = event->checked ? 1 : 0;
    headerChanged();
}
