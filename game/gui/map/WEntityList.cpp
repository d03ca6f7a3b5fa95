/*
 * Shows the world's entities as a filtered, sorted list in a dialog, describes the selected one
 * and centres the map window on one when asked. Each refresh collects the entities anew and
 * replaces the rows. A row keeps only a label and a handle, which is resolved again at each use
 * because the entity may be gone since the last refresh. Events on a row go from the item through
 * its list box to the owning dialog, which does the work. While the dialog is visible, tick
 * repeats the refresh at a fixed period.
 */
#include "game/gui/map/WEntityList.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/Language.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/WindowEvent.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/map/WMapWindow.h"
#include "game/world/World.h"

namespace {

// A footprint that is not zero stands for a place on the map; gotoEntity relies on this to decide
// whether it can centre on the entity itself.
bool isBound(const Entity& entity) { return !entity.footprint.isZero(); }

String quoted(const String& text) { return String("\"") + text + "\""; }

String number(std::int32_t value) {
    String out;
    out.format("%d", static_cast<int>(value));
    return out;
}

}  // namespace

// ---- WEntityItem ----------------------------------------------------------------------

WEntityItem::WEntityItem(const String& label, EntityHandle entity)
    : WStdItem(Point(0, kHeight), nullptr, label, EventCallback(), EventCallback(), true, 0, false), entity_(entity) {
    // Selecting a row only describes the entity; activating or right-clicking it moves the map.
    onSelect = EventCallback(this, &WEntityItem::onSelected);
    onActivate = EventCallback(this, &WEntityItem::onGoto);
    rightClick = EventCallback(this, &WEntityItem::onGoto);
}

void WEntityItem::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    ColorVector colour = style.color_windowText;
    // An entity that has gone since the last refresh leaves its row in the normal colour until the
    // next one removes it.
    if (Entity* entity = liveEntity(entity_); entity != nullptr && !entity->debugText.empty())
        colour = ColorVector(2.0f, 0.0f, 0.0f);
    // Selection overrides the error colour, so a selected row with errors does not show red.
    if (isSelected()) {
        // The selection text colour is meant for the fill; alone it can match the list's back.
        style.fillRect(context, Rect(0, 0, width(), height()), style.color_selectionFill, true);
        colour = style.color_selectionText;
    }
    style.drawText(context, style.font_normal, colour, Rect(2, 1, width(), height() - 1), itemText(), textFlags(),
                   underline());
}

bool WEntityItem::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    // Posted, not called, so the map moves after this press has been handled. The press still goes
    // on to the base class like that of other buttons.
    if (button == 2) postWindowEvent(rightClick);
    return WStdItem::onMousePress(point, button, modifiers);
}

namespace {

/// The dialog that shows an item: its list box's parent.
WEntityList* ownerOf(WEntityItem& item) {
    // Null when the item is in no list box or the box belongs to another kind of window; the
    // handlers then do nothing.
    WListBox* box = item.listBox();
    return box != nullptr ? dynamic_cast<WEntityList*>(box->parent()) : nullptr;
}

}  // namespace

void WEntityItem::onSelected(Event*) {
    if (WEntityList* owner = ownerOf(*this)) owner->showInfo(entity_);
}

void WEntityItem::onGoto(Event*) {
    if (WEntityList* owner = ownerOf(*this)) owner->gotoEntity(entity_);
}

// ---- WEntityList ----------------------------------------------------------------------

