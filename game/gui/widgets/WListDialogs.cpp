/*
 * Lets the user pick a value from lists of names: unit tags, zones, or a quantity word with an
 * optional second name. The item callbacks write each selection into value_ while the dialog is
 * open, and Cancel does not roll it back, so a caller has to look at the result of execute before
 * taking the value. The names come from the character rules' tables or from theWorld and are
 * gathered once, during construction. In the quantity dialog the pull-downs and the tag field
 * share one spot, and the selected word decides which of them is shown.
 */
#include <algorithm>

#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/gui/widgets/WParamDialogs.h"
#include "game/gui/widgets/WParamWindows.h"
#include "game/world/World.h"

namespace {

constexpr std::int32_t kListItemHeight = 20;

/// The words whose name comes from a chooser, in the order of their choosers.
const char* const kChooserWords[WQuantityTypeDialog::kChooserCount] = {"Attribute",   "Trait", "OptionalTrait", "Stat",
                                                                       "DerivedStat", "Skill", "Perk"};

// These two words take their second name from the tag field and not from a chooser, so they must
// stay out of kChooserWords, which is looked up first.
bool isTagWord(const String& word) { return word == "ItemsTagged" || word == "ItemsTaggedEquipped"; }

// The length is deduced from the array type, so a table passed as a plain pointer does not
// compile.
template <std::size_t N>
std::vector<String> namesOf(const char* const (&table)[N]) {
    return std::vector<String>(std::begin(table), std::end(table));
}

/// The entries of the chooser of a word, from the character rules' name lists.
std::vector<String> chooserEntries(int chooser) {
    // The case numbers are positions in kChooserWords, so both have to change together: 3 is
    // "Stat" there and lists Stats::names here. Position 6, "Perk", is served by the default
    // branch.
    switch (chooser) {
        case 0: {
            std::vector<String> names;
            ActorStatus::listNames(names);
            return names;
        }
        case 1:
            return namesOf(Traits::names);
        case 2:
            return namesOf(OTraits::names);
        case 3:
            return namesOf(Stats::names);
        case 4:
            return namesOf(Derived::names);
        case 5:
            return namesOf(Skills::names);
        default: {
            std::vector<String> names;
            for (const PerkRecord& perk : Perks::perkTable) names.emplace_back(perk.key);
            return names;
        }
    }
}

/// A list item 20 high with the text and no image.
WStdItem* nameItem(const String& text, const EventCallback& onSelect, const EventCallback& onActivate) {
    return new WStdItem(Point(0, kListItemHeight), nullptr, text, onSelect, onActivate, true, 0, false);
}

std::vector<String> unitTagNames() {
    std::vector<String> names;
    // Without a World the list stays empty, and the name list dialog then keeps the stored tag as
    // it is.
    if (theWorld != nullptr) theWorld->collectTagNames(names);
    return names;
}

std::vector<String> locationNames() {
    // "Anywhere" is there even without a World, so this list is never empty and its first entry is
    // the fallback for a zone name that is not found.
    std::vector<String> names{String("Anywhere")};
    if (theWorld != nullptr) {
        for (const Zone& zone : theWorld->zones) names.push_back(zone.name);
    }
    return names;
}

}  // namespace

// ---- Name lists ------------------------------------------------------------------------------

WNameListDialog::WNameListDialog(WWindow* parent, const String& title, const String& value,
                                 const std::vector<String>& names)
    : WDialog(parent, Rect(100, 100, 400, 300), title), value_(value) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    new WButton(this, Rect(w - 110, 30, w - 10, 50), EventCallback(this, &WWindow::closeOk), String("Ok"));
    new WButton(this, Rect(w - 110, 60, w - 10, 80), EventCallback(this, &WWindow::closeCancel), String("Cancel"));
    list_ = new WListBox(this, Rect(10, 30, w - 120, h - 10));
    std::vector<WListItem*> items;
    WListItem* current = nullptr;
    for (const String& name : names) {
        WStdItem* item = nameItem(name, EventCallback(this, &WNameListDialog::onItemSelected),
                                  EventCallback(this, &WNameListDialog::onItemActivated));
        if (name == value_) current = item;  // the last equal one
        items.push_back(item);
    }
    // With no names there is nothing to select, and value_ keeps the name passed in.
    if (items.empty()) return;
    list_->setItems(items);
    list_->select(current != nullptr ? current : items.front(), true);
    // Called directly so that value_ agrees with the selected row from the start. With the names A
    // and B and a stored C, A is selected and value_ becomes A.
    onItemSelected(nullptr);
}

