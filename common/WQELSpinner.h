#pragma once
// A digit counter drawn from a strip of 14 glyph pictures (the digits, three
// frames of a rolling digit, the minus sign). rollTo shows each changing
// digit rolling for 150 ms before the new number settles.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"

class Image;

class WQELSpinner : public WWindow {
public:
    static constexpr std::int32_t kCells = 14;
    static constexpr std::uint32_t kRollMs = 150;

    /// Sized to the digits; shows 0.
    WQELSpinner(WWindow* parent, const Point& position, std::int32_t digits, const String& glyphStrip);
    ~WQELSpinner() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }

    /// Shows the number at once; after dashes, the number shows again even
    /// when it did not change.
    void setValue(std::int32_t value);
    /// Shows the number with its changing digits rolling for a moment.
    void rollTo(std::int32_t value);
    /// One "-" per digit instead of a number; the value stays.
    void showDashes();

    void onRoll(TimerTickEvent* event);

    std::int32_t value() const { return value_; }
    std::int32_t digits() const { return digits_; }
    const String& shownText() const { return shownText_; }
    const String& valueText() const { return valueText_; }
    const RepeatTimer& rollTimer() const { return rollTimer_; }

private:
    String format(std::int32_t value) const;

    String shownText_;
    String valueText_;
    std::int32_t value_;
    Ref<Image> glyphs_;
    RepeatTimer rollTimer_;
    std::int32_t digits_;
    bool dashes_ = false;
};

/// The screens that build them pass their own glyph strip.
class WQELSpinnerLarge : public WQELSpinner {
public:
    using WQELSpinner::WQELSpinner;
};

class WQELSpinnerSmall : public WQELSpinner {
public:
    using WQELSpinner::WQELSpinner;
};
