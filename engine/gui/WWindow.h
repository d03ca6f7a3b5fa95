#pragma once
// The base of every window and widget. A window owns its children and
// deletes them with itself; a closed window is deleted by the window manager
// at the start of a later frame, once nothing on the stack still uses it.

#include <cstdint>
#include <vector>

#include "engine/event/EventCallback.h"
#include "engine/image/Rect.h"

class WWindowManager;

class WWindow : public EventHandler {
public:
    /// A child of the parent, placed on top of its siblings; no parent makes a root.
    explicit WWindow(WWindow* parent, const Rect& area = Rect());
    /// Deletes the children (the top one first) and leaves the parent.
    ~WWindow() override;

    WWindow* parent() const { return parent_; }
    const std::vector<WWindow*>& children() const { return children_; }
    const Rect& area() const { return area_; }
    void setArea(const Rect& area) { area_ = area; }

    /// The window manager of the tree the window belongs to, or null.
    WWindowManager* windowManager() const;

    /// The per-frame hook.
    virtual void tick() {}
    /// The per-frame hook of the window running modally on top.
    virtual void activeTick() {}
    /// Paints the window (the whole window is redrawn each frame so far).
    virtual void paint() {}

    /// tick, then every child's tickAll: parents before children.
    void tickAll();
    /// activeTick, then every child's activeTickAll.
    void activeTickAll();
    /// paint, then every child's drawAll, bottom child first.
    void drawAll();
    /// Marks the window and its children for redrawing.
    void invalidateAll();
    bool needsRedraw() const { return needsRedraw_; }

    /// Ends the window's modal loop with the result and queues the window
    /// for deletion. Closing twice changes nothing.
    void close(std::int32_t result);
    bool isClosed() const { return closed_; }
    std::int32_t result() const { return result_; }

    /// Runs the window modally until it closes or the program quits; answers
    /// the result close gave (0 when it never closed).
    std::int32_t runModal();
    /// True while the window's modal loop has not returned.
    bool isModalRunning() const { return modalRunning_ || inModalLoop_; }
    /// True while a tick of the window or of one of its children is on the stack.
    bool isBusy() const { return busy_ > 0; }

private:
    friend class WWindowManager;

    void removeChild(WWindow* child);
    /// Leaves the parent's children, when there is a parent.
    void detach();

    WWindow* parent_ = nullptr;
    std::vector<WWindow*> children_;
    Rect area_;
    WWindowManager* manager_ = nullptr;  ///< set on a manager's root only
    std::int32_t result_ = 0;
    std::int32_t busy_ = 0;
    bool closed_ = false;
    bool modalRunning_ = false;
    bool inModalLoop_ = false;
    bool needsRedraw_ = true;
};