WNameListDialog::~WNameListDialog() = default;

void WNameListDialog::draw(DrawContext& context) { WDialog::draw(context); }

void WNameListDialog::onItemSelected(WindowEvent*) {
    // Reads the list's selection and not the event, which is why the constructor can pass null.
    // With nothing selected the cast gives null and value_ stays unchanged.
    if (auto* item = dynamic_cast<WStdItem*>(list_->getSelected())) value_ = item->itemText();
}

void WNameListDialog::onItemActivated(WindowEvent* event) {
    auto* item = event != nullptr ? dynamic_cast<WStdItem*>(event->window) : nullptr;
    // The item comes from the event, so it is checked to be a row of this list before its text is
    // taken.
    if (item == nullptr || list_->indexOf(item) < 0) return;
    value_ = item->itemText();
    // value_ is set before closing because the caller reads it once execute has returned.
    tryClose(4);
}

WUnitSelectDialog::WUnitSelectDialog(WWindow* parent, const String& value)
    : WNameListDialog(parent, String("Units"), value, unitTagNames()) {}

WUnitSelectDialog::~WUnitSelectDialog() = default;

WLocationDialog::WLocationDialog(WWindow* parent, const String& value)
    : WNameListDialog(parent, String("Choose Location"), value, locationNames()) {}

WLocationDialog::~WLocationDialog() = default;

// ---- Quantity type ---------------------------------------------------------------------------

const std::vector<String>& WQuantityTypeDialog::quantityWords() {
    // Built on the first call and shared by later ones, so the returned reference stays valid. The
    // texts are compared exactly with the stored quantity, with kChooserWords and in isTagWord; a
    // spelling changed only here would no longer match those.
    static const std::vector<String> words = {"Kills",
                                              "Deaths",
                                              "Alive",
                                              "Selected",
                                              "Attribute",
                                              "Trait",
                                              "OptionalTrait",
                                              "Stat",
                                              "DerivedStat",
                                              "Skill",
                                              "Perk",
                                              "ItemsTagged",
                                              "ItemsTaggedEquipped",
                                              "Standing",
                                              "Crouching",
                                              "Prone",
                                              "Sneaking",
                                              "Running",
                                              "Moving",
                                              "Unconcious",
                                              "IsAlert",
                                              "Reputation"};
    return words;
}

