/*
 * Builds a scrolling column of labelled editors from a list of parameter rows and reports each
 * accepted edit as an event with the row's index and a copy of the row. setParameters closes the
 * previous build, then goes through the rows in order: headings open a group frame, and other rows
 * stack their label and editor in the current group. An editor's events come back through a
 * RowLink to onRowChanged, which stores the new value in the row, posts the change and may start
 * editing the next box. rows_ and labels_ share the caller's indices, while links_ has entries
 * only for rows with an editor. setParamValue goes the other way, pushing a value from outside
 * into an existing editor.
 */
#include "game/gui/widgets/WToolBar.h"

#include <algorithm>

#include "common/WSegmentColorPicker.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "game/gui/widgets/ParamEvents.h"
#include "game/gui/widgets/WFolderBrowser.h"
#include "game/gui/widgets/WInventoryWindow.h"
#include "game/gui/widgets/WParamWindows.h"

// ---- The change event ------------------------------------------------------------------------

ToolBarParamChangedEvent::ToolBarParamChangedEvent(WWindow* source, std::int32_t index, const ToolBarParam& row)
    : WindowEvent(source), index(index), param(row) {
    // The copy outlives the build; the source names the editor while it lives.
    param.editor = nullptr;
}

// The type is registered on the first call and kept in a local static, so later calls return the
// same number.
int ToolBarParamChangedEvent::eventType() {
    static const int type = registerEventType("toolbar param changed");
    return type;
}

// ---- One row's link to the toolbar -----------------------------------------------------------

/// The receiver of one row's editor for one build. Destroying it at the next
/// rebuild nulls every delivery still queued for it.
class WToolBar::RowLink : public EventHandler {
public:
    // Holds the row's index rather than its position in links_, because rows without an editor
    // have no link: for a Section followed by a CheckBox, the box's link is links_[0] but carries
    // index 1.
    RowLink(WToolBar& toolbar, std::size_t index) : toolbar_(toolbar), index_(index) {}
    void onEvent(Event* event) { toolbar_.onRowChanged(index_, event); }
    EventCallback callback() { return EventCallback(this, &RowLink::onEvent); }

private:
    WToolBar& toolbar_;
    std::size_t index_;
};

