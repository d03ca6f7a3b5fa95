#pragma once
// Acts on a screen as a person does, through the window manager's own input:
// finds a control by the text it shows or its name, moves the pointer to its
// centre and clicks there, and types keys as the SDL window gives them (a key
// down, the character the layout types, the key up). The program's frames
// deliver it, so a script runs one step a frame on a window of its own and
// waits, frame by frame, for a window to open or close.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/WWindow.h"

class WWindowManager;

namespace platform {
class HeadlessWindow;
}

namespace guidrive {

/// The headless native window behind the manager's display, or null.
platform::HeadlessWindow* headlessWindowOf(WWindowManager& windows);

/// The topmost visible window in the part of the tree that takes input (the
/// top modal window's, else the root's) that shows this text or has this
/// name; null when there is none.
WWindow* findControl(WWindow& root, const std::string& textOrName);

/// The first visible window of the type under root, topmost last child first.
template <class T>
T* findWindow(WWindow& root) {
    for (WWindow* child = root.lastChild(); child != nullptr; child = child->previous()) {
        if (!child->isVisible()) continue;
        if (auto* found = dynamic_cast<T*>(child)) return found;
        if (T* below = findWindow<T>(*child)) return below;
    }
    return nullptr;
}

/// The window's centre on the screen.
Point centreOnScreen(const WWindow& window);

class ScreenDriver {
public:
    /// Characters come as character messages while the driver lives, as SDL sends them.
    explicit ScreenDriver(WWindowManager& windows);
    ~ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    /// A headless window to act through.
    bool ready() const { return native_ != nullptr; }

    void moveTo(const Point& screen);
    /// Move, press and release there.
    void clickAt(const Point& screen, int button = 1);
    /// Turns the wheel there by notches (positive away from the player, as a list scrolls up).
    void turnWheel(const Point& screen, int notches);
    /// Clicks the centre of the control; false (and no click) when none shows
    /// the text or the click there would reach another window.
    bool click(const std::string& textOrName);
    /// Clicks the window's centre; false (and no click) when another window would take it.
    bool click(WWindow& control);
    /// Clicks the window's centre twice as SDL reports a double click (the
    /// second press counting two clicks); false (and no click) as click does.
    bool doubleClick(WWindow& control);
    /// Presses on the window's centre, moves the pointer to the point in a few
    /// steps and lets go there, as a person drags a thing; false (and no drag)
    /// when another window would take the press.
    bool drag(WWindow& from, const Point& to);
    /// A key down and up, with the character SDL types for it (0 for none).
    void pressKey(std::uint8_t virtualKey, char character = 0, bool extended = false);
    /// A key pressed and held, as a player holds a key for as long as a window should show.
    void keyDown(std::uint8_t virtualKey);
    void keyUp(std::uint8_t virtualKey);
    /// A key held with a modifier key (Control, Shift, Alt), as a chord.
    void pressChord(std::uint8_t modifierKey, std::uint8_t virtualKey);
    /// Each character as the key that types it on the US layout (Shift held
    /// where the key needs it) and the character typed.
    void type(const std::string& text);

private:
    /// A click on the window's centre reaches it (or the control it lies on).
    bool takesClickAtCentre(WWindow& control);

    WWindowManager& windows_;
    platform::HeadlessWindow* native_;
    bool typedText_;
};

/// A step of a script: answers true when it is done.
using Step = std::function<bool()>;

/// Runs its steps one after another, each on the frames that tick it, and
/// gives a step that waits up to its budget of frames before it fails the
/// script; the window takes no room and no input.
class ScriptWindow : public WWindow {
public:
    static constexpr int kDefaultWait = 300;

    explicit ScriptWindow(WWindow* parent);

    /// A step done in one frame.
    ScriptWindow& then(std::function<void()> action);
    /// A step repeated each frame until it answers true, failing after the frames given.
    ScriptWindow& waitFor(std::string what, std::function<bool()> condition, int frames = kDefaultWait);
    /// Lets the frames pass (input delivered, windows laid out).
    ScriptWindow& settle(int frames = 3);

    void tick() override;

    bool finished() const { return next_ >= steps_.size(); }
    /// What the script waited for in vain; empty while none failed.
    const std::string& failure() const { return failure_; }
    /// What the step under way waits for (empty for a plain step or when done).
    std::string stepUnderWay() const { return next_ < steps_.size() ? steps_[next_].what : std::string(); }
    /// Called once when the script ends (done or failed).
    std::function<void()> onEnd;

private:
    struct Entry {
        std::string what;
        Step step;
        int frames;
    };
    std::vector<Entry> steps_;
    std::size_t next_ = 0;
    int spent_ = 0;
    bool ended_ = false;
    std::string failure_;
};

/// The screen a person sees on top: the topmost visible window in the part
/// of the tree that takes input (the window running modally itself when it
/// shows no child).
WWindow* screenOnTop(WWindow& root);

/// Steps that leave the screen on top as a person does: the action (a click
/// on its Done, Cancel or close button, or its key) and a wait for that screen
/// to close or hide. The script fails naming the screen when the action finds
/// no control or the screen stays: a screen that cannot be left.
void leaveScreen(ScriptWindow& script, WWindow& root, const std::string& screen, std::function<bool()> action,
                 int frames = 60);
/// The same, for a screen whose leaving shows otherwise than by its window
/// closing (a game's page giving the view back): waits until left answers true.
void leaveScreen(ScriptWindow& script, const std::string& screen, std::function<bool()> action,
                 std::function<bool()> left, int frames = 60);
/// Leaves by clicking the control that shows the text.
void leaveScreenByClick(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& screen,
                        const std::string& control, int frames = 60);
/// Leaves by pressing the key.
void leaveScreenByKey(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& screen,
                      std::uint8_t virtualKey, int frames = 60);

}  // namespace guidrive
