/*
 * Edits the world's zones through a list and a column of controls. A changed control or a map
 * click goes through editSelected, which alters a copy of the selected zone and pushes an
 * operation holding the old and the new state. That operation's put writes the zone into
 * theWorld->zones, redraws the map view and calls refresh, which loads the controls again from the
 * world. The position in the list is the key that ties list entries, operations and zones
 * together. Adding and removing change the vector directly and then reset the undo manager.
 */
#include "editor/WEditorZoneWindow.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WHeightSlider.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/map/MapProjection.h"
#include "engine/style/Style.h"
#include "game/world/World.h"

namespace {

/// A corner in map units, as the info line shows it.
std::int32_t zoneMapUnits(float worldValue) { return MapProjection::truncate(worldValue * 4.0f); }

}  // namespace

// Serves both apply and revert, with the new or the old zone. A position outside the current list
// writes nothing, but the map view and the window are still brought up to date.
void OperationEditZone::put(const Zone& zone) {
    if (theWorld != nullptr && position_ >= 0 && static_cast<std::size_t>(position_) < theWorld->zones.size())
        theWorld->zones[static_cast<std::size_t>(position_)] = zone;
    if (WEditorMain* frame = editorstate::editorMain) {
        if (frame->mapView() != nullptr) frame->mapView()->invalidate();
    }
    if (window_ != nullptr) window_->refresh();
}

// The controls start with empty rectangles. They must all exist before layout and refresh run at
// the end, because both use the pointers without checking them.
WEditorZoneWindow::WEditorZoneWindow(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    addButton_ = new WButton(this, Rect(), EventCallback(this, &WEditorZoneWindow::onAdd), String("Add"));
    removeButton_ = new WButton(this, Rect(), EventCallback(this, &WEditorZoneWindow::onRemove), String("Remove"));
    zoneList_ = new WListBox(this, Rect());
    zoneInfoText_ = new WText(this, Rect(), String(), 0);
    cornerGroup_ = new WGroupBox(this, Rect());
    topBox_ = new WCheckBox(cornerGroup_, Rect(), EventCallback(), String("Top"), false);
    bottomBox_ = new WCheckBox(cornerGroup_, Rect(), EventCallback(), String("Bottom"), false);
    // Top is the corner a map click moves until the user picks Bottom.
    cornerGroup_->selectCheckBox(topBox_);
    heightLabel_ = new WText(this, Rect(), String("Height"), 0);
    heightBox_ = new WIntBox(this, Rect(), 0, EventCallback(this, &WEditorZoneWindow::onHeight));
    nameLabel_ = new WText(this, Rect(), String("Name"), 0);
    nameBox_ = new WEditBox(this, Rect(), String(), EventCallback(this, &WEditorZoneWindow::onName));
    colorLabel_ = new WText(this, Rect(), String("Color"), 0);
    colorButton_ = new WColorPickButton(this, Rect(), ColorVector(1.0f, 1.0f, 1.0f),
                                        EventCallback(this, &WEditorZoneWindow::onColor), String());
    soundZoneBox_ =
        new WCheckBox(this, Rect(), EventCallback(this, &WEditorZoneWindow::onSoundZone), String("SoundZone"), false);
    layout();
    refresh();
}

WEditorZoneWindow::~WEditorZoneWindow() = default;

// The list takes up changes in height, while the controls below it keep their distance from the
// bottom edge. At a height of 500 the list runs from 30 to 285. At a width of 205, right is 200
// and middle 102, so Add spans 5 to 100 and Remove 104 to 200.
void WEditorZoneWindow::layout() {
    const std::int32_t h = height();
    const std::int32_t right = width() - 5;
    const std::int32_t middle = right / 2 + 2;
    addButton_->setRect(Rect(5, 5, middle - 2, 25));
    removeButton_->setRect(Rect(middle + 2, 5, right, 25));
    zoneList_->setRect(Rect(5, 30, right, h - 215));
    zoneInfoText_->setRect(Rect(5, h - 205, right, h - 190));
    cornerGroup_->setRect(Rect(5, h - 190, right, h - 166));
    // The two corner boxes are children of the group, so these coordinates count from its left
    // edge at 5. With middle at 102, Bottom starts at 99 in the group, which is 104 in the window,
    // in line with Remove.
    topBox_->setRect(Rect(3, 2, middle - 8, 22));
    bottomBox_->setRect(Rect(middle - 3, 2, right - 10, 22));
    heightLabel_->setRect(Rect(5, h - 160, 60, h - 140));
    heightBox_->setRect(Rect(65, h - 160, right, h - 140));
    nameLabel_->setRect(Rect(5, h - 132, 60, h - 112));
    nameBox_->setRect(Rect(65, h - 132, right, h - 112));
    colorLabel_->setRect(Rect(5, h - 104, 60, h - 84));
    colorButton_->setRect(Rect(65, h - 102, right, h - 86));
    soundZoneBox_->setRect(Rect(5, h - 55, right, h - 37));
}