WEntityList::WEntityList(WWindow* parent, WMapWindow* mapWindow)
    : WDialog(parent, Rect(0, 0, 400, 600), String("Entity List")), mapWindow_(mapWindow) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    new WButton(this, Rect(w - 19, 1, w - 1, 19), EventCallback(this, &WWindow::closeCancel), String("X"));
    auto* group = new WGroupBox(this, Rect(10, 23, w - 10, 45));
    filterGroup_ = group;
    const std::int32_t groupHeight = group->height();
    // Wide enough for the tick and the label beside it.
    constexpr std::int32_t kBox = 70;
    // The boxes stand side by side in steps of kBox, from 0 to 280 within the group.
    filterBoxes_[All] = new WCheckBox(group, Rect(0, 0, kBox, groupHeight),
                                      EventCallback(this, &WEntityList::onFilterAll), String("All"), false);
    filterBoxes_[Bound] = new WCheckBox(group, Rect(kBox, 0, 2 * kBox, groupHeight),
                                        EventCallback(this, &WEntityList::onFilterBound), String("Bound"), false);
    filterBoxes_[Tagged] = new WCheckBox(group, Rect(2 * kBox, 0, 3 * kBox, groupHeight),
                                         EventCallback(this, &WEntityList::onFilterTagged), String("Tagged"), false);
    filterBoxes_[Error] = new WCheckBox(group, Rect(3 * kBox, 0, 4 * kBox, groupHeight),
                                        EventCallback(this, &WEntityList::onFilterError), String("Error"), false);
    group->selectCheckBox(filterBoxes_[Error]);
    list_ = new WListBox(this, Rect(10, 52, w - 10, 402));
    description_ = new WTextList(this, Rect(10, 412, w - 10, h - 10), controls::styleOf(*this).font_normal);
    description_->setVerticalCentre(false);
    description_->setColor(ColorVector(1.0f, 1.0f, 1.0f), false);
    // Already due, so the first visible tick refreshes again, and the period counts from there.
    nextRefresh_ = currentTimeMs();
    // Comes last because it fills list_, which must exist by now.
    refresh();
}

void WEntityList::setFilter(std::int32_t filter) {
    filter_ = filter;
    // The range check guards the array index. A filter outside the range ticks no box, and refresh
    // then keeps no row.
    if (filter >= All && filter <= Error && filterGroup_ != nullptr) filterGroup_->selectCheckBox(filterBoxes_[filter]);
    refresh();
}

// Built from the middle outwards. A bound entity of class Actor named Guard, tagged gate and owned
// by player 2, reads: 2. #Actor Guard "gate". A waypoint has its index added at the end.
String WEntityList::labelOf(Entity& entity) {
    String label = entity.className + " " + entity.displayName;
    if (isBound(entity)) label = String("#") + label;
    if (!entity.tagName.empty()) label = label + " " + quoted(entity.tagName);
    label = number(entity.playerIndex) + ". " + label;
    if (entity.isWayPoint()) label = label + " " + number(entity.getWaypointIndex());
    return label;
}

void WEntityList::refresh() {
    // Without a world the rows stay as they were.
    if (theWorld == nullptr) return;
    EntityHandleList all;
    theWorld->collectAllEntities(all);
    std::vector<std::pair<String, EntityHandle>> rows;
    for (EntityHandle handle : all) {
        Entity* entity = liveEntity(handle);
        if (entity == nullptr) continue;
        const bool keep = filter_ == All || (filter_ == Bound && isBound(*entity)) ||
                          (filter_ == Tagged && !entity->tagName.empty()) ||
                          (filter_ == Error && !entity->debugText.empty());
        if (keep) rows.emplace_back(labelOf(*entity), handle);
    }
    // Labels are compared as text, so player 10 comes before player 2. The stable sort keeps equal
    // labels in the world's order, so they do not swap places between refreshes.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<WListItem*> items;
    items.reserve(rows.size());
    for (const auto& [label, handle] : rows) items.push_back(new WEntityItem(label, handle));
    // Read before the items are replaced and put back afterwards, so the periodic refresh does not
    // throw the user's scroll position away.
    const std::int32_t top = list_->getTopIndex();
    list_->setItems(items);
    list_->setTopIndex(top);
}

