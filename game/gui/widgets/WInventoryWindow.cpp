/*
 * Edits a private copy of an inventory list through a list box, two buttons and two number boxes.
 * A row's index in the list box is also its index in entries_, so a change in the number or order
 * of entries has to be followed by refill. Selecting a row copies its counts into the boxes, and
 * typing in a box writes back to the selected entry and posts onChange_. New entries come from the
 * folder browser by way of addTemplate, which makes an entity just to read its counts.
 */
#include "game/gui/widgets/WInventoryWindow.h"

#include "common/FileProcessor.h"
#include "common/ToolBarParam.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WStatus.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/widgets/WFolderBrowser.h"

WInventoryWindow::WInventoryWindow(WWindow* parent, const Point& position, std::int32_t width,
                                   const std::vector<InventoryListEntry>& entries, const EventCallback& onChange)
    : WWindow(parent), onChange_(onChange) {
    moveTo(position);
    // The size has to be set before width() and height() are read, because the children are laid
    // out from them. A width of 300 gives a window of 280 by 400, with the list from (5, 35) to
    // (275, 345).
    setSize(Point(width - 20, kHeight));
    const std::int32_t w = this->width();
    const std::int32_t h = height();
    addButton_ = new WButton(this, Rect(10, 10, 80, 30), EventCallback(this, &WInventoryWindow::onAdd), "add");
    deleteButton_ = new WButton(this, Rect(100, 10, 170, 30), EventCallback(this, &WInventoryWindow::onDelete), "del");
    list_ = new WListBox(this, Rect(5, 35, w - 5, h - 55));
    // The boxes stand right of the longer label, "Non Lootable Count:", in the normal font.
    constexpr std::int32_t kBoxLeft = 125;
    new WText(this, Rect(5, h - 50, kBoxLeft - 3, h - 30), "Count:", Style::kLeft);
    countBox_ = new WIntBox(this, Rect(kBoxLeft, h - 50, w - 5, h - 30), 0,
                            EventCallback(this, &WInventoryWindow::onCountChanged));
    new WText(this, Rect(5, h - 25, kBoxLeft - 3, h - 5), "Non Lootable Count:", Style::kLeft);
    nonLootableBox_ = new WIntBox(this, Rect(kBoxLeft, h - 25, w - 5, h - 5), 0,
                                  EventCallback(this, &WInventoryWindow::onNonLootableCountChanged));
    nonLootableBox_->helpText = "Warning: set this to 0 for human controlled actors";
    // Comes last because refill writes to the list and to both count boxes, which must exist by
    // then.
    setEntries(entries);
}

WInventoryWindow::~WInventoryWindow() { onChange_ = EventCallback(); }

void WInventoryWindow::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_panelFace, true);
    const Rect& r = list_->rect();
    // The frame lies 2 pixels outside the list, so the list's own painting does not cover it.
    style.drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
}

void WInventoryWindow::setEntries(const std::vector<InventoryListEntry>& entries) {
    assignInventoryList(entries_, entries);
    refill();
}

void WInventoryWindow::refill() {
    std::vector<WListItem*> items;
    items.reserve(entries_.size());
    for (const InventoryListEntry& entry : entries_) {
        // One row per entry, in the same order; selectedEntry and onDelete rely on this when they
        // use a row index on entries_.
        items.push_back(new WStdItem(Point(0, kItemHeight), nullptr, entry.path,
                                     EventCallback(this, &WInventoryWindow::onRowSelected), EventCallback(), true, 0,
                                     false));
    }
    list_->setItems(items);
    list_->selectIndex(0, true);
    showSelectedCounts();
}

// The pointer leads into entries_ and goes stale once that vector grows, shrinks or is assigned,
// so use it at once and do not keep it.
InventoryListEntry* WInventoryWindow::selectedEntry() {
    const std::int32_t index = list_->getSelectedIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
    return &entries_[static_cast<std::size_t>(index)];
}

void WInventoryWindow::showSelectedCounts() {
    const InventoryListEntry* entry = selectedEntry();
    // With no entries the boxes keep the numbers they last showed.
    if (entry == nullptr) return;
    countBox_->setValue(entry->count);
    nonLootableBox_->setValue(entry->secondCount);
}

void WInventoryWindow::postChange() { postWindowEvent(onChange_); }

void WInventoryWindow::onRowSelected(WindowEvent*) { showSelectedCounts(); }

void WInventoryWindow::onCountChanged(TextChangedEvent*) {
    InventoryListEntry* entry = selectedEntry();
    if (entry == nullptr) return;
    entry->count = countBox_->getValue();
    postChange();
}

void WInventoryWindow::onNonLootableCountChanged(TextChangedEvent*) {
    InventoryListEntry* entry = selectedEntry();
    if (entry == nullptr) return;
    entry->secondCount = nonLootableBox_->getValue();
    postChange();
}

void WInventoryWindow::onDelete(ButtonPressEvent*) {
    const std::int32_t index = list_->getSelectedIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
    // Later entries move down one place: deleting index 1 of three puts the old entry 2 at index
    // 1. The rows no longer match until refill below, which also moves the selection back to the
    // first row.
    entries_.erase(entries_.begin() + index);
    postChange();
    refill();
}

bool WInventoryWindow::addTemplate(const String& path) {
    const EntityHandle handle = createEntityFromFile(path, -1);
    Entity* entity = liveEntity(handle);
    // Without a live entity there are no counts to read, so the template is skipped and no change
    // is posted.
    if (entity == nullptr) return true;
    const bool collectable = entity->isCollectable();
    // The counts are copied out before the entity is removed, so nothing is read from it
    // afterwards. Removal also comes before the collectable test, so that a rejected template
    // leaves no entity behind.
    const InventoryListEntry entry{path, entity->getCount(), entity->getNLCount()};
    // The list keeps the template's path; the entity was only made to read its counts.
    entity->remove();
    if (!collectable) return true;
    // Paths are not compared with the entries already held, so adding a template twice gives two
    // rows. The list box is not rebuilt here; onAdd does that once, after the last template.
    entries_.push_back(entry);
    postChange();
    return true;
}

void WInventoryWindow::addFolder(const String& folder, Status& status) {
    FileProcessor files(folder, String("ent"), false);
    // Each template that gets in posts its own change, so a folder with ten collectable ones posts
    // ten events.
    files.process([this](String& path) { return addTemplate(path); }, status);
}

void WInventoryWindow::onAdd(ButtonPressEvent*) {
    WWindowManager* manager = windowManager();
    WWindow* root = manager != nullptr ? manager->root() : getRoot();
    auto* dialog = new WFolderBrowserDialog(root, String("choose entity"), String("entities/"), String("entities/"),
                                            String(".ent"));
    const std::int32_t result = dialog->execute();
    // The closed dialog is deleted at the next frame: read its path now.
    const String picked = dialog->result();
    // 4 is Ok on a single template. A result that matches neither branch, such as Cancel, adds
    // nothing, though the refill at the end still selects the first row.
    if (result == 4) {
        addTemplate(picked);
    } else if (result == WFolderBrowserDialog::kChooseFolderResult) {
        String folder;
        FileManager::splitPath(picked, &folder, nullptr, nullptr);
        // The status window has to stay open for the whole folder run, since addFolder watches it
        // for a cancel; it is closed here only after that call returns.
        auto* status = new WStatus(this);
        addFolder(folder, *status);
        status->close(controls::kCancelResult);
    }
    refill();
}