void WEditorZoneWindow::draw(DrawContext& context) {
    if (Style* drawStyle = style()) {
        const Rect& list = zoneList_->rect();
        // The frame lies two pixels outside the list's rectangle, so the list does not cover it.
        drawStyle->drawSunkenFrame(context, Rect(list.left - 2, list.top - 2, list.right + 2, list.bottom + 2), false);
    }
}

std::int32_t WEditorZoneWindow::selectedPosition() const { return zoneList_->getSelectedIndex(); }

void WEditorZoneWindow::redrawMapView() {
    if (WEditorMain* frame = editorstate::editorMain) {
        if (frame->mapView() != nullptr) frame->mapView()->invalidate();
    }
}

// ---- The list -------------------------------------------------------------------------

void WEditorZoneWindow::refresh() {
    // Read before setItems replaces the entries, since the position is all that carries the
    // selection over the rebuild.
    const std::int32_t remembered = selectedPosition();
    std::vector<WListItem*> items;
    const std::size_t count = theWorld != nullptr ? theWorld->zones.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        items.push_back(new WStdItem(Point(0, kItemHeight), nullptr, theWorld->zones[i].name,
                                     EventCallback(this, &WEditorZoneWindow::onZoneSelected),
                                     EventCallback(this, &WEditorZoneWindow::onGoToZone), true, 0, false));
    }
    zoneList_->setItems(items);
    // An empty list has to leave here: last would be -1 and the zone lookup below would have
    // nothing to index.
    if (count == 0) {
        zoneList_->clearSelection(true);
        return;
    }
    const std::int32_t last = static_cast<std::int32_t>(count) - 1;
    // With five zones and position 4 selected, removing that one leaves last at 3, so 3 is
    // selected. Removing an earlier one keeps the number, which then means the zone that followed.
    // No earlier selection gives 0.
    const std::int32_t position = remembered < 0 ? 0 : std::min(remembered, last);
    zoneList_->selectIndex(position, true);
    showZone(theWorld->zones[static_cast<std::size_t>(position)]);
}

// Loads the controls from the zone. The height box shows whole world units only, so a height of
// 2.5 appears as 2.
void WEditorZoneWindow::showZone(const Zone& zone) {
    heightBox_->setValue(MapProjection::truncate(zone.y1 - zone.y0));
    nameBox_->setText(zone.name);
    colorButton_->setColor(ColorVector(zone.red, zone.green, zone.blue));
    soundZoneBox_->setChecked(zone.soundZone != 0, true);
    char line[96];
    // The upper corner comes first, in map units plus one: a zone from x 10 to 11 shows 45 and 40.
    // Six 32-bit numbers with their punctuation need at most 76 bytes, so the line fits.
    std::snprintf(line, sizeof line, "[%d,%d,%d] [%d,%d,%d]", zoneMapUnits(zone.x1) + 1, zoneMapUnits(zone.y1) + 1,
                  zoneMapUnits(zone.z1) + 1, zoneMapUnits(zone.x0), zoneMapUnits(zone.y0), zoneMapUnits(zone.z0));
    zoneInfoText_->setText(String(line));
}

// Expects the list to have moved its selection to the pressed entry already, as refresh reads that
// index back to choose the zone it shows.
void WEditorZoneWindow::onZoneSelected(WindowEvent*) { refresh(); }

void WEditorZoneWindow::onGoToZone(WindowEvent*) {
    // The entry's first press selected it; the entries themselves may have
    // been rebuilt since.
    const std::int32_t position = selectedPosition();
    WEditorMain* frame = editorstate::editorMain;
    if (position < 0 || theWorld == nullptr || frame == nullptr) return;
    const Zone& zone = theWorld->zones[static_cast<std::size_t>(position)];
    // The slider works in map units, so a zone whose bottom is at 32.0 asks for level 128.
    // setLevel does not scroll: a level outside the rows in view ends on the nearer end row.
    if (frame->heightSlider() != nullptr) frame->heightSlider()->setLevel(zoneMapUnits(zone.y0));
    if (frame->mapView() != nullptr) frame->mapView()->centreOn(Vector3(zone.x0, zone.y0, zone.z0));
}

// ---- Adding and removing ------------------------------------------------------------

