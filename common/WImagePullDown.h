#pragma once
// The game's drop-down choices: WImagePullDown, a toolkit drop list painted
// from the picture "gui/misc/drop_down" with its rows placed from (10, 10),
// WQELPullDownItem, a text row in the console colours, and
// WQELPullDownList, the text choice list that opens such a panel.

#include <cstdint>

#include "engine/gui/WPullDown.h"
#include "engine/object/Ref.h"

class Image;

class WImagePullDown : public WPullDown {
public:
    /// The panel every game list opens: 140 x 300 below the list, 4 pixels apart.
    static constexpr std::int32_t kWidth = 140;
    static constexpr std::int32_t kHeight = 300;
    static constexpr std::int32_t kGap = 4;
    static constexpr std::int32_t kPlacementStart = 10;

    WImagePullDown(WWindow* parent, const Rect& rect, const EventCallback& onClose);
    ~WImagePullDown() override;

    /// The background at (0, 0) when it loaded; the rows draw themselves.
    void draw(DrawContext& context) override;

    Image* background() const { return background_.get(); }

    /// Opens the empty panel below the list window, on the list's parent, so
    /// that it draws over the list's neighbours; null without a parent.
    static WImagePullDown* openBelow(WWindow* list, const EventCallback& onClose);

private:
    Ref<Image> background_;
};

class WQELPullDownItem : public WPullDownItem {
public:
    static constexpr std::int32_t kRowHeight = 16;

    /// A row as wide as its panel, without picture.
    WQELPullDownItem(const String& text, const EventCallback& onActivate);
    ~WQELPullDownItem() override;

    /// The text in "font_normal" from x 8, in the console's selected colour
    /// under the mouse and its green otherwise.
    void draw(DrawContext& context) override;
};

class WQELPullDownList : public WPullDownList {
public:
    /// No arrow: a press anywhere opens it. The text is in the console green;
    /// with a background, a half-transparent black box lies under it.
    WQELPullDownList(WWindow* parent, const Rect& rect, const EventCallback& onChange, bool background = true);
    ~WQELPullDownList() override;

    void draw(DrawContext& context) override;
    /// The parent's picture shows around and through the box.
    bool isTransparent() const override { return true; }
    bool hasBackground() const { return background_; }

    /// The picture panel with one text row per entry; nothing while one is open.
    void open() override;

private:
    bool background_;
};
