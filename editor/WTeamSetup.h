#pragma once
// "Team Setup": the names and "MP Enabled" flags of teams 1 to 8 and the
// grid of starting relations, one cell per feeling team (column) and team
// felt about (row). Edits go straight into the World.

#include <array>
#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WDialog.h"
#include "engine/image/Color.h"

class CheckBoxChangeEvent;
class Event;
class TextChangedEvent;
class WCheckBox;
class WEditBox;
class WindowEvent;

/// One cell of the relation grid: team a's starting feeling towards team b.
class WAlignmentControl : public WWindow {
public:
    static constexpr std::int32_t kLeastRelation = -10;
    static constexpr std::int32_t kGreatestRelation = 10;

    WAlignmentControl(WWindow* parent, const Rect& rect, std::int32_t fromTeam, std::int32_t toTeam,
                      const EventCallback& onChange);
    ~WAlignmentControl() override;

    /// Takes the value and the dimming from the World.
    void refresh();
    /// Shows the value, limited to -10..10, without telling anyone; a team's own cell keeps its value.
    void setValue(std::int32_t value);
    void draw(DrawContext& context) override;
    /// Left lowers, right raises, middle resets; a team's own cell ignores presses.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// The cell's colour for its value and dimming.
    ColorVector relationColour() const;
    std::int32_t value() const { return value_; }
    std::int32_t fromTeam() const { return fromTeam_; }
    std::int32_t toTeam() const { return toTeam_; }
    bool dimmed() const { return dimmed_ != 0; }

private:
    std::int32_t value_ = 0;
    std::int32_t fromTeam_;
    std::int32_t toTeam_;
    std::uint8_t dimmed_ = 0;
    EventCallback onChange_;
};

class WTeamSetup : public WDialog {
public:
    static constexpr std::int32_t kTeamCount = 8;

    /// Sets its own size to 500 by 400 from the rectangle's corner.
    WTeamSetup(WWindow* parent, const Rect& rect);
    ~WTeamSetup() override;

    void draw(DrawContext& context) override;

    /// The cell of team a (1..8) towards team b (1..8).
    WAlignmentControl* cell(std::int32_t a, std::int32_t b) const {
        return cells_[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(b - 1)];
    }
    WEditBox* nameBox(std::int32_t team) const { return nameBoxes_[static_cast<std::size_t>(team - 1)]; }
    WCheckBox* enabledBox(std::int32_t team) const { return enabledBoxes_[static_cast<std::size_t>(team - 1)]; }
    WCheckBox* mutualBox() const { return mutualBox_; }

private:
    void onName(TextChangedEvent* event);
    void onEnabled(CheckBoxChangeEvent* event);
    void onCell(WindowEvent* event);
    void refreshCells();

    std::array<WEditBox*, kTeamCount> nameBoxes_{};
    std::array<WCheckBox*, kTeamCount> enabledBoxes_{};
    std::array<std::array<WAlignmentControl*, kTeamCount>, kTeamCount> cells_{};
    WCheckBox* mutualBox_ = nullptr;
};