void WEditorZoneWindow::onAdd(ButtonPressEvent*) {
    WEditorMain* frame = editorstate::editorMain;
    if (theWorld == nullptr) return;
    Zone zone;
    // A new zone stands at the view's centre, one world unit on each side.
    const Vector3 centre = frame != nullptr && frame->mapView() != nullptr ? frame->mapView()->viewCentre() : Vector3();
    zone.x0 = centre.x;
    zone.y0 = centre.y;
    zone.z0 = centre.z;
    zone.x1 = centre.x + 1.0f;
    zone.y1 = centre.y + 1.0f;
    zone.z1 = centre.z + 1.0f;
    theWorld->zones.push_back(zone);
    refresh();
    // refresh has put the earlier selection back, so the new zone, last in the list, is selected
    // afterwards.
    zoneList_->selectIndex(static_cast<std::int32_t>(theWorld->zones.size()) - 1, true);
    redrawMapView();
    if (frame != nullptr) frame->undoManager.resetDirty();
}

void WEditorZoneWindow::onRemove(ButtonPressEvent*) {
    const std::int32_t position = selectedPosition();
    if (theWorld == nullptr || position < 0 || static_cast<std::size_t>(position) >= theWorld->zones.size()) return;
    theWorld->zones.erase(theWorld->zones.begin() + position);
    refresh();
    redrawMapView();
    // Erasing position 2 turns the former zone 3 into zone 2, so a step recorded for 3 would write
    // over a different zone if it were undone later.
    if (WEditorMain* frame = editorstate::editorMain) frame->undoManager.resetDirty();
}

// ---- Edits of the selected zone -------------------------------------------------------

template <typename Edit>
void WEditorZoneWindow::editSelected(Edit&& edit) {
    // The edit receives a copy and never touches the world; the change arrives there through the
    // operation's put. The undo manager belongs to the main window, so without one the edit is
    // dropped.
    const std::int32_t position = selectedPosition();
    WEditorMain* frame = editorstate::editorMain;
    if (theWorld == nullptr || frame == nullptr || position < 0 ||
        static_cast<std::size_t>(position) >= theWorld->zones.size())
        return;
    // A copy and not a reference, because put overwrites this element while the operation still
    // needs the earlier state. Keeping whole zones lets one operation type cover each kind of
    // edit.
    const Zone old = theWorld->zones[static_cast<std::size_t>(position)];
    Zone changed = old;
    std::forward<Edit>(edit)(changed);
    frame->undoManager.push(std::make_unique<OperationEditZone>(this, position, changed, old));
}

void WEditorZoneWindow::onHeight(TextChangedEvent*) {
    // The bottom stays and the top moves, in world units: with y0 at 10, a value of 3 sets y1 to
    // 13.
    const auto value = static_cast<float>(heightBox_->getValue());
    editSelected([value](Zone& zone) { zone.y1 = zone.y0 + value; });
}

void WEditorZoneWindow::onName(TextChangedEvent*) {
    // The list entries take their text from the zones, so the new name appears there through the
    // refresh that follows the write.
    const String name = nameBox_->getText();
    editSelected([&name](Zone& zone) { zone.name = name; });
}

void WEditorZoneWindow::onColor(ColorChangedEvent* event) {
    // Without an event the colour comes from the button's own swatch.
    const ColorVector colour = event != nullptr ? event->color : colorButton_->swatchColor;
    editSelected([&colour](Zone& zone) {
        zone.red = colour.r;
        zone.green = colour.g;
        zone.blue = colour.b;
    });
}

void WEditorZoneWindow::onSoundZone(CheckBoxChangeEvent* event) {
    const bool on = soundZoneBox_->isChecked();
    // A change the box has since been set away from (a refresh in between)
    // is stale: taking it would set the box back and post again, for ever.
    if (event != nullptr && event->checked != on) return;
    // Stored as 1 or 0, while showZone ticks the box for any nonzero value.
    editSelected([on](Zone& zone) { zone.soundZone = on ? 1 : 0; });
}

void WEditorZoneWindow::onMapClick(const Integer3& position) {
    // Four map units make one world unit, so level 128 becomes a height of 32.0.
    const Vector3 point(static_cast<float>(position.x) * 0.25f, static_cast<float>(position.y) * 0.25f,
                        static_cast<float>(position.z) * 0.25f);
    const bool top = cornerGroup_->current() == topBox_;
    editSelected([&point, top](Zone& zone) {
        if (top) {
            zone.x1 = point.x;
            zone.y1 = point.y;
            zone.z1 = point.z;
        } else {
            zone.x0 = point.x;
            zone.y0 = point.y;
            zone.z0 = point.z;
        }
        // Keeps the low corner at or below the high one on each axis, which the height display
        // relies on. With x from 10 to 11, a Top click at 8 first sets x1 to 8, and the swap
        // leaves 8 to 10. Axes are swapped separately, so a click can turn the zone over on one of
        // them only.
        if (zone.x0 > zone.x1) std::swap(zone.x0, zone.x1);
        if (zone.y0 > zone.y1) std::swap(zone.y0, zone.y1);
        if (zone.z0 > zone.z1) std::swap(zone.z0, zone.z1);
    });
}
