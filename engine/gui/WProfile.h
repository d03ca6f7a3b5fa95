#pragma once
// The profiling window: a developer panel listing the profiling sections with
// their share of the measured time as bars, and a scrolling graph of the five
// largest. Opened by the window manager's Ctrl+Alt+P; any number may be open.

#include <cstdint>
#include <vector>

#include "engine/gui/WDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/image/Image32.h"
#include "engine/time/TimeManager.h"

class CheckBoxChangeEvent;
class Profile;

class WProfileItem : public WListItem {
public:
    static constexpr std::int32_t kRowHeight = 12;

    /// A row as wide as the list, 12 pixels high.
    WProfileItem(Profile* profile, const ColorVector& color, const EventCallback& onSelect,
                 const EventCallback& onActivate);
    ~WProfileItem() override;

    void draw(DrawContext& context) override;
    /// Takes the section's share in whole percent, rounded; repaints on a change.
    void tick() override;

    Profile* profile() const { return profile_; }
    std::int32_t percent() const { return percent_; }
    const ColorVector& barColor() const { return color_; }

private:
    Profile* profile_;
    std::int32_t percent_ = 0;
    ColorVector color_;
};

class WProfile : public WDialog {
public:
    static constexpr std::uint32_t kUpdatePeriodMs = 500;
    /// Sections drawn in the graph.
    static constexpr std::size_t kGraphed = 5;

    /// A modeless child of the parent, centred in it.
    explicit WProfile(WWindow* parent);
    ~WProfile() override;

    void draw(DrawContext& context) override;
    /// In frame mode the graph moves every frame and the counts start again each frame.
    void tickAll() override;

    /// Sections largest first, with new rows and colours.
    void collectSections();
    /// One column of the graph from the current shares.
    void updateGraph();

    void onSort(ButtonPressEvent* event);
    void onReset(ButtonPressEvent* event);
    void onFrameMode(CheckBoxChangeEvent* event);
    void onUpdateTimer(TimerTickEvent* event);

    /// The row colour of a position in the list.
    static ColorVector rowColor(std::size_t index);
    /// The section that measures the window itself; left out of the totals.
    static Profile& ownSection();

    WListBox* listBox() const { return listBox_; }
    const Image32& graphImage() const { return *graphImage_; }
    std::int32_t graphColumn() const { return graphColumn_; }
    const Rect& graphRect() const { return graphRect_; }
    bool frameMode() const { return frameMode_; }
    const RepeatTimer& updateTimer() const { return updateTimer_; }
    const std::vector<Profile*>& sections() const { return sections_; }

private:
    WListBox* listBox_ = nullptr;
    Ref<Image32> graphImage_;
    std::int32_t graphColumn_ = 0;
    Rect graphRect_;
    bool frameMode_ = false;
    RepeatTimer updateTimer_;
    std::vector<Profile*> sections_;
};
