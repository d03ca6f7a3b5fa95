#pragma once
// A check over a laid-out window tree, as a person sees the screen: every
// visible window lies inside the screen and its parent, no enabled control is
// hidden where it takes clicks or hidden whole while its panel shows, every
// text label has room for its text in its font and lies within the frames
// the pictures behind it draw (each line of a label of two lines as drawn),
// each list row's text lies in its row and its list's frame (rows scrolled out
// of sight as they show when scrolled into view), each choice of a pull-down
// fits the box that shows it, no two texts are drawn over each other, a check
// box's tick leaves its label clear, and a modal dialog hangs from the root
// or a screen as large as the smallest. Given the picture the screen shows,
// it also judges each text against the pixels under it: a straight edge of
// the picture behind (a panel's or a portrait's frame) runs across no text,
// and every text stands out from what it is drawn on (contrast 3 or more).
// Each fault names the window by its path from the root (with the text it
// shows) and the rule it breaks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/image/Rect.h"

class WWindow;

namespace guicheck {

struct LayoutFault {
    std::string path;
    std::string rule;
};

/// What the screen shows: 0xRRGGBB words, a row after another.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    bool holds(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

struct LayoutCheckOptions {
    /// Children this window may hold partly or wholly out of its rectangle on
    /// purpose (a scrolled pane), besides the toolkit's lists and text panes.
    std::function<bool(const WWindow&)> scrollsChildren;
    /// A window the check treats as a control besides the toolkit's own.
    std::function<bool(const WWindow&)> isControl;
    /// A modal dialog may hang from this parent besides the root.
    std::function<bool(const WWindow& dialog, const WWindow& parent)> modalParentAllowed;
    /// A window that takes every click over its parent while it stands, as a
    /// window running modally does (a wait screen over work running inside one
    /// call): what it covers waits for it, by design.
    std::function<bool(const WWindow&)> holdsTheInput;
    /// The picture the tree was last drawn as; without one, the rules that
    /// judge texts against the pixels under them are left out.
    const Picture* picture = nullptr;
};

/// The tree painted as the window manager paints a frame, into a picture of
/// the root's size.
Picture paintedPicture(WWindow& root);

/// The contrast of two colours (0xRRGGBB) as the eye sees it, from 1 (the
/// same lightness) to 21 (black on white).
double contrastRatio(std::uint32_t a, std::uint32_t b);

/// Every fault of the tree under root (the root's rectangle is the screen).
std::vector<LayoutFault> checkLayout(WWindow& root, const LayoutCheckOptions& options = {});

/// The window's place in the tree: each level's class, with its name or text
/// and id where it has them, from below the root down.
std::string windowPath(const WWindow& window);

/// One fault a line, "path: rule".
std::string describe(const std::vector<LayoutFault>& faults);

/// The window that a click at the screen point reaches: the hover chain the
/// window manager follows from the root (modal windows take it wherever the
/// point is), to its deepest window.
WWindow* windowTakingClickAt(WWindow& root, const Point& screenPoint);

/// The part of the tree that takes input: the topmost window running
/// modally, or the root when none does.
WWindow& inputScope(WWindow& root);

/// The text a control or label shows: a button's label, a list row's text,
/// the window's text, or a button's caption child's text.
std::string shownText(const WWindow& window);

}  // namespace guicheck
