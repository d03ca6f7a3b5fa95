/*
 * Browses the entity templates and keeps the choices for placing them in the shared editor state:
 * template path, player, tag and preview entity. Moving between folders changes currentFolder_ and
 * then refills the list. Picking a file stores its path first and then rebuilds the preview, which
 * reads that path.
 */
#include "editor/WEditorEntityWindow.h"

#include <algorithm>
#include <vector>

#include "editor/EditorState.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/world/World.h"

namespace {

constexpr const char* kPaletteSource = "editor/weditor-entity";
constexpr std::int32_t kPaletteRowHeight = 18;

}  // namespace

String editorPlayerName(std::int32_t index) {
    if (theWorld == nullptr || index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size())
        return String();
    return theWorld->players[static_cast<std::size_t>(index)].name;
}

void removePlacementPrototype() {
    if (Entity* prototype = liveEntity(editorstate::placementPrototype)) prototype->remove();
    // The handle is reset even when its entity is already gone, so no stale handle is left behind.
    editorstate::placementPrototype = EntityHandle();
}

void rebuildPlacementPrototype() {
    // Removal comes before the path test, so calling this with an empty path just takes the
    // preview away.
    removePlacementPrototype();
    if (editorstate::placementTemplatePath.empty()) return;
    // The free slots are kept before a preview is created. The flag stops later rebuilds from
    // overwriting that list with one that earlier previews may have changed.
    if (theWorld != nullptr && !editorstate::levelFreeSlotsKept) {
        editorstate::levelFreeSlots = theWorld->freeSlots();
        editorstate::levelFreeSlotsKept = true;
    }
    editorstate::placementPrototype = createEntityFromFile(editorstate::placementTemplatePath, 0);
    // Resolved through liveEntity, so a creation that yields no live entity is passed over.
    if (Entity* prototype = liveEntity(editorstate::placementPrototype)) prototype->updateMapCells();
}

WEditorEntityWindow::WEditorEntityWindow(WWindow* parent, const Rect& rect)
    : WWindow(parent, rect), currentFolder_(kRootFolder) {
    // Only the template choice is reset; the player and tag boxes below start from the values
    // already in the editor state.
    editorstate::placementTemplatePath = String();
    folderIcon_ = imageFormatManager().getImage(String("gui/misc/folder"), true);
    fileIcon_ = imageFormatManager().getImage(String("gui/misc/file"), true);
    const std::int32_t w = width();
    const std::int32_t h = height();
    new WText(this, Rect(10, 5, 60, 25), String("Player:"), 0);
    playerBox_ = new WIntBox(this, Rect(60, 5, 90, 25), editorstate::placementPlayer,
                             EventCallback(this, &WEditorEntityWindow::onPlayerChanged));
    playerNameText_ = new WText(this, Rect(100, 5, w - 30, 25), editorPlayerName(editorstate::placementPlayer), 0);
    upButton_ =
        new WButton(this, Rect(w - 30, 5, w - 10, 25), EventCallback(this, &WEditorEntityWindow::onUp), String("Up"));
    new WText(this, Rect(10, 30, 60, 50), String("Tag:"), 0);
    tagBox_ = new WEditBox(this, Rect(60, 30, w - 5, 50), editorstate::placementName,
                           EventCallback(this, &WEditorEntityWindow::onTagChanged));
    entityList_ = new WListBox(this, Rect(5, 55, w - 5, h - 5));
    // Comes last because filling needs the icons, the current folder and the list box.
    fillList();
}

WEditorEntityWindow::~WEditorEntityWindow() = default;

void WEditorEntityWindow::layout() {
    const std::int32_t w = width();
    const std::int32_t h = height();
    upButton_->setRect(Rect(w - 42, 5, w - 23, 25));
    entityList_->setRect(Rect(5, 55, w - 5, h - 5));
}

void WEditorEntityWindow::draw(DrawContext& context) {
    const Rect& r = entityList_->rect();
    controls::styleOf(*this).drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
}