namespace {

// The first row's top inside an empty group; openGroup sets the content to this height and
// buildRow stacks downwards from it.
constexpr std::int32_t kToolBarContentStart = 3;
constexpr std::int32_t kToolBarLabelHeight = 14;

// Both kinds open a group frame. buildRow makes the Group kind fixed and the Section kind
// collapsible.
bool isHeading(std::int32_t kind) { return kind == ToolBarParam::Section || kind == ToolBarParam::Group; }

// SpriteBrowser has no case of its own and takes the default, so a new browser kind without a case
// here would browse sprites.
BrowserKind browserKindOf(std::int32_t kind) {
    switch (kind) {
        case ToolBarParam::EntityBrowser:
            return kBrowseEntity;
        case ToolBarParam::ImageBrowser:
            return kBrowseImage;
        case ToolBarParam::MissionBrowser:
            return kBrowseMission;
        case ToolBarParam::SoundBrowser:
            return kBrowseSound;
        default:
            return kBrowseSprite;
    }
}

/// The path a browser row edits.
const String* browserPathOf(const ToolBarParam& row) {
    // Null for a row that is not a browser. The callers dereference the result unchecked, each
    // inside the five browser cases, so a browser kind added to their switches must be added here
    // too.
    switch (row.type) {
        case ToolBarParam::SpriteBrowser:
            return &row.spritePath;
        case ToolBarParam::EntityBrowser:
            return &row.entityPath;
        case ToolBarParam::ImageBrowser:
            return &row.imagePath;
        case ToolBarParam::MissionBrowser:
            return &row.missionPath;
        case ToolBarParam::SoundBrowser:
            return &row.soundPath;
        default:
            return nullptr;
    }
}

String* browserPathOf(ToolBarParam& row) {
    // The cast only takes away the const added on this same line; the row itself came in as
    // non-const.
    return const_cast<String*>(browserPathOf(static_cast<const ToolBarParam&>(row)));
}

/// The segment picker's mode by the row's label.
std::int32_t segmentModeOf(const String& label) {
    // The label decides the mode by exact match, so renaming such a row changes how its picker
    // works. Other labels give 0.
    if (label == "Base") return 1;
    if (label == "Skin") return 2;
    if (label == "Hair") return 3;
    if (label == "Team") return 4;
    return 0;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------------------

WToolBar::WToolBar(WWindow* parent, const Rect& rect, const EventCallback& onChange, bool compact)
    : WToolScroll(parent, rect), onChange_(onChange), compact_(compact) {
    ToolBarParamChangedEvent::eventType();
    // Starts with no height, top and bottom both at 3; fitSpacer grows it to hold whatever is
    // placed inside.
    spacer_ = new WWindow(this, Rect(3, 3, width() - 3, 3));
    layout();
}

WToolBar::~WToolBar() {
    // The links go first, so a change still queued cannot reach rows_ once it is cleared.
    links_.clear();
    rows_.clear();
    labels_.clear();
    onChange_ = EventCallback();
}

// ---- Building --------------------------------------------------------------------------------

void WToolBar::closeRows() {
    // Dropped before the editors close, so nothing an editor sends while closing can come back
    // into onRowChanged.
    links_.clear();
    labels_.clear();
    // The spacer is not part of a build. It is taken out so the loop below does not close it, and
    // added again afterwards.
    removeChild(spacer_);
    std::vector<WWindow*> old;
    // The children are collected first because closing one may change the sibling chain this loop
    // walks.
    for (WWindow* child = firstChild(); child != nullptr; child = child->next()) old.push_back(child);
    for (WWindow* child : old) child->close(controls::kCancelResult);
    addChild(spacer_, false);
    // The frame it pointed at has just been closed; null makes the next plain row open a group of
    // its own.
    currentGroup_ = nullptr;
}

// Replaces the whole build. With collapseGroups, a group is collapsed once its rows are in, when
// the next heading arrives: for Section A, IntBox, Section B, IntBox, A is collapsed at the third
// row and B after the loop. The suspend flag covers the rebuild and is cleared just before the
// single layout at the end.
void WToolBar::setParameters(const std::vector<ToolBarParam>& params, bool collapseGroups) {
    layoutSuspended_ = true;
    closeRows();
    // Sized once before the loop, so the row references that buildRow and createEditor hold stay
    // valid while the rows are built.
    rows_.resize(params.size());
    labels_.assign(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
        rows_[i] = params[i];
        // Has to come before buildRow, which replaces currentGroup_ with the new heading's frame.
        if (collapseGroups && currentGroup_ != nullptr && !currentGroup_->isFixed() && isHeading(rows_[i].type)) {
            currentGroup_->collapse();
        }
        buildRow(i);
    }
    // No heading follows the last group, so the loop has not collapsed it.
    if (collapseGroups && currentGroup_ != nullptr) currentGroup_->collapse();
    layoutSuspended_ = false;
    layout();
}

WPopupFrame* WToolBar::openGroup(const Rect& rect, const String& title, bool fixed) {
    auto* group = new WPopupFrame(this, rect, title, fixed);
    // Below the title bar until a row widens the group: shown with its first row.
    group->contentFrame()->setHeight(kToolBarContentStart);
    group->contentFrame()->hide();
    currentGroup_ = group;
    return group;
}

// This group has no entry in rows_, so it reports no changes and the group state functions pass
// over it. The next setParameters closes it along with the other children, so it has to be opened
// again after a rebuild.
void WToolBar::openFixedGroup(const String& title) {
    openGroup(Rect(kUntitledIndent, 0, width() - 3, kHeadingHeight), title, true);
    layout();
}

// Appends one row to the build and relies on the earlier rows being done, since currentGroup_ and
// the height of its content say where the row goes.
void WToolBar::buildRow(std::size_t index) {
    ToolBarParam& row = rows_[index];
    // The row was copied from the caller and may carry an editor pointer from an earlier build.
    row.editor = nullptr;
    // A blank row shows nothing but keeps its place in rows_, so later indices still match the
    // caller's list.
    if (row.type == ToolBarParam::Blank) return;
    if (isHeading(row.type)) {
        // The frame itself is stored as the heading's editor, which is how the group state
        // functions find it again.
        row.editor = openGroup(Rect(0, 0, width(), kHeadingHeight), row.label, row.type == ToolBarParam::Group);
        return;
    }
    // A fixed group takes no rows. For Group, IntBox, IntBox, the first box opens an untitled
    // group and the second joins it, because that one is not fixed.
    if (currentGroup_ == nullptr || currentGroup_->isFixed()) {
        openGroup(Rect(kUntitledIndent, 0, width() - 3, kHeadingHeight), String(), false);
    }
    WWindow* content = currentGroup_->contentFrame();
    // openGroup left the content hidden; a collapsed group must stay hidden even when a row is
    // added.
    if (!currentGroup_->isCollapsed()) content->show();
    // The content's height so far is the next row's top. A first box 14 high at top 3 makes the
    // content 3 + 2 + 14 = 19, so the second row starts at 19.
    std::int32_t top = content->height();
    const std::int32_t editorWidth = content->width() - column() - 3;

    Style& style = controls::styleOf(*this);
    // Measured with its colon: right-aligned in a box a colon too narrow, a long label lost its first letter.
    const String labelText = row.label + ":";
    // Without a font the measure is 0 and the least label width applies.
    const std::int32_t measured = style.font_normal != nullptr ? style.font_normal->textSize(labelText).x : 0;
    const std::int32_t labelWidth = std::max(measured, kLeastLabelWidth);
    labels_[index] =
        new WText(content, Rect(4, top, 4 + labelWidth, top + kToolBarLabelHeight), labelText, Style::kRight);
    // A label wider than the value column gets a line of its own above its
    // value, as every label has in the compact strip: the value would cut it.
    if (compact_ || 4 + labelWidth > column()) top += 15;

    WWindow* editor = createEditor(index, content, top, editorWidth);
    row.editor = editor;
    // Uses the height the finished editor has, not the one asked for, because some editors size
    // themselves: a panel 40 high at top 3 gives 45.
    std::int32_t contentHeight = top + 2;
    if (editor != nullptr) contentHeight += editor->height();
    content->setHeight(contentHeight);
    // The frame has to grow with its content, with 2 pixels left below.
    currentGroup_->setHeight(content->rect().bottom + 2);
}

// Makes the editor for the row's type, loaded with the row's value, or returns null for a type
// without one. A new type needs a case here, in takeEditorValue to be reported, and in
// setParamValue to be updated from outside.
WWindow* WToolBar::createEditor(std::size_t index, WWindow* content, std::int32_t top, std::int32_t editorWidth) {
    ToolBarParam& row = rows_[index];
    const std::int32_t x = column();
    // Made before the editor, whose constructor needs the callback. The callback points at the
    // RowLink, and holding it by unique_ptr keeps its address fixed when links_ grows.
    links_.push_back(std::make_unique<RowLink>(*this, index));
    const EventCallback changed = links_.back()->callback();
    switch (row.type) {
        case ToolBarParam::CheckBox:
            return new WCheckBox(content, Rect(x, top, x + 30, top + 14), changed, String(), row.getBool());
        case ToolBarParam::FloatBox:
            return new WFloatBox(content, Rect(x, top, x + 80, top + 14), row.getFloat(), changed);
        case ToolBarParam::IntBox:
            return new WIntBox(content, Rect(x, top, x + 80, top + 14), row.getInt(), changed);
        case ToolBarParam::EditBox:
            return new WEditBox(content, Rect(x, top, x + editorWidth, top + 14), row.text, changed);
        case ToolBarParam::ColorPicker:
            return new WToolbarColorPicker(content, Point(x, top), row.colour, changed);
        case ToolBarParam::ItemList:
        case ToolBarParam::InventoryList:
            // Starts at the left edge and gets the toolbar's full width instead of the value
            // column.
            return new WInventoryWindow(content, Point(0, top), width(), row.inventoryList, changed);
        case ToolBarParam::SegmentColorPicker:
            return new WSegmentColorPicker(content, Point(x, top), row.tint, changed, segmentModeOf(row.label));
        case ToolBarParam::SpriteBrowser:
        case ToolBarParam::EntityBrowser:
        case ToolBarParam::ImageBrowser:
        case ToolBarParam::MissionBrowser:
        case ToolBarParam::SoundBrowser:
            return new WBrowserWindow(content, Rect(x, top, x + editorWidth, top + 14), *browserPathOf(row), changed,
                                      browserKindOf(row.type));
        case ToolBarParam::PullDownList: {
            auto* list = new WPullDownList(content, Rect(x, top, x + editorWidth, top + 16), changed);
            // A group fits its rows: the choices open over the screen, not in room kept below the row.
            list->opensOverTheScreen = true;
            // The entries must be in the list before the selection, which is looked up among them
            // by its text.
            list->setEntries(row.choices);
            // A choice the list lacks shows the first entry and reports it.
            list->setSelectedText(row.choice);
            return list;
        }
        case ToolBarParam::PlayerSelect:
            // The dialog rows are panels of a fixed 180 pixels, so they start at x 0 and ignore
            // editorWidth.
            return new WPlayerSelectWindow(content, Point(0, top), row.player, changed);
        case ToolBarParam::QualifiedNumberEditor:
            return new WQualifiedNumberWindow(content, Point(0, top), row.qualifiedNumber, changed);
        case ToolBarParam::UnitSelect:
            return new WUnitSelectWindow(content, Point(0, top), row.unitName, changed);
        case ToolBarParam::QuantityTypeEditor:
            return new WQuantityTypeWindow(content, Point(0, top), row.quantity, changed);
        case ToolBarParam::Location:
            return new WLocationWindow(content, Point(0, top), row.zoneName, changed);
        case ToolBarParam::SetModifier:
            return new WSetModifierWindow(content, Point(0, top), row.modifier, changed);
        case ToolBarParam::RandomEditor:
            return new WRandomWindow(content, Point(0, top), row.random, changed);
        default:
            // A label row, or a kind this toolbar does not know: no editor.
            links_.pop_back();
            return nullptr;
    }
}

// Null for an index out of range, and also for headings and blank rows, which have no label
// window.
WWindow* WToolBar::labelOf(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= labels_.size()) return nullptr;
    return labels_[static_cast<std::size_t>(index)];
}

// ---- Changes ---------------------------------------------------------------------------------

void WToolBar::onRowChanged(std::size_t index, Event* event) {
    // Entry point for editor events. The value is stored in the row before the event is built, so
    // the posted copy already holds it.
    if (index >= rows_.size()) return;
    ToolBarParam& row = rows_[index];
    auto* windowEvent = dynamic_cast<WindowEvent*>(event);
    // Accepts only events that name the row's own editor as their window. An event from a control
    // inside a composite editor is dropped; the editor must post one in its own name.
    if (row.editor == nullptr || windowEvent == nullptr || windowEvent->window != row.editor) return;
    // An event that does not carry this kind of row's value ends here, so nothing is posted for
    // it.
    if (!takeEditorValue(row, event)) return;
    ToolBarParamChangedEvent changed(row.editor, static_cast<std::int32_t>(index), row);
    onChange_.post(&changed);
    moveEditingOn(index, event);
}

// Copies the edited value into the field that matches the row's type. False means the event was
// not a value change for that type and the row is unchanged.
bool WToolBar::takeEditorValue(ToolBarParam& row, Event* event) {
    WWindow* editor = row.editor;
    switch (row.type) {
        case ToolBarParam::CheckBox: {
            auto* change = dynamic_cast<CheckBoxChangeEvent*>(event);
            if (change == nullptr) return false;
            row.setBool(change->checked);
            return true;
        }
        case ToolBarParam::FloatBox:
            if (dynamic_cast<TextChangedEvent*>(event) == nullptr) return false;
            // Read from the box as a number, so the event's text needs no parsing here.
            row.setFloat(static_cast<WFloatBox*>(editor)->getValue());
            return true;
        case ToolBarParam::IntBox:
            if (dynamic_cast<TextChangedEvent*>(event) == nullptr) return false;
            row.setInt(static_cast<WIntBox*>(editor)->getValue());
            return true;
        case ToolBarParam::EditBox:
            if (dynamic_cast<TextChangedEvent*>(event) == nullptr) return false;
            row.text = static_cast<WEditBox*>(editor)->getText();
            return true;
        case ToolBarParam::ColorPicker:
            // The event's class is not checked for the pickers, inventory lists and pull-downs:
            // whatever they send through the callback counts as a change, and the value is read
            // from the editor.
            row.colour = static_cast<WToolbarColorPicker*>(editor)->getColor();
            return true;
        case ToolBarParam::ItemList:
        case ToolBarParam::InventoryList:
            assignInventoryList(row.inventoryList, static_cast<WInventoryWindow*>(editor)->entries());
            return true;
        case ToolBarParam::SegmentColorPicker:
            row.tint = static_cast<WSegmentColorPicker*>(editor)->getColor();
            return true;
        case ToolBarParam::SpriteBrowser:
        case ToolBarParam::EntityBrowser:
        case ToolBarParam::ImageBrowser:
        case ToolBarParam::MissionBrowser:
        case ToolBarParam::SoundBrowser: {
            // The path comes from the event's text rather than from the browser window.
            auto* change = dynamic_cast<TextChangedEvent*>(event);
            if (change == nullptr) return false;
            *browserPathOf(row) = change->text;
            return true;
        }
        case ToolBarParam::UnitSelect:
        case ToolBarParam::Location: {
            // Both editors post this event class, so the row's type picks the field. A unit tag
            // arrives the same way whether it was typed or picked.
            auto* change = dynamic_cast<TextChangedEvent*>(event);
            if (change == nullptr) return false;
            (row.type == ToolBarParam::UnitSelect ? row.unitName : row.zoneName) = change->text;
            return true;
        }
        case ToolBarParam::PullDownList:
            row.choice = static_cast<WPullDownList*>(editor)->getSelectedText();
            return true;
        case ToolBarParam::PlayerSelect: {
            // Each dialog row has its own event class with a typed value, so the editor does not
            // have to be cast.
            auto* change = dynamic_cast<PlayerChangedEvent*>(event);
            if (change == nullptr) return false;
            row.player = change->value;
            return true;
        }
        case ToolBarParam::QualifiedNumberEditor: {
            auto* change = dynamic_cast<NumberChangedEvent*>(event);
            if (change == nullptr) return false;
            row.qualifiedNumber = change->value;
            return true;
        }
        case ToolBarParam::QuantityTypeEditor: {
            auto* change = dynamic_cast<TypeChangedEvent*>(event);
            if (change == nullptr) return false;
            row.quantity = change->value;
            return true;
        }
        case ToolBarParam::SetModifier: {
            auto* change = dynamic_cast<ModifierChangedEvent*>(event);
            if (change == nullptr) return false;
            row.modifier = change->value;
            return true;
        }
        case ToolBarParam::RandomEditor: {
            auto* change = dynamic_cast<RandomChangedEvent*>(event);
            if (change == nullptr) return false;
            row.random = change->value;
            return true;
        }
        default:
            // Headings, blanks and label rows have no value to take.
            return false;
    }
}

// Carries editing from one text or number box to the next when the edit ended with commitKey 2.
// Only the row directly below is tried: if it is a heading, a check box or another kind of editor,
// the cast gives null and editing stops.
void WToolBar::moveEditingOn(std::size_t index, Event* event) {
    const ToolBarParam& row = rows_[index];
    if (row.type != ToolBarParam::FloatBox && row.type != ToolBarParam::IntBox && row.type != ToolBarParam::EditBox) {
        return;
    }
    auto* change = dynamic_cast<TextChangedEvent*>(event);
    if (change == nullptr || change->commitKey != 2 || index + 1 >= rows_.size()) return;
    if (auto* next = dynamic_cast<WEditBox*>(rows_[index + 1].editor)) next->startEditing();
}

// Updates one editor in place, without a rebuild. The new value must have the type the row was
// built with; a mismatch, a bad index or a row without an editor is ignored. Only the editor is
// given the value: the copy in rows_ changes when the editor reports an edit.
void WToolBar::setParamValue(std::int32_t index, const ToolBarParam& value) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return;
    ToolBarParam& row = rows_[static_cast<std::size_t>(index)];
    if (value.type != row.type || row.editor == nullptr) return;
    WWindow* editor = row.editor;
    switch (row.type) {
        case ToolBarParam::CheckBox:
            static_cast<WCheckBox*>(editor)->setChecked(value.getBool(), false);
            break;
        case ToolBarParam::FloatBox:
            static_cast<WFloatBox*>(editor)->setValue(value.getFloat());
            break;
        case ToolBarParam::IntBox:
            static_cast<WIntBox*>(editor)->setValue(value.getInt());
            break;
        case ToolBarParam::EditBox:
            // setText is virtual, so text boxes, browsers, unit rows and location rows take their
            // string without a cast.
            editor->setText(value.text);
            break;
        case ToolBarParam::SpriteBrowser:
        case ToolBarParam::EntityBrowser:
        case ToolBarParam::ImageBrowser:
        case ToolBarParam::MissionBrowser:
        case ToolBarParam::SoundBrowser:
            editor->setText(*browserPathOf(value));
            break;
        case ToolBarParam::UnitSelect:
            editor->setText(value.unitName);
            break;
        case ToolBarParam::Location:
            editor->setText(value.zoneName);
            break;
        case ToolBarParam::ColorPicker:
            static_cast<WToolbarColorPicker*>(editor)->setColor(value.colour);
            break;
        case ToolBarParam::InventoryList:
            // Only InventoryList is updated here; ItemList uses the same window class but falls to
            // the default.
            static_cast<WInventoryWindow*>(editor)->setEntries(value.inventoryList);
            break;
        case ToolBarParam::SegmentColorPicker:
            static_cast<WSegmentColorPicker*>(editor)->setColor(value.tint);
            break;
        case ToolBarParam::PullDownList:
            static_cast<WPullDownList*>(editor)->setSelectedText(value.choice);
            break;
        case ToolBarParam::PlayerSelect:
            static_cast<WPlayerSelectWindow*>(editor)->setValue(value.player);
            break;
        case ToolBarParam::QualifiedNumberEditor:
            static_cast<WQualifiedNumberWindow*>(editor)->setValue(value.qualifiedNumber);
            break;
        case ToolBarParam::QuantityTypeEditor:
            static_cast<WQuantityTypeWindow*>(editor)->setValue(value.quantity);
            break;
        case ToolBarParam::SetModifier:
            static_cast<WSetModifierWindow*>(editor)->setValue(value.modifier);
            break;
        case ToolBarParam::RandomEditor:
            static_cast<WRandomWindow*>(editor)->setValue(value.random);
            break;
        default:
            // Headings, label rows and the fixed item list take no value.
            break;
    }
}

