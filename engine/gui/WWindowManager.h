#pragma once
// The window manager: the root of the window tree, the per-frame tick and
// redraw, the modal loops and the deletion of closed windows. The
// application owns it; its destructor deletes the whole tree.

#include <cstdint>
#include <vector>

#include "engine/display/Display.h"
#include "engine/gui/ApplicationLoop.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Rect.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class Style;

class WWindowManager {
public:
    WWindowManager(ApplicationLoop* application, Style* style);
    WWindowManager(const WWindowManager&) = delete;
    WWindowManager& operator=(const WWindowManager&) = delete;
    ~WWindowManager();

    WWindow* root() const { return root_; }
    Style* style() const { return style_; }
    Display* display() const { return display_.get(); }

    /// Attaches to the display: the root takes the screen's size.
    void openDisplay(Display* display);
    /// "software", "hardware" or "threaded"; hardware falls back to software
    /// on a display without a hardware cursor.
    void setCursorMode(const String& mode);
    const String& cursorMode() const { return cursorMode_; }

    /// Deletes the windows closed before this frame, except those still in
    /// use: in a modal loop that has not returned, or ticking further up the stack.
    void flushDeletes();
    /// Queues a window for deletion at the next flush (once).
    void queueDelete(WWindow* window);
    /// Forgets a window that is going away by other means.
    void forgetWindow(WWindow* window);
    std::size_t pendingDeletes() const { return deleteQueue_.size(); }

    /// The per-frame step: every window's tick, parents before children,
    /// then the active tick of the top modal window.
    void tick();
    /// Frame timing, then the redraw.
    void refresh();
    /// Paints the window tree.
    void rootDraw();

    /// Runs the application's loop with the window as the top modal window
    /// until the running flag is cleared or the program quits.
    void runModal(WWindow* window, bool& running);
    /// The top modal window, or null.
    WWindow* modalWindow() const { return modalStack_.empty() ? nullptr : modalStack_.back(); }

    /// A suspended manager skips the windows' ticks.
    void setSuspended(bool suspended) { suspended_ = suspended; }

    /// Forgets the dirty rectangles and sizes the root to the screen (after a mode change).
    void clearDirtyRegions();
    void resizeRoot(std::int32_t width, std::int32_t height);
    /// Marks the whole tree for redrawing.
    void invalidateAll();

    /// Frames drawn since the manager was made.
    std::uint64_t frameCount() const { return frameCount_; }
    /// Milliseconds between the last two frames, and frames per second over the last second.
    std::int64_t frameDeltaMs() const { return frameDeltaMs_; }
    float framesPerSecond() const { return framesPerSecond_; }

private:
    ApplicationLoop* application_;
    Style* style_;
    Ref<Display> display_;
    WWindow* root_;
    String cursorMode_ = "software";
    std::vector<WWindow*> deleteQueue_;
    std::vector<WWindow*> modalStack_;
    std::vector<Rect> dirtyRegions_[3];
    bool suspended_ = false;

    std::uint64_t frameCount_ = 0;
    std::int64_t lastFrameMs_ = -1;
    std::int64_t frameDeltaMs_ = 0;
    std::int64_t fpsWindowStartMs_ = -1;
    std::uint32_t fpsFrames_ = 0;
    float framesPerSecond_ = 0.0f;
};