void WEditorEntityWindow::fillList() {
    FolderListing listing;
    // On failure the rows listed before stay in place.
    if (!fileManager().getFolderSorted(currentFolder_, listing)) {
        ErrorReporter::reportAt(ErrorReporter::warningReporter(), kPaletteSource, __LINE__, "%s",
                                "could not get folder information");
        return;
    }
    std::vector<WListItem*> rows;
    // Folders come first and respond to activation, while template rows respond to selection; the
    // callback a row does not use is left empty.
    for (const String& name : listing.folders) {
        rows.push_back(new WStdItem(Point(0, kPaletteRowHeight), folderIcon_.get(), name, EventCallback(),
                                    EventCallback(this, &WEditorEntityWindow::onFolderActivated), true, 0, false));
    }
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        // names and infos run in parallel under one index; folders among them already have their
        // rows from the loop above.
        if (listing.infos[i].isFolder()) continue;
        String base;
        String extension;
        FileManager::splitPath(listing.names[i], nullptr, &base, &extension);
        // The comparison ignores case, so "Tank.ENT" is listed as "Tank". The row text carries no
        // extension, and onFileSelected puts ".ent" back on.
        if (extension.compareNoCase(String("ent")) != 0) continue;
        rows.push_back(new WStdItem(Point(0, kPaletteRowHeight), fileIcon_.get(), base,
                                    EventCallback(this, &WEditorEntityWindow::onFileSelected), EventCallback(), true, 0,
                                    false));
    }
    entityList_->setItems(rows);
}

bool WEditorEntityWindow::rowText(WindowEvent* event, String& text) const {
    auto* item = event != nullptr ? dynamic_cast<WStdItem*>(event->window) : nullptr;
    // Accepts only an item that is in this list now, so an event from another window or a replaced
    // row leaves text untouched.
    if (item == nullptr || entityList_->indexOf(item) < 0) return false;
    text = item->itemText();
    return true;
}

void WEditorEntityWindow::onFolderActivated(WindowEvent* event) {
    String name;
    if (!rowText(event, name)) return;
    // The folder always keeps its closing slash, so "entities/" and "units" give
    // "entities/units/". The name is taken from the row before fillList replaces the rows.
    currentFolder_ = currentFolder_ + name + "/";
    fillList();
}

void WEditorEntityWindow::onUp(ButtonPressEvent* event) {
    (void)event;
    if (currentFolder_ == String(kRootFolder)) return;
    if (currentFolder_.length() >= 2) {
        // Starts before the closing slash to find the one that ends the parent. For
        // "entities/units/", 15 characters long, the search starts at 13 and finds 8, and the
        // first 9 characters are "entities/".
        const std::int32_t slash = currentFolder_.findLastOf(String("/"), currentFolder_.length() - 2);
        if (slash >= 0) currentFolder_ = currentFolder_.substr(0, static_cast<std::uint32_t>(slash) + 1);
    }
    fillList();
}

void WEditorEntityWindow::onFileSelected(WindowEvent* event) {
    String base;
    if (!rowText(event, base)) return;
    // Must be set before the rebuild, which builds the preview from this path.
    editorstate::placementTemplatePath = currentFolder_ + base + ".ent";
    rebuildPlacementPrototype();
}

void WEditorEntityWindow::showPlayerName() { playerNameText_->setText(editorPlayerName(editorstate::placementPlayer)); }

void WEditorEntityWindow::onPlayerChanged(TextChangedEvent* event) {
    (void)event;
    const auto count = static_cast<std::int32_t>(theWorld != nullptr ? theWorld->players.size() : 0);
    // With four players, 7 becomes 3. Without players the upper bound would be -1, below the lower
    // one, which std::clamp does not allow; the inner max keeps it at 0.
    editorstate::placementPlayer = std::clamp(playerBox_->getValue(), 0, std::max(count - 1, 0));
    // Writes the limited number back so the box agrees with the player in use.
    playerBox_->setValue(editorstate::placementPlayer);
    showPlayerName();
}

void WEditorEntityWindow::onTagChanged(TextChangedEvent* event) {
    (void)event;
    editorstate::placementName = tagBox_->text();
}
