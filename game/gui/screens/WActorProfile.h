#pragma once
// The developer's view of one character's AI: every 500 ms the weights its
// brain works with, listed as percentage bars and plotted as coloured points
// on a graph that scrolls one column per refresh and wraps at its right edge.
// The character is the one the developer's possess click picked last.

#include <cstdint>
#include <vector>

#include "engine/gui/WDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"
#include "game/entity/Entity.h"

class ButtonPressEvent;
class Image32;

/// One weight's row: its percentage as text and as a bar, and its name.
class WActorProfileItem : public WListItem {
public:
    static constexpr std::int32_t kHeight = 12;

    WActorProfileItem(const String& name, float weight, const ColorVector& colour);

    void draw(DrawContext& context) override;

    String name;
    /// Kept in 0..1.
    float weight;
    /// weight x 100, truncated.
    std::int32_t percent;
    ColorVector colour;
};

class WActorProfile : public WDialog {
public:
    static constexpr Point kSize{430, 160};
    static constexpr std::uint32_t kRefreshMs = 500;
    static const Rect kListRect;

    explicit WActorProfile(WWindow* parent);
    ~WActorProfile() override;

    void draw(DrawContext& context) override;
    void onClose() override;

    /// Title, weights, list rows and one more graph column.
    void refresh();
    void onRefreshTimer(TimerTickEvent* event);
    void onClosePressed(ButtonPressEvent* event);

    /// A weight as the rows and the graph use it: 0..1, anything not finite counting as 0.
    static float shownWeight(float weight);
    /// Row i's colour: six base colours darkened, the same lightened, grey from row 12.
    static ColorVector rowColour(std::size_t row);

    WListBox* list = nullptr;
    Ref<Image32> graph;
    /// The graph column drawn next.
    std::int32_t column = 0;
    Rect graphRect;
    RepeatTimer refreshTimer;
    std::vector<AIWeight> weights;
};