WQuantityTypeDialog::WQuantityTypeDialog(WWindow* parent, const QuantityType& value)
    : WDialog(parent, Rect(100, 100, 500, 600), String("Quantity Type")), value_(value) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    new WButton(this, Rect(w - 210, 30, w - 10, 50), EventCallback(this, &WWindow::closeOk), String("Ok"));
    new WButton(this, Rect(w - 210, 60, w - 10, 80), EventCallback(this, &WWindow::closeCancel), String("Cancel"));

    quantityList_ = new WListBox(this, Rect(10, 30, w - 220, h - 10));
    std::vector<WListItem*> items;
    WListItem* current = nullptr;
    for (const String& word : quantityWords()) {
        WStdItem* item = nameItem(word, EventCallback(this, &WQuantityTypeDialog::onQuantitySelected),
                                  EventCallback(this, &WQuantityTypeDialog::onQuantityActivated));
        if (current == nullptr && word == value_.quantity) current = item;
        items.push_back(item);
    }
    quantityList_->setItems(items);

    for (int i = 0; i < kChooserCount; ++i) {
        // The choosers all get the same rectangle, so no more than one may be visible at a time;
        // hideEditors sees to that before another is shown.
        choosers_[i] = new WPullDownList(this, Rect(w - 210, 100, w - 10, 120),
                                         EventCallback(this, &WQuantityTypeDialog::onChooserChanged));
        // The entries go in first, because the stored name can only be selected once it is in the
        // chooser.
        choosers_[i]->setEntries(chooserEntries(i));
        // A name the list lacks falls back to the first entry and reports a
        // change, which the dialog ignores while the chooser is hidden.
        choosers_[i]->setSelectedText(value_.second);
    }
    // The second name is passed on only for a tag word, so a stored skill or perk name does not
    // turn up in the field as a tag.
    tagField_ = new WUnitSelectWindow(this, Point(w - 210, 100), isTagWord(value_.quantity) ? value_.second : String(),
                                      EventCallback(this, &WQuantityTypeDialog::onTagChanged));

    // A stored word that is not in the list opens the dialog on the first one, "Kills".
    quantityList_->select(current != nullptr ? current : items.front(), true);
    // Needs every editor to exist, since it hides them all before showing one. It also takes the
    // second name from the shown editor, so a name that its chooser lacks is replaced here.
    onQuantitySelected(nullptr);
}

WQuantityTypeDialog::~WQuantityTypeDialog() = default;

void WQuantityTypeDialog::draw(DrawContext& context) { WDialog::draw(context); }

WPullDownList* WQuantityTypeDialog::chooserFor(const String& word) const {
    for (int i = 0; i < kChooserCount; ++i) {
        // A word's position in kChooserWords is also its slot in choosers_. Tag words and words
        // without a second name, such as "Running", give null.
        if (word == kChooserWords[i]) return choosers_[i];
    }
    return nullptr;
}

void WQuantityTypeDialog::hideEditors() {
    for (WPullDownList* chooser : choosers_) chooser->hide();
    tagField_->hide();
}

// Hiding an editor does not clear it, so going from "Skill" to "Perk" and back brings back the
// skill picked before. A word with neither a chooser nor the tag field, such as "Kills", leaves
// value_.second as it was.
void WQuantityTypeDialog::onQuantitySelected(WindowEvent*) {
    hideEditors();
    if (auto* item = dynamic_cast<WStdItem*>(quantityList_->getSelected())) value_.quantity = item->itemText();
    if (WPullDownList* chooser = chooserFor(value_.quantity)) {
        chooser->show();
        value_.second = chooser->getSelectedText();
    } else if (isTagWord(value_.quantity)) {
        tagField_->show();
        value_.second = tagField_->value();
    }
}

void WQuantityTypeDialog::onQuantityActivated(WindowEvent* event) {
    auto* item = event != nullptr ? dynamic_cast<WStdItem*>(event->window) : nullptr;
    if (item == nullptr || quantityList_->indexOf(item) < 0) return;
    // An item that is not selected yet goes through the selection handler, so that the word and
    // its second name belong together when the dialog closes. For the selected item they already
    // do.
    if (quantityList_->getSelected() != item) {
        quantityList_->select(item, false);
        onQuantitySelected(nullptr);
    }
    tryClose(4);
}

void WQuantityTypeDialog::onChooserChanged(WindowEvent* event) {
    auto* chooser = event != nullptr ? dynamic_cast<WPullDownList*>(event->window) : nullptr;
    // The sender has to be visible and has to be the current word's chooser; otherwise a change
    // from another pull-down would overwrite a second name that belongs to a different word.
    if (chooser == nullptr || !chooser->isVisible() || chooser != chooserFor(value_.quantity)) return;
    value_.second = chooser->getSelectedText();
}

void WQuantityTypeDialog::onTagChanged(TextChangedEvent*) {
    // While the field is hidden the second name may belong to a chooser, so its changes are
    // ignored.
    if (tagField_->isVisible()) value_.second = tagField_->value();
}
