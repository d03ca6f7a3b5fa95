#pragma once
// The property row editor of an inventory: a list of entity templates with a
// count and a non-lootable count each, "add" and "del" buttons and a box for
// each count of the selected entry. "add" picks a template in the folder
// browser (or, with "Dir", every template of its folder) and takes the
// counts from an entity made from the template, removed again at once. Every
// change posts a WindowEvent naming the window; the receiver reads entries().

#include <cstdint>
#include <vector>

#include "common/ToolBarValues.h"
#include "engine/gui/WWindow.h"

class ButtonPressEvent;
class Status;
class TextChangedEvent;
class WButton;
class WIntBox;
class WListBox;
class WindowEvent;

class WInventoryWindow : public WWindow {
public:
    static constexpr std::int32_t kHeight = 400;
    static constexpr std::int32_t kItemHeight = 18;

    /// (width - 20) x 400 at the position.
    WInventoryWindow(WWindow* parent, const Point& position, std::int32_t width,
                     const std::vector<InventoryListEntry>& entries, const EventCallback& onChange);
    /// Forgets the callback.
    ~WInventoryWindow() override;

    void draw(DrawContext& context) override;

    /// Replaces the entries with a copy and refills the list; posts nothing.
    void setEntries(const std::vector<InventoryListEntry>& entries);
    const std::vector<InventoryListEntry>& entries() const { return entries_; }

    /// The list shows the entries, the first selected; its counts go into the boxes.
    void refill();
    /// Appends {path, count, non-lootable count} when the template makes a
    /// collectable entity; answers true either way, so a folder run goes on.
    bool addTemplate(const String& path);
    /// Adds every template of the folder (not its sub-folders) in listing
    /// order until the status says cancelled; what was added stays.
    void addFolder(const String& folder, Status& status);

    void onAdd(ButtonPressEvent* event);
    void onDelete(ButtonPressEvent* event);
    void onRowSelected(WindowEvent* event);
    void onCountChanged(TextChangedEvent* event);
    void onNonLootableCountChanged(TextChangedEvent* event);

    WListBox* listBox() const { return list_; }
    WIntBox* countBox() const { return countBox_; }
    WIntBox* nonLootableCountBox() const { return nonLootableBox_; }
    WButton* addButton() const { return addButton_; }
    WButton* deleteButton() const { return deleteButton_; }

private:
    /// The selected entry, or null.
    InventoryListEntry* selectedEntry();
    void showSelectedCounts();
    void postChange();

    WIntBox* countBox_ = nullptr;
    WIntBox* nonLootableBox_ = nullptr;
    WListBox* list_ = nullptr;
    WButton* addButton_ = nullptr;
    WButton* deleteButton_ = nullptr;
    std::vector<InventoryListEntry> entries_;
    EventCallback onChange_;
};