// ---- Headings --------------------------------------------------------------------------------

void WToolBar::getExpandedGroups(std::vector<String>& labels) const {
    // Records open sections by label, so the result can be applied after a rebuild that adds,
    // drops or reorders sections. Fixed groups and untitled ones are left out.
    labels.clear();
    for (const ToolBarParam& row : rows_) {
        auto* group = dynamic_cast<WPopupFrame*>(row.editor);
        if (row.type == ToolBarParam::Section && group != nullptr && !group->isCollapsed()) {
            labels.push_back(row.label);
        }
    }
}

void WToolBar::expandGroups(const std::vector<String>& labels) {
    // Opens the sections named and leaves the others as they are; it does not collapse any.
    // Sections that share a label all open.
    for (const ToolBarParam& row : rows_) {
        auto* group = dynamic_cast<WPopupFrame*>(row.editor);
        if (row.type != ToolBarParam::Section || group == nullptr) continue;
        if (std::find(labels.begin(), labels.end(), row.label) != labels.end()) group->expand();
    }
    // Expanding changes the frames' heights, so the column is arranged once after the loop.
    layout();
}

void WToolBar::getGroupStates(std::vector<bool>& states) const {
    // Records sections by position instead of label: an open section, an IntBox and a collapsed
    // section give {true, false}. This also works when labels repeat, but needs the same section
    // order when restored.
    states.clear();
    for (const ToolBarParam& row : rows_) {
        auto* group = dynamic_cast<WPopupFrame*>(row.editor);
        if (row.type == ToolBarParam::Section && group != nullptr) states.push_back(!group->isCollapsed());
    }
}