// The parts depend on the entity: bound, tag and waypoint lines appear only where they apply. The
// log can be long, so it stands at the end with a notice at the top.
String WEntityList::describe(Entity& entity) {
    const bool errors = !entity.debugText.empty();
    String text;
    if (errors) text = "<Cr>** Errors logged **  See further below...<C->";
    text = text + "\n<Cy>className:<C-> " + entity.className + "\n<Cy>displayName:<C-> " + entity.displayName;
    const String locale =
        Language::entityName(Language::EntityKeys{entity.getCustomName(), entity.displayName, entity.isActor()});
    // A missing name is reported in the text instead of leaving the line out.
    text = text + (locale.empty() ? String("\n<Cr>Locale not found<C->") : String("\n<Cy>Locale:<C-> ") + locale);
    if (isBound(entity)) text = text + "\n#Bound";
    if (!entity.tagName.empty()) text = text + "\n<Cy>Tag:<C-> " + quoted(entity.tagName);
    String playerName;
    // An index outside the player table is still printed, only without a name.
    if (theWorld != nullptr && entity.playerIndex >= 0 &&
        static_cast<std::size_t>(entity.playerIndex) < theWorld->players.size()) {
        playerName = theWorld->players[static_cast<std::size_t>(entity.playerIndex)].name;
    }
    text = text + "\n<Cy>Player:<C-> " + number(entity.playerIndex) + ". " + playerName;
    if (entity.isWayPoint()) text = text + "\n<Cy>WaypointIdx:<C-> " + number(entity.getWaypointIndex());
    // The portrait's path is made from the display name, so Guard looks for gui/char/Guard.
    text = text + "\n<Cy><Jc>Portrait:<C->\n<img:gui/char/" + entity.displayName + "><Jl>";
    if (errors) text = text + "\n\n<Cr>Error Log:<Cw>\n\n" + entity.debugText;
    return text;
}

void WEntityList::showInfo(EntityHandle handle) {
    Entity* entity = liveEntity(handle);
    // For a handle that no longer resolves, the null entity is described, so the text of the
    // previous selection does not stay. Without a world the text is unchanged.
    if (entity == nullptr && theWorld != nullptr) entity = theWorld->getNullEntity();
    if (entity == nullptr) return;
    description_->setText(describe(*entity));
}

void WEntityList::gotoEntity(EntityHandle handle) {
    Entity* entity = liveEntity(handle);
    if (entity == nullptr || mapWindow_ == nullptr) return;
    // A bound entity has its own place, so no search is needed.
    if (isBound(*entity)) {
        mapWindow_->centreOn(entity->worldPosition());
        return;
    }
    EntityHandleList all;
    theWorld->collectAllEntities(all);
    for (EntityHandle holderHandle : all) {
        Entity* holder = liveEntity(holderHandle);
        // Only a bound holder has a place to show. The first one found that has the item wins, and
        // if there is none the map stays where it is.
        if (holder == nullptr || holder == entity || !isBound(*holder)) continue;
        if (holder->hasItem(handle)) {
            mapWindow_->centreOn(holder->worldPosition());
            return;
        }
    }
}

void WEntityList::tick() {
    WDialog::tick();
    // The due time does not move while the dialog is hidden, so an overdue refresh happens at the
    // first tick after it is shown.
    if (!isVisible()) return;
    const std::int64_t now = currentTimeMs();
    if (now < nextRefresh_) return;
    // Counted from now and not from the missed time, so a long pause leads to one refresh, not a
    // burst.
    nextRefresh_ = now + kRefreshPeriodMs;
    refresh();
}

void WEntityList::draw(DrawContext& context) {
    WDialog::draw(context);
    Style& style = controls::styleOf(*this);
    // The casts give both pointers one type, which the braced list needs.
    for (const WWindow* framed : {static_cast<const WWindow*>(list_), static_cast<const WWindow*>(description_)}) {
        const Rect& r = framed->rect();
        // Drawn 2 pixels outside each rectangle. The list's frame ends at 404 and the
        // description's begins at 410, so they do not touch.
        style.drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
    }
}
