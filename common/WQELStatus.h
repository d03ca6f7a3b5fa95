#pragma once
// The wait screen of long work: the whole screen black with one of
// seven wait pictures, a green progress bar and a caption. The work runs
// inside one call, so the screen itself runs an application frame at most
// every 100 ms, with the window manager's tick suspended meanwhile.

#include <cstdint>
#include <functional>

#include "engine/gui/WAnimation.h"
#include "engine/gui/WWindow.h"
#include "engine/status/Status.h"

class WPicture;
class WQELText;

/// The toolkit bar in the game's green.
class WQELProgressBar : public WProgressBar {
public:
    using WProgressBar::WProgressBar;
    ~WQELProgressBar() override;

    void draw(DrawContext& context) override;
};

class WQELStatus : public Status, public WWindow {
public:
    static constexpr std::int32_t kPictures = 7;
    static constexpr std::int64_t kFrameMs = 100;

    /// Covers the screen the parent is on, in the parent's style, and
    /// suspends the window manager's tick and shows the wait cursor until the
    /// last wait screen goes.
    explicit WQELStatus(WWindow* parent);
    ~WQELStatus() override;

    /// The key's interface text, or the key itself.
    void setText(const String& key) override;
    /// Shows the fraction and runs a frame, at most every 100 ms; the first
    /// completed state (1.0) always shows at once.
    void setFraction(float fraction) override;
    bool isCancelled() override { return cancelled_; }

    void draw(DrawContext& context) override;
    /// A close request cancels the work; the screen stays until the work
    /// that made it deletes it.
    bool canClose() override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;
    /// The picture centred on the screen, the bar and caption at its foot.
    void layout() override;

    WPicture* picture() const { return picture_; }
    WQELProgressBar* bar() const { return bar_; }
    WQELText* caption() const { return caption_; }
    /// The wait picture's number, 1..7.
    std::int32_t pictureNumber() const { return pictureNumber_; }
    std::int64_t nextUpdate() const { return nextUpdate_; }

    /// The clock the pacing reads (engine milliseconds unless a test sets one); null restores it.
    static void setClockForTests(std::function<std::int64_t()> clock);
    /// The seed the pictures are drawn from (the calendar time at start).
    static void setWaitSeedForTests(std::uint32_t seed);
    /// Forgets that a completed state was shown.
    static void resetForTests();

private:
    bool cancelled_ = false;
    WQELText* caption_ = nullptr;
    WQELProgressBar* bar_ = nullptr;
    std::int64_t nextUpdate_ = 0;
    WPicture* picture_ = nullptr;
    std::int32_t pictureNumber_ = 1;
};
