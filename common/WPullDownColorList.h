#pragma once
// The colour chooser of the lobby's player rows and the character screen: a
// swatch tinted with the chosen colour that drops the game's picture panel
// with one colour row per entry.

#include <cstdint>
#include <vector>

#include "common/colours/PlayerColours.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Image;
class WImagePullDown;
class WindowEvent;

class WPullDownColorList : public WWindow {
public:
    /// The height of a colour row in the panel.
    static constexpr std::int32_t kRowHeight = 10;

    WPullDownColorList(WWindow* parent, const Rect& rect, const EventCallback& onChange);
    ~WPullDownColorList() override;

    /// The swatch at (0, 0), its palette scaled to the selected colour.
    void draw(DrawContext& context) override;
    /// Any button: when enabled, the drop-down sound and the panel. Always taken.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// Copies the entries; the first is selected.
    void setColors(const std::vector<ColourEntry>& colors);
    /// An index outside the colours is ignored; posts nothing.
    void setSelected(std::int32_t index);
    std::int32_t getSelected() const { return selected_; }
    const std::vector<ColourEntry>& colors() const { return colors_; }

    /// Opens the panel; nothing while it is open.
    void open();
    /// The open panel, or null.
    WImagePullDown* dropList() const { return dropList_; }
    Image* swatch() const { return swatch_.get(); }

    // Handlers of the panel and its rows.
    void onItemChosen(WindowEvent* event);
    void onDropClosed(WindowEvent* event);

    /// Clicks do nothing while false.
    bool enabled = true;

private:
    std::vector<ColourEntry> colors_;
    Ref<Image> swatch_;
    std::int32_t selected_ = 0;
    WImagePullDown* dropList_ = nullptr;
    EventCallback onChange_;
};