void WToolBar::setGroupStates(const std::vector<bool>& states) {
    // Counts sections, not rows, so it advances only when a section takes a state. Sections beyond
    // the list keep their state, and surplus states are unused.
    std::size_t next = 0;
    for (const ToolBarParam& row : rows_) {
        if (next >= states.size()) break;
        auto* group = dynamic_cast<WPopupFrame*>(row.editor);
        if (row.type != ToolBarParam::Section || group == nullptr) continue;
        if (states[next++]) {
            group->expand();
        } else {
            group->collapse();
        }
    }
    layout();
}

// ---- Helpers no editor uses ------------------------------------------------------------------

void WToolBar::sortRuns(std::vector<ToolBarParam>& rows) {
    // Sorts rows by label within each run between headings, so no row moves to another group and
    // the headings stay put. The sort is stable: rows with equal labels keep their order.
    const auto byLabel = [](const ToolBarParam& a, const ToolBarParam& b) { return a.label < b.label; };
    auto runStart = rows.begin();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (!isHeading(it->type)) continue;
        // The run ends just before the heading. Runs shorter than kSortedRunLength keep the order
        // they came in.
        if (static_cast<std::size_t>(it - runStart) >= kSortedRunLength) std::stable_sort(runStart, it, byLabel);
        runStart = it + 1;
    }
    // No heading closes the last run, so it is sorted here, without the length test. If the list
    // ends with a heading, the run is empty and nothing happens.
    std::stable_sort(runStart, rows.end(), byLabel);
}

// Sets the spacer's height to the lowest bottom edge among its children, or 0 when it has none,
// and then lays out the column again. Call it after adding, removing or resizing something inside
// the spacer.
void WToolBar::fitSpacer() {
    std::int32_t bottom = 0;
    for (WWindow* child = spacer_->firstChild(); child != nullptr; child = child->next()) {
        bottom = std::max(bottom, child->rect().bottom);
    }
    spacer_->setHeight(bottom);
    layout();
}
