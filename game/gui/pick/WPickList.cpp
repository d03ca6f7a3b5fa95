/*
 * Builds a chooser window and carries one key from its list to whoever opened it. setChoices turns
 * keys into rows, and selecting a row describes it in the panel beside the list. Done or Return
 * hands the selected key to onChoose and then closes the window, while cancelling closes it
 * without that call. WPickPerk fills the list from the perk table and writes the confirmed key
 * into the caller's string.
 */
#include "game/gui/pick/WPickList.h"

#include <algorithm>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELListBox.h"
#include "common/WQELText.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WindowEvent.h"
#include "game/core/attribs/Attributes.h"
#include "game/gui/pick/WKavDesc.h"

// ---- WPickList ---------------------------------------------------------------------

WPickList::WPickList(WWindow* parent, const String& title) : WWindow(parent) {
    // The order matters: the background's picture gives the window its size, and the centring
    // below needs that size.
    auto* background = new WPicture(this, Point(0, 0), String(kBackground));
    background->setAttribute(kMouseTransparent, true);
    setSize(Point(background->width(), background->height()));
    if (parent != nullptr) moveTo(Point((parent->width() - width()) / 2, (parent->height() - height()) / 2));

    new WQELLargeText(this, Rect(40, 16, 240, 38), title, 0);
    new WQELButton(this, Point(30, 190), EventCallback(this, &WPickList::onDone),
                   Language::interfaceTexts.Find(String("genericGui_done")), WQELButton::kSmall);
    new WQELButton(this, Point(160, 190), EventCallback(this, &WWindow::closeCancel),
                   Language::interfaceTexts.Find(String("genericGui_cancel")), WQELButton::kSmall);
    description = new WKavDesc(this, Point(310, 20));
    choices = new WQELListBox(this, Rect(36, 47, 276, 181));
}

WPickList::~WPickList() = default;

void WPickList::onChoose(const String&) {}

void WPickList::setChoices(const std::vector<String>& keys, bool sorted) {
    std::vector<String> ordered = keys;
    // Sorting goes by key, not by the name shown, so the visible names need not be in alphabetical
    // order.
    if (sorted) std::sort(ordered.begin(), ordered.end());
    std::vector<WListItem*> rows;
    rows.reserve(ordered.size());
    for (const String& key : ordered) {
        auto* row = new WStdItem(Point(0, kRowHeight), nullptr, Language::gameTexts.Find(String("name_") + key),
                                 EventCallback(this, &WPickList::onRowSelected), EventCallback(), true, 0, false);
        row->name = key;
        rows.push_back(row);
    }
    choices->setItems(rows);
    if (rows.empty()) {
        // The old rows' key no longer stands in the list.
        description->setContents(String(), String(), String(), String());
        return;
    }
    choices->selectIndex(0, true);
    // The first row is described directly, without waiting for onRowSelected, whose event arrives
    // later.
    description->showKey(rows.front()->name);
}

String WPickList::selectedKey() const {
    const WListItem* row = choices->getSelected();
    return row != nullptr ? row->name : String();
}

void WPickList::onRowSelected(WindowEvent* event) {
    // The event is delivered later: the row may have been replaced meanwhile.
    const std::int32_t index = choices->indexOf(dynamic_cast<const WListItem*>(event->window));
    if (index < 0) return;
    description->showKey(choices->itemAt(index)->name);
}

void WPickList::onDone(Event*) {
    // With nothing selected, as in an empty list, Done does nothing and the window stays open.
    if (choices->getSelected() == nullptr) return;
    // The key is handed over before closing, so the choice is already stored when the kOkResult
    // close begins.
    onChoose(selectedKey());
    tryClose(kOkResult);
}

bool WPickList::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) {
    if (key == kReturnKey) {
        onDone(nullptr);
    } else if (key == kEscapeKey) {
        tryClose(kCancelResult);
    }
    return true;
}

// ---- WPickPerk ---------------------------------------------------------------------

WPickPerk::WPickPerk(WWindow* parent, String& target, const Attributes& character, std::int32_t level, bool showAll)
    : WPickList(parent, Language::interfaceTexts.Find(String("char_pickPerk"))), target_(&target) {
    // The keys are gathered by a static method, so the list depends only on the arguments. Sorting
    // replaces the perk table's order.
    setChoices(perkKeys(character, level, showAll), true);
}

WPickPerk::~WPickPerk() = default;

std::vector<String> WPickPerk::perkKeys(const Attributes& character, std::int32_t level, bool showAll) {
    std::vector<String> keys;
    for (int i = 0; i < Perks::kCount; ++i) {
        const PerkRecord& record = Perks::perkTable[i];
        // Unnamed records are left out even with showAll, which lifts only the requirements check.
        if (record.key[0] == '\0') continue;
        if (showAll || Perks::meetsRequirements(character, i, level)) keys.emplace_back(record.key);
    }
    return keys;
}

// Reached only through onDone, so cancelling leaves the caller's string as it was.
void WPickPerk::onChoose(const String& key) { *target_ = key; }
