#pragma once
// The developer's "Entity List" dialog: the World's entities under one of four
// filters (all, bound to the map, tagged, with logged errors), a description
// of the chosen one and a way to move the map view to it. It pauses nothing
// itself; the pause holder beside it is for callers that want the World still.

#include <cstdint>

#include "engine/gui/WDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/map/EntityHandle.h"

class Entity;
class WCheckBox;
class WGroupBox;
class WMapWindow;
class WTextList;

/// One row of the entity list.
class WEntityItem : public WStdItem {
public:
    static constexpr std::int32_t kHeight = 18;

    WEntityItem(const String& label, EntityHandle entity);

    void draw(DrawContext& context) override;
    /// The right button posts through rightClick first; then the usual selection.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    EntityHandle entity() const { return entity_; }
    EventCallback rightClick;

private:
    /// The item answers its own rows' events: a notice queued for an item
    /// that has gone is dropped with it.
    void onSelected(Event* event);
    void onGoto(Event* event);

    EntityHandle entity_;
};

class WEntityList : public WDialog {
public:
    enum Filter : std::int32_t { All = 0, Bound = 1, Tagged = 2, Error = 3 };
    static constexpr std::int64_t kRefreshPeriodMs = 30000;

    /// The map window is not owned; it must outlive the dialog (it is the
    /// editor's or the game's view, which lives as long as its screen).
    WEntityList(WWindow* parent, WMapWindow* mapWindow);

    /// Rebuilds the rows from the World's entities, keeping the top index.
    void refresh();
    /// Fills the description with the entity's markup text.
    void showInfo(EntityHandle entity);
    /// Centres the map view on the entity, or on the bound entity holding it.
    void gotoEntity(EntityHandle entity);
    /// Also checks the filter's box.
    void setFilter(std::int32_t filter);
    std::int32_t filter() const { return filter_; }

    void draw(DrawContext& context) override;
    void tick() override;

    /// The row label of an entity.
    static String labelOf(Entity& entity);
    /// The description markup of an entity.
    static String describe(Entity& entity);

    WListBox* listBox() const { return list_; }
    WTextList* description() const { return description_; }

private:
    void onFilterAll(Event*) { setFilter(All); }
    void onFilterBound(Event*) { setFilter(Bound); }
    void onFilterTagged(Event*) { setFilter(Tagged); }
    void onFilterError(Event*) { setFilter(Error); }

    WGroupBox* filterGroup_ = nullptr;
    /// The boxes of All, Bound, Tagged and Error.
    WCheckBox* filterBoxes_[4] = {};
    WListBox* list_ = nullptr;
    WMapWindow* mapWindow_;
    WTextList* description_ = nullptr;
    std::int32_t filter_ = Error;
    std::int64_t nextRefresh_ = 0;
};
