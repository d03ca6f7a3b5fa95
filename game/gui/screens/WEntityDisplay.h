#pragma once
// Read-outs of the equipment screens: one entity's figure in a box
// (WEntityDisplay), an item's name, description and rule facts
// (WItemDisplay) and a character's console sheet of statistics, weapon and
// resistances (WEntityStatDisplay).

#include <array>
#include <cstdint>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"
#include "engine/map/EntityHandle.h"
#include "engine/render/TintEntry.h"
#include "engine/string/String.h"

class Dictionary;
class WTextList;

/// The entity's current sprite frame, standing 85% down the box; clicks and
/// the wheel step through the frames.
class WEntityDisplay : public WWindow {
public:
    static constexpr std::int32_t kUnset = -10000;
    /// At or below this the draw picks the default frame.
    static constexpr std::int32_t kDefaultFrame = -100;

    WEntityDisplay(WWindow* parent, const Rect& rect, bool consoleTint);
    ~WEntityDisplay() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void tick() override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;

    /// The frame to show of an animation with frameCount frames: three
    /// quarters through by default, stepping past either end wraps; -1
    /// (nothing to draw) for an animation without frames.
    static std::int32_t chooseFrame(std::int32_t frame, std::int32_t frameCount);
    /// A colour ramp recoloured towards the console green: level 0 gives the
    /// green itself, level 1 the ramp's colour times the green.
    static TintEntry consoleRamp(const TintEntry& ramp, const ColorVector& green);

    EntityHandle entity;
    std::int32_t frame = kUnset;
    std::uint8_t consoleTint;
    EntityHandle shownEntity;
    std::int32_t shownStamp = 0;
};

/// An item's name over a rule, then its description and rule facts.
class WItemDisplay : public WWindow {
public:
    WItemDisplay(WWindow* parent, const Rect& rect);
    ~WItemDisplay() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void onResized(const Point& size) override;

    /// Fills the name and the lines for the item; later changes of the item are not followed.
    void setItem(EntityHandle item);
    /// The lines setItem shows.
    static String describe(EntityHandle item);
    /// "+25%", "-10%", or the average text for 0.
    static String percentText(std::int32_t percent);

    WTextList* text = nullptr;
    String name;
    /// The name as drawn: one line, or word-wrapped lines when it is wider than the display.
    std::vector<String> nameLines;

private:
    /// Wraps the name to the width and moves the rule and the lines below it.
    void layoutName();
};

/// Everything the statistics sheet draws in numbers, compared field by field.
struct StatReadout {
    static constexpr int kDamageTypes = 6;

    std::array<std::int32_t, 7> stats{};
    std::int32_t hitPoints = 0;
    std::int32_t maxHitPoints = 0;
    std::uint8_t modeEnabled = 0;
    std::int32_t minDamage = 0;
    std::int32_t maxDamage = 0;
    std::int32_t range = 0;
    std::int32_t armorClass = 0;
    /// Threshold and resistance of normal, fire, gas, explosive, energy and electrical damage.
    std::array<std::int32_t, 2 * kDamageTypes> protection{};

    bool equals(const StatReadout& other) const;
};

/// The text of prefix + key, or "[key]" when the table has none; empty for an empty key.
String lookupOrBracket(const Dictionary& table, const char* prefix, const String& key);

/// The character's console sheet; it samples once a frame and redraws only on a change.
class WEntityStatDisplay : public WWindow {
public:
    WEntityStatDisplay(WWindow* parent, const Rect& rect);
    ~WEntityStatDisplay() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void tick() override;

    /// The numbers of the character as the sheet shows them.
    static StatReadout sample(EntityHandle character);

    EntityHandle entity;
    WEntityDisplay* figure = nullptr;
    String lastName;
    String nameText;
    String weaponText;
    String ammoText;
    StatReadout shown;
};
