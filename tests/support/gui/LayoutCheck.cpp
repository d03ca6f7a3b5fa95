#include "tests/support/gui/LayoutCheck.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/GuiColour.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image32.h"
#include "engine/object/Ref.h"
#include "engine/style/Style.h"
#include "engine/window/Region.h"

namespace guicheck {
namespace {

/// Points sampled across a control's width and height for the cover rule.
constexpr int kSamplesAcross = 9;
/// The smallest screen the program shows.
const Point kSmallestScreen(800, 600);

std::string className(const WWindow& window) {
    const char* mangled = typeid(window).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

bool scrollsItsChildren(const WWindow& window, const LayoutCheckOptions& options) {
    if (dynamic_cast<const WListBox*>(&window) != nullptr || dynamic_cast<const WTextList*>(&window) != nullptr ||
        dynamic_cast<const WPullDownList*>(&window) != nullptr || dynamic_cast<const WScroller*>(&window) != nullptr)
        return true;
    return options.scrollsChildren && options.scrollsChildren(window);
}

bool isEnabledControl(const WWindow& window, const LayoutCheckOptions& options) {
    if (const auto* button = dynamic_cast<const WButton*>(&window)) return button->isEnabled();
    if (dynamic_cast<const WSpeedButton*>(&window) != nullptr || dynamic_cast<const WCheckBox*>(&window) != nullptr ||
        dynamic_cast<const WListBox*>(&window) != nullptr || dynamic_cast<const WEditBox*>(&window) != nullptr ||
        dynamic_cast<const WSlider*>(&window) != nullptr || dynamic_cast<const WPullDown*>(&window) != nullptr)
        return true;
    return options.isControl && options.isControl(window);
}

/// A label's text as it is drawn: its font, its layout and the box it is drawn in.
struct DrawnText {
    String text;
    Font* font = nullptr;
    int layout = Style::kLeft;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

bool drawnTextOf(const WWindow& window, DrawnText& out) {
    Style& style = controls::styleOf(window);
    if (const auto* button = dynamic_cast<const WButton*>(&window)) {
        out.text = button->label();
        out.font = button->labelFont();
        out.layout = button->textFlags();
        // A framed face keeps its one-pixel edge clear of the text.
        const std::int32_t frame = button->isFramed() ? 2 : 0;
        out.width = window.width() - frame;
        out.height = window.height() - frame;
    } else if (const auto* speed = dynamic_cast<const WSpeedButton*>(&window)) {
        out.text = speed->label();
        out.layout = Style::kCentred;
        out.width = window.width() - 2;
        out.height = window.height() - 2;
    } else if (const auto* text = dynamic_cast<const WText*>(&window)) {
        out.text = text->text();
        out.font = text->labelFont();
        out.layout = text->textFlags();
        out.width = window.width();
        out.height = window.height();
    } else {
        return false;
    }
    if (out.font == nullptr) out.font = style.font_normal;
    return !out.text.empty();
}

/// The text's size laid out as Style::drawText lays it out in a box this wide.
Point laidOutSize(const DrawnText& drawn) {
    Font& font = *drawn.font;
    if (drawn.layout < Style::kWrappedLeft || drawn.layout > Style::kWrappedCentred) return font.textSize(drawn.text);
    const std::int32_t space = font.charSize(' ').x;
    const std::int32_t advance = font.getHeight() + font.getHeight() / 4;
    std::int32_t widest = 0, lineWidth = 0, lines = 1;
    for (const Style::WrapPiece& piece : Style::wrapPieces(font, drawn.text, drawn.width)) {
        if (lineWidth + piece.width > drawn.width && lineWidth > 0) {
            ++lines;
            lineWidth = 0;
        }
        lineWidth += piece.width;
        widest = std::max(widest, lineWidth);
        if (piece.spaceAfter) lineWidth += space;
    }
    return Point(widest, (lines - 1) * advance + font.getHeight());
}

/// Where the window's text is drawn, on the screen (Style::drawText's
/// placing in the window's box); empty when it draws none.
Rect drawnExtent(const WWindow& window) {
    DrawnText drawn;
    if (dynamic_cast<const WSpeedButton*>(&window) != nullptr || !drawnTextOf(window, drawn) || drawn.font == nullptr)
        return Rect();
    if (window.width() <= 0 || window.height() <= 0) return Rect();
    const Point size = laidOutSize(drawn);
    const bool wrapped = drawn.layout >= Style::kWrappedLeft && drawn.layout <= Style::kWrappedCentred;
    std::int32_t x = 0;
    if (drawn.layout == Style::kRight || drawn.layout == Style::kWrappedRight) x = window.width() - size.x;
    if (drawn.layout == Style::kCentred || drawn.layout == Style::kWrappedCentred) x = (window.width() - size.x) / 2;
    const std::int32_t y = wrapped ? 0 : (window.height() - drawn.font->getHeight()) / 2;
    const Point origin = window.screenOrigin();
    return Rect(origin.x + x, origin.y + y, origin.x + x + size.x, origin.y + y + size.y);
}

/// A text a window draws itself, where it lies in the window.
struct DrawnLine {
    std::string text;
    Rect extent;
    /// The font's colour as it drew the text (0xRRGGBB); none for a text laid out, not drawn.
    std::uint32_t colour = 0;
    bool coloured = false;
};

std::uint32_t wordOf(const ColorVector& colour) {
    const auto channel = [](float c) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
    };
    return channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);
}

/// A context that draws nothing and notes where each text would go, in its
/// font's extent, without the blank ends a laid-out line carries.
class TextRecorder : public DrawContext {
public:
    TextRecorder(std::shared_ptr<std::vector<DrawnLine>> lines, Point offset)
        : DrawContext(nullptr, kEverywhere), lines_(std::move(lines)), offset_(offset) {}

    std::unique_ptr<DrawContext> createOffset(Point offset) const override {
        return std::make_unique<TextRecorder>(lines_, Point(offset_.x + offset.x, offset_.y + offset.y));
    }
    std::unique_ptr<DrawContext> clone() const override { return std::make_unique<TextRecorder>(lines_, offset_); }
    void drawText(Point at, Font* font, const String& text, const Rect*) override {
        if (font == nullptr) return;
        std::string shown(text.c_str(), text.length());
        const std::size_t first = shown.find_first_not_of(' ');
        if (first == std::string::npos) return;
        shown = shown.substr(0, shown.find_last_not_of(' ') + 1);
        const std::int32_t lead = font->textSize(String(std::string(first, ' ').c_str())).x;
        shown = shown.substr(first);
        const std::int32_t left = offset_.x + at.x + lead;
        const std::int32_t top = offset_.y + at.y;
        lines_->push_back({shown,
                           Rect(left, top, left + font->textSize(String(shown.c_str())).x, top + font->getHeight()),
                           wordOf(font->getColour()), true});
    }
    void tile(Image*, const Rect&) override {}
    Rect getBounds() const override { return kEverywhere; }

private:
    static constexpr Rect kEverywhere = Rect(-100000, -100000, 100000, 100000);
    std::shared_ptr<std::vector<DrawnLine>> lines_;
    Point offset_;
};

/// The texts the window's own draw puts down (not its children's), in its coordinates.
std::vector<DrawnLine> recordedLines(WWindow& window) {
    auto lines = std::make_shared<std::vector<DrawnLine>>();
    TextRecorder recorder(lines, Point(0, 0));
    window.draw(recorder);
    return *lines;
}

Rect onScreenOf(const WWindow& window, const Rect& local) {
    const Point origin = window.screenOrigin();
    return Rect(origin.x + local.left, origin.y + local.top, origin.x + local.right, origin.y + local.bottom);
}

/// The part of a list a row's text may take: the list less the scroll bar it shows.
Rect listFrame(const WWindow& list) {
    Rect frame(0, 0, list.width(), list.height());
    if (const auto* box = dynamic_cast<const WListBox*>(&list); box != nullptr && box->scrollBar()->isVisible())
        frame.right = std::min(frame.right, box->scrollBar()->rect().left);
    return frame;
}

/// The part of a screen rectangle that the window shows (inside its
/// ancestors, under no opaque window drawn later), on the screen.
Region shownPart(const WWindow& window, const Rect& onScreen) {
    const Point origin = window.screenOrigin();
    Region part;
    part.addRect(
        Rect(onScreen.left - origin.x, onScreen.top - origin.y, onScreen.right - origin.x, onScreen.bottom - origin.y));
    window.clipToVisible(part, Point(0, 0), false);
    part.offset(origin);
    return part;
}

std::string rectText(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

/// The topmost opaque window drawn at the point (in the window's
/// coordinates), whether it takes clicks or not.
const WWindow* windowDrawnAt(const WWindow& window, const Point& local) {
    for (const WWindow* child = window.lastChild(); child != nullptr; child = child->previous()) {
        const Point inChild(local.x - child->rect().left, local.y - child->rect().top);
        if (!child->isVisible() || inChild.x < 0 || inChild.y < 0 || inChild.x >= child->width() ||
            inChild.y >= child->height())
            continue;
        if (const WWindow* below = windowDrawnAt(*child, inChild)) return below;
        if (!child->isTransparent()) return child;
    }
    return nullptr;
}

/// The window lies in a page as large as a screen laid over the game, which
/// may hide part of it: the player closes the page to reach what lies below.
bool isPageOver(const WWindow* cover, const WWindow& below) {
    for (const WWindow* w = cover; w != nullptr && w->parent() != nullptr; w = w->parent()) {
        if (!below.isDescendantOf(w) && w->width() >= kSmallestScreen.x && w->height() >= kSmallestScreen.y)
            return true;
    }
    return false;
}

/// The window lies in a window the player drags out of the way (a modeless
/// dialog) that does not hold the control.
bool isMovableOver(const WWindow* hit, const WWindow& control) {
    for (const WWindow* w = hit; w != nullptr; w = w->parent()) {
        if (dynamic_cast<const WDraggableWindow*>(w) != nullptr && !control.isDescendantOf(w)) return true;
    }
    return false;
}

/// The click goes to a window running modally that does not hold the control:
/// everything below it waits, by design.
bool isBelowModal(const WWindow* hit, const WWindow& control) {
    for (const WWindow* w = hit; w != nullptr; w = w->parent()) {
        if (w->hasWindowFlag(WWindow::kModalFlag) && !control.isDescendantOf(w) && w != &control) return true;
    }
    return false;
}

/// The click goes to a dropped menu that does not hold the control: the menu
/// lies over the window while it is open, by design, and a click beside it
/// closes it.
bool isInDroppedMenu(const WWindow* hit, const WWindow& control) {
    for (const WWindow* w = hit; w != nullptr; w = w->parent()) {
        if (dynamic_cast<const WPullDown*>(w) != nullptr && !control.isDescendantOf(w) && w != &control) return true;
    }
    return false;
}

/// The click goes to a small picker that holds the mouse until the next
/// press, which closes it: what lies under it is reached once it goes.
bool isInPopupHoldingTheMouse(const WWindow* hit, const WWindow& control) {
    for (const WWindow* w = hit; w != nullptr; w = w->parent()) {
        const WWindowManager* manager = w->windowManager();
        if (manager != nullptr && manager->captureWindow() == w && !control.isDescendantOf(w) && w != &control)
            return true;
    }
    return false;
}

/// The window lies in a later sibling of the control (the same window's layout).
bool isUnderSibling(const WWindow* hit, const WWindow& control) {
    for (const WWindow* w = hit; w != nullptr; w = w->parent()) {
        if (w->parent() == control.parent()) return w != &control;
    }
    return false;
}

class Checker {
public:
    Checker(WWindow& root, const LayoutCheckOptions& options) : root_(root), options_(options) {}

    std::vector<LayoutFault> run() {
        for (WWindow* child = root_.firstChild(); child != nullptr; child = child->next()) walk(*child);
        checkOverlaps();
        checkFramesCross();
        return std::move(faults_);
    }

private:
    void fault(const WWindow& window, std::string rule) { faults_.push_back({windowPath(window), std::move(rule)}); }

    void walk(WWindow& window) {
        if (!window.isVisible()) return;
        checkPlace(window);
        checkLabel(window);
        checkFrames(window);
        if (auto* row = dynamic_cast<WListItem*>(&window)) checkRow(*row, windowPath(window), row->topLeft(), false);
        if (auto* list = dynamic_cast<WListBox*>(&window)) checkRowsOutOfSight(*list);
        checkPullDownEntries(window);
        checkFramesShowWhole(window);
        checkTick(window);
        checkCover(window);
        checkModalParent(window);
        checkAgainstPicture(window);
        for (WWindow* child = window.firstChild(); child != nullptr; child = child->next()) walk(*child);
    }

    void checkPlace(const WWindow& window) {
        const Rect& r = window.rect();
        if (r.right <= r.left || r.bottom <= r.top) return;
        const WWindow& parent = *window.parent();
        if (&parent != &root_ && scrollsItsChildren(parent, options_)) return;
        if (r.left >= 0 && r.top >= 0 && r.right <= parent.width() && r.bottom <= parent.height()) return;
        const bool wholly = r.right <= 0 || r.bottom <= 0 || r.left >= parent.width() || r.top >= parent.height();
        fault(window, std::string(wholly ? "wholly" : "partly") + " outside " +
                          (&parent == &root_ ? "the screen" : "its parent") + ": (" + std::to_string(r.left) + ", " +
                          std::to_string(r.top) + ", " + std::to_string(r.right) + ", " + std::to_string(r.bottom) +
                          ") in " + std::to_string(parent.width()) + " x " + std::to_string(parent.height()));
    }

    void checkLabel(const WWindow& window) {
        DrawnText drawn;
        if (!drawnTextOf(window, drawn)) return;
        const std::string quoted = "\"" + std::string(drawn.text.c_str()) + "\"";
        if (window.width() <= 0 || window.height() <= 0) {
            fault(window, "label " + quoted + " has an empty size");
            return;
        }
        // These texts are drawn as they stand: a key letter's mark would show.
        if (drawn.text.findText("~") >= 0) fault(window, "text " + quoted + " shows its key mark \"~\"");
        if (drawn.font == nullptr) return;
        const Point size = laidOutSize(drawn);
        if (size.x > drawn.width)
            fault(window, "text " + quoted + " is " + std::to_string(size.x) + " wide in a box " +
                              std::to_string(drawn.width) + " wide");
        if (size.y > drawn.height)
            fault(window, "text " + quoted + " is " + std::to_string(size.y) + " high in a box " +
                              std::to_string(drawn.height) + " high");
    }

    /// Each line of text the window shows, on the screen: a list row's or a
    /// label's of two lines as drawn, any other label as laid out in its box.
    std::vector<DrawnLine> shownLines(WWindow& window) {
        const bool drawsLines = dynamic_cast<WListItem*>(&window) != nullptr ||
                                dynamic_cast<WButton*>(&window) != nullptr || dynamic_cast<WText*>(&window) != nullptr;
        if (drawsLines && window.width() > 0 && window.height() > 0) {
            std::vector<DrawnLine> lines = recordedLines(window);
            if (lines.size() > 1 || dynamic_cast<WListItem*>(&window) != nullptr) {
                for (DrawnLine& line : lines) line.extent = onScreenOf(window, line.extent);
                return lines;
            }
        }
        const Rect extent = drawnExtent(window);
        if (extent.isEmpty()) return {};
        return {{shownText(window), extent}};
    }

    /// A text reaching into a frame a window's picture draws lies within it.
    void checkFrames(WWindow& window) {
        for (const DrawnLine& line : shownLines(window)) {
            const Rect& extent = line.extent;
            texts_.push_back({&window, extent, line.text});
            checkCut(window, line);
            for (const WWindow* holder = &window; holder != nullptr && holder != &root_; holder = holder->parent()) {
                if (holder != &window && scrollsItsChildren(*holder, options_)) checkAcross(window, line, *holder);
                for (const Rect& frame : holder->drawnFrames()) {
                    const Rect onScreen = onScreenOf(*holder, frame);
                    if (extent.intersected(onScreen).isEmpty() || onScreen.intersected(extent) == extent) continue;
                    fault(window, "text \"" + line.text + "\" drawn at " + rectText(extent) +
                                      " runs out of the frame " + rectText(onScreen) + " drawn by " +
                                      windowPath(*holder));
                }
            }
        }
    }

    /// A text in a list or pane that scrolls lies, across, in the part of it
    /// its rows take: scrolled into view, it shows there whole.
    void checkAcross(const WWindow& window, const DrawnLine& line, const WWindow& list) {
        const Rect frame = onScreenOf(list, listFrame(list));
        if (line.extent.left >= frame.left && line.extent.right <= frame.right) return;
        fault(window, "text \"" + line.text + "\" drawn at " + rectText(line.extent) + " runs past the frame of " +
                          windowPath(list) + ", " + std::to_string(frame.left) + " to " + std::to_string(frame.right) +
                          " across");
    }

    /// A text is drawn whole or hidden whole: a panel drawn later over part of
    /// it (a table laid over a sheet) cuts it. A dialog the player drags
    /// aside, a dropped menu or a window running modally may lie over it.
    void checkCut(const WWindow& window, const DrawnLine& line) {
        if (const WWindow* cover = panelCutting(window, line.extent))
            fault(window, "text \"" + line.text + "\" at " + rectText(line.extent) + " is cut by " +
                              windowPath(*cover) + ", drawn over part of it");
    }

    /// Each text a list's row draws lies in the row (and, for a row out of
    /// sight, across in the part of the list its rows take, as a row in sight
    /// is judged with every text): the row at its place in the list, the
    /// texts in its font as drawn.
    void checkRow(WListItem& row, const std::string& path, const Point& place, bool outOfSight) {
        const WWindow* list = row.parent();
        if (list == nullptr || row.width() <= 0 || row.height() <= 0) return;
        const Rect frame = listFrame(*list);
        for (const DrawnLine& line : recordedLines(row)) {
            const Rect& e = line.extent;
            const std::string quoted = "row text \"" + line.text + "\" drawn at " + rectText(e);
            if (e.left < 0 || e.top < 0 || e.right > row.width() || e.bottom > row.height())
                faults_.push_back({path, quoted + " runs out of its row " + std::to_string(row.width()) + " x " +
                                             std::to_string(row.height())});
            else if (outOfSight && (place.x + e.left < frame.left || place.x + e.right > frame.right))
                faults_.push_back({path, quoted + " runs past its list's frame, " + std::to_string(frame.left) +
                                             " to " + std::to_string(frame.right) + " across, the row at " +
                                             std::to_string(place.x)});
        }
    }

    /// The rows a list holds out of sight are judged as they show when
    /// scrolled into view: each is placed in the list for the while, away
    /// from the mouse, and put back as it was.
    void checkRowsOutOfSight(WListBox& list) {
        for (WListItem* row : list.items()) {
            if (row == nullptr || row->parent() == &list || !row->isVisible()) continue;
            const Rect& laid = row->layoutRect;
            const Rect was = row->rect();
            // Placed before it joins the list, so the mouse never passes over it.
            row->moveTo(Point(-100000, -100000));
            row->setSize(Point(laid.right - laid.left, laid.bottom - laid.top));
            list.addChild(row, false);
            const std::vector<DrawnLine> lines = recordedLines(*row);
            const std::string path = windowPath(list) + "/" + className(*row) + " \"" +
                                     (lines.empty() ? std::string() : lines.front().text.substr(0, 32)) +
                                     "\" (scrolled out of sight)";
            checkRow(*row, path, Point(laid.left, laid.top), true);
            list.removeChild(row);
            row->moveTo(Point(was.left, was.top));
            row->setSize(Point(was.right - was.left, was.bottom - was.top));
        }
    }

    /// Every choice of a pull-down list fits the box that shows the chosen one.
    void checkPullDownEntries(const WWindow& window) {
        const auto* pullDown = dynamic_cast<const WPullDownList*>(&window);
        if (pullDown == nullptr || pullDown->label() == nullptr || !pullDown->label()->isVisible()) return;
        Font* font = pullDown->label()->labelFont();
        if (font == nullptr) font = controls::styleOf(*pullDown->label()).font_normal;
        if (font == nullptr) return;
        const std::int32_t room = pullDown->label()->width();
        for (const String& entry : pullDown->entries()) {
            const std::int32_t wide = font->textSize(entry).x;
            if (wide > room)
                fault(window, "choice \"" + std::string(entry.c_str()) + "\" is " + std::to_string(wide) +
                                  " wide, shown in a box " + std::to_string(room) + " wide");
        }
    }

    /// A frame a window's picture draws shows whole or not at all: a panel
    /// drawn later over part of it leaves the rest sticking out beside it.
    void checkFramesShowWhole(const WWindow& window) {
        const Point origin = window.screenOrigin();
        for (const Rect& frame : window.drawnFrames()) {
            const Rect onScreen(origin.x + frame.left, origin.y + frame.top, origin.x + frame.right,
                                origin.y + frame.bottom);
            frames_.push_back({&window, onScreen, std::string()});
            if (const WWindow* cover = panelCutting(window, onScreen))
                fault(window, "the frame " + rectText(onScreen) + " its picture draws is cut by " + windowPath(*cover) +
                                  ", drawn over part of it");
        }
    }

    /// The panel drawn later over part, not all, of what the window shows of
    /// the rectangle; null when none does or one the player sets aside does.
    const WWindow* panelCutting(const WWindow& window, const Rect& onScreen) {
        Region inside;
        inside.addRect(onScreen);
        for (const WWindow* holder = &window; holder != nullptr; holder = holder->parent()) {
            const Point origin = holder->screenOrigin();
            inside.intersectRect(Rect(origin.x, origin.y, origin.x + holder->width(), origin.y + holder->height()));
        }
        if (inside.empty()) return nullptr;
        const Region shown = shownPart(window, onScreen);
        if (shown.empty()) return nullptr;
        Region hidden = inside;
        hidden.subtractRegion(shown);
        if (hidden.empty()) return nullptr;
        const Rect& piece = hidden.rects().front();
        const Point at(piece.left, piece.top);
        const WWindow* cover = windowDrawnAt(root_, at);
        if (cover == nullptr) return nullptr;
        // The pointer's help box follows the pointer and goes as it moves on.
        if (windowPath(*cover).find("/WPopupHelp") != std::string::npos) return nullptr;
        WWindow* hit = windowTakingClickAt(root_, at);
        if (isMovableOver(cover, window) || isBelowModal(hit, window) || isInDroppedMenu(cover, window)) return nullptr;
        if (isMovableOver(hit, window) || isInDroppedMenu(hit, window) || isPageOver(cover, window)) return nullptr;
        return cover;
    }

    /// A check box's tick leaves its label clear.
    void checkTick(const WWindow& window) {
        const auto* box = dynamic_cast<const WCheckBox*>(&window);
        if (box == nullptr || dynamic_cast<const WImageCheckBox*>(&window) != nullptr) return;
        if (box->label() == nullptr || !box->label()->isVisible()) return;
        const Rect label = drawnExtent(*box->label());
        const Point origin = window.screenOrigin();
        const Rect& tick = WCheckBox::kTickArea;
        const Rect tickOnScreen(origin.x + tick.left, origin.y + tick.top, origin.x + tick.right,
                                origin.y + tick.bottom);
        if (label.isEmpty() || label.intersected(tickOnScreen).isEmpty()) return;
        // A box hidden under a page shows neither.
        if (shownPart(window, label.intersected(tickOnScreen)).empty()) return;
        fault(window, "its tick " + rectText(tickOnScreen) + " is drawn over its label \"" + shownText(*box->label()) +
                          "\" at " + rectText(label));
    }

    /// No two frames pictures draw cross where both show (one within the other is a
    /// well holding a button's face).
    void checkFramesCross() {
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            for (std::size_t j = i + 1; j < frames_.size(); ++j) {
                const Rect& a = frames_[i].extent;
                const Rect& b = frames_[j].extent;
                const Rect both = a.intersected(b);
                if (both.isEmpty() || both == a || both == b) continue;
                Region seen = shownPart(*frames_[i].window, both);
                seen.intersectRegion(shownPart(*frames_[j].window, both));
                if (seen.empty()) continue;
                fault(*frames_[j].window, "the frame " + rectText(b) + " its picture draws crosses the frame " +
                                              rectText(a) + " of " + windowPath(*frames_[i].window));
            }
        }
    }

    /// A window drawing its text twice a pixel or two apart draws a shadow under it, not two texts.
    template <class Text>
    static bool isShadow(const Text& a, const Text& b) {
        return a.window == b.window && a.text == b.text && std::abs(a.extent.left - b.extent.left) <= 2 &&
               std::abs(a.extent.top - b.extent.top) <= 2;
    }

    /// No two texts are drawn over each other where both show.
    void checkOverlaps() {
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            for (std::size_t j = i + 1; j < texts_.size(); ++j) {
                const Rect both = texts_[i].extent.intersected(texts_[j].extent);
                if (both.isEmpty() || isShadow(texts_[i], texts_[j])) continue;
                Region seen = shownPart(*texts_[i].window, both);
                seen.intersectRegion(shownPart(*texts_[j].window, both));
                if (seen.empty()) continue;
                fault(*texts_[j].window, "text \"" + texts_[j].text + "\" at " + rectText(texts_[j].extent) +
                                             " is drawn over text \"" + texts_[i].text + "\" at " +
                                             rectText(texts_[i].extent) + " (" + windowPath(*texts_[i].window) + ")");
            }
        }
    }

    void checkCover(WWindow& window) {
        if (!isEnabledControl(window, options_)) return;
        if (window.width() <= 0 || window.height() <= 0) return;
        const Point origin = window.screenOrigin();
        // Where the control shows: an opaque window elsewhere in the tree may
        // hide it whole with its panel (a page over the game bar), which is no
        // trap; one hiding the control while its panel shows (a strip laid
        // over it), a click lost where it shows, or a sibling laid over it is.
        Region shows;
        shows.addRect(Rect(0, 0, window.width(), window.height()));
        window.clipToVisible(shows, Point(0, 0), false);
        const Point centre(origin.x + window.width() / 2, origin.y + window.height() / 2);
        if (shows.empty() && !isUnderSibling(windowTakingClickAt(root_, centre), window)) {
            checkHiddenWhole(window);
            return;
        }
        int taking = 0, covered = 0;
        WWindow* cover = nullptr;
        bool centreCovered = false;
        const auto sample = [&](std::int32_t x, std::int32_t y, bool centre) {
            if (!window.contains(Point(x, y))) return;
            ++taking;
            WWindow* hit = windowTakingClickAt(root_, Point(origin.x + x, origin.y + y));
            if (hit == &window || (hit != nullptr && hit->isDescendantOf(&window))) return;
            if (isMovableOver(hit, window) || isBelowModal(hit, window) || isInDroppedMenu(hit, window) ||
                isInPopupHoldingTheMouse(hit, window) || isUnderInputHolder(hit, window))
                return;
            if (!isUnderSibling(hit, window) && !shows.intersectsRect(Rect(x, y, x + 1, y + 1))) return;
            ++covered;
            if (cover == nullptr || centre) cover = hit;
            centreCovered = centreCovered || centre;
        };
        for (int i = 0; i < kSamplesAcross; ++i) {
            for (int j = 0; j < kSamplesAcross; ++j) {
                sample(window.width() * (2 * i + 1) / (2 * kSamplesAcross),
                       window.height() * (2 * j + 1) / (2 * kSamplesAcross), false);
            }
        }
        sample(window.width() / 2, window.height() / 2, true);
        // A sliver under a neighbour's edge still takes clicks; the centre or a
        // quarter of the face does not.
        if (!centreCovered && covered * 4 < taking) return;
        fault(window, "covered where it takes clicks (" + std::to_string(covered) + " of " + std::to_string(taking) +
                          " points" + (centreCovered ? ", the centre among them" : "") + ") by " +
                          (cover != nullptr ? windowPath(*cover) : std::string("nothing that takes the click")));
    }

    /// Each text the window draws, judged against the picture under it where it shows.
    void checkAgainstPicture(WWindow& window) {
        const Picture* picture = options_.picture;
        if (picture == nullptr || window.width() <= 0 || window.height() <= 0 || isGreyedOut(window)) return;
        std::vector<DrawnLine> lines = recordedLines(window);
        for (DrawnLine& line : lines) line.extent = onScreenOf(window, line.extent);
        const Rect pointer = pointerArea();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const DrawnLine& line = lines[i];
            Region shown = shownPart(window, line.extent);
            shown.intersectRect(Rect(0, 0, picture->width, picture->height));
            shown.subtractRect(pointer);
            if (shown.empty()) continue;
            const Rect reach(line.extent.left - kEdgeRun, line.extent.top - kEdgeRun, line.extent.right + kEdgeRun,
                             line.extent.bottom + kEdgeRun);
            // A text drawn on its own shadow or halo reads whatever lies behind it (a map's tiles).
            if (line.coloured && standsOnItsShadow(lines, i)) continue;
            if (reach.intersected(pointer).isEmpty()) checkEdgesAcross(window, lines, i, shown);
            if (line.coloured) checkContrast(window, line, shown);
        }
    }

    /// A control drawn greyed out is meant to recede: its text is not judged.
    static bool isGreyedOut(const WWindow& window) {
        for (const WWindow* w = &window; w != nullptr; w = w->parent()) {
            if (const auto* button = dynamic_cast<const WButton*>(w); button != nullptr && !button->isEnabled())
                return true;
        }
        return false;
    }

    /// Where the pointer is drawn over the picture, which hides what lies under it for the while.
    Rect pointerArea() const {
        const auto* manager = dynamic_cast<const WWindowManager*>(&root_);
        if (manager == nullptr || !manager->mousePositionKnown()) return Rect();
        const Point& at = manager->mousePosition();
        return Rect(at.x - kPointerReach, at.y - kPointerReach, at.x + kPointerReach, at.y + kPointerReach);
    }

    /// The text is drawn over a copy of itself a pixel or two off (a shadow
    /// or an outline) that stands out from it: the pair reads on any ground.
    static bool standsOnItsShadow(const std::vector<DrawnLine>& lines, std::size_t index) {
        const DrawnLine& line = lines[index];
        for (std::size_t j = 0; j < lines.size(); ++j) {
            const DrawnLine& other = lines[j];
            if (j == index || !other.coloured || other.text != line.text) continue;
            if (std::abs(other.extent.left - line.extent.left) > 2 || std::abs(other.extent.top - line.extent.top) > 2)
                continue;
            if (contrastRatio(other.colour, line.colour) >= kLeastContrast) return true;
        }
        return false;
    }

    /// The text stands out from the pixels under it: the middle one of the
    /// contrasts of every pixel of its box not in its own colour, unless its
    /// letters carry their own outline.
    void checkContrast(const WWindow& window, const DrawnLine& line, const Region& shown) {
        const Picture& picture = *options_.picture;
        if (standsOnItsOutline(line, shown)) return;
        std::vector<double> ratios;
        for (const Rect& r : shown) {
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                for (std::int32_t x = r.left; x < r.right; ++x) {
                    const std::uint32_t pixel = picture.at(x, y);
                    if (channelGap(pixel, line.colour) <= kOwnColourGap) continue;
                    ratios.push_back(contrastRatio(pixel, line.colour));
                }
            }
        }
        // Nothing but its own colour under it: the text is not seen at all.
        double middle = 1.0;
        if (!ratios.empty()) {
            const auto half = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
            std::nth_element(ratios.begin(), half, ratios.end());
            middle = *half;
        }
        if (middle >= kLeastContrast) return;
        char figure[16];
        std::snprintf(figure, sizeof figure, "%.2f", middle);
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(line.colour & 0xFFFFFF));
        fault(window, "text \"" + line.text + "\" at " + rectText(line.extent) + " in #" + colour +
                          " stands out from the pixels under it by " + figure + ", less than 3");
    }

    /// The pixels touching the letters (a font's outline, a halo drawn
    /// round them) stand out from them nearly all round: the text reads on
    /// any ground beyond them.
    bool standsOnItsOutline(const DrawnLine& line, const Region& shown) const {
        const Picture& picture = *options_.picture;
        const auto isLetter = [&](std::int32_t x, std::int32_t y) {
            return shown.intersectsRect(Rect(x, y, x + 1, y + 1)) &&
                   channelGap(picture.at(x, y), line.colour) <= kOwnColourGap;
        };
        std::vector<double> ring;
        for (const Rect& r : shown) {
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                for (std::int32_t x = r.left; x < r.right; ++x) {
                    if (isLetter(x, y)) continue;
                    if (!isLetter(x - 1, y) && !isLetter(x + 1, y) && !isLetter(x, y - 1) && !isLetter(x, y + 1))
                        continue;
                    ring.push_back(contrastRatio(picture.at(x, y), line.colour));
                }
            }
        }
        if (ring.empty()) return false;
        // A ground that happens to share the text's colour here and there
        // adds its own neighbours to the ring: most of it, not all, must stand out.
        const auto quarter = ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 4);
        std::nth_element(ring.begin(), quarter, ring.end());
        return *quarter >= kLeastContrast;
    }

    /// A straight edge of the picture behind the text (a frame its
    /// background draws) runs into the text's box from outside and on
    /// across it: the text lies half on one side of a frame, half on the other.
    void checkEdgesAcross(const WWindow& window, const std::vector<DrawnLine>& lines, std::size_t index,
                          const Region& shown) {
        const Picture& picture = *options_.picture;
        const DrawnLine& line = lines[index];
        const Rect& e = line.extent;
        // Out of the box, the strokes of the window's other texts (the next
        // letter of a line drawn a letter at a time) are no frame.
        const auto inAnotherText = [&](std::int32_t x, std::int32_t y) {
            for (std::size_t j = 0; j < lines.size(); ++j)
                if (j != index && lines[j].extent.contains(Point(x, y))) return true;
            return false;
        };
        const auto crossing = [&](bool down, std::int32_t at) {
            // The edge between two neighbouring pixels, down a column (left of x) or along a row (above y).
            const auto edgeAt = [&](std::int32_t along) {
                const std::int32_t x = down ? at : along, y = down ? along : at;
                const std::int32_t px = down ? x - 1 : x, py = down ? y : y - 1;
                return picture.holds(x, y) && picture.holds(px, py) &&
                       channelGap(picture.at(x, y), picture.at(px, py)) >= kEdgeGap;
            };
            const std::int32_t from = down ? e.top : e.left, to = down ? e.bottom : e.right;
            const auto runs = [&](std::int32_t start, std::int32_t step) {
                for (std::int32_t k = 0; k < kEdgeRun; ++k) {
                    const std::int32_t along = start + step * k;
                    if (!edgeAt(along) || inAnotherText(down ? at : along, down ? along : at)) return false;
                }
                return true;
            };
            if (!runs(from - 1, -1) && !runs(to, 1)) return false;
            // Through the text, between and around its letters, where both
            // pixels show it: the rim of a window laid over part of it is no
            // frame behind it. The letters' own strokes are no frame either:
            // a frame shows between them.
            // A frame line in the text's own colour leaves no pair without
            // it: then every pair counts.
            std::int32_t seen = 0, present = 0, seenWithLetters = 0, presentWithLetters = 0;
            for (std::int32_t along = from; along < to; ++along) {
                const std::int32_t x = down ? at : along, y = down ? along : at;
                const std::int32_t px = down ? x - 1 : x, py = down ? y : y - 1;
                if (!shown.intersectsRect(Rect(x, y, x + 1, y + 1)) ||
                    !shown.intersectsRect(Rect(px, py, px + 1, py + 1)))
                    continue;
                const bool edge = edgeAt(along);
                ++seenWithLetters;
                if (edge) ++presentWithLetters;
                if (line.coloured && (channelGap(picture.at(x, y), line.colour) <= kOwnColourGap ||
                                      channelGap(picture.at(px, py), line.colour) <= kOwnColourGap))
                    continue;
                ++seen;
                if (edge) ++present;
            }
            if (seen == 0) {
                seen = seenWithLetters;
                present = presentWithLetters;
            }
            return seen > 0 && present * 3 >= seen;
        };
        for (std::int32_t x = e.left + kEdgeMargin; x <= e.right - kEdgeMargin; ++x) {
            if (!crossing(true, x)) continue;
            fault(window, "text \"" + line.text + "\" at " + rectText(e) +
                              " is crossed by an edge the picture behind it draws, down at x " + std::to_string(x));
            return;
        }
        for (std::int32_t y = e.top + kEdgeMargin; y <= e.bottom - kEdgeMargin; ++y) {
            if (!crossing(false, y)) continue;
            fault(window, "text \"" + line.text + "\" at " + rectText(e) +
                              " is crossed by an edge the picture behind it draws, across at y " + std::to_string(y));
            return;
        }
    }

    static std::int32_t channelGap(std::uint32_t a, std::uint32_t b) {
        std::int32_t gap = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const std::int32_t ca = static_cast<std::int32_t>(a >> shift & 0xFF);
            const std::int32_t cb = static_cast<std::int32_t>(b >> shift & 0xFF);
            gap = std::max(gap, std::abs(ca - cb));
        }
        return gap;
    }

    /// A text reads where it stands out from its ground by this much.
    static constexpr double kLeastContrast = 3.0;
    /// Pixels this near the text's colour in every channel are its letters.
    static constexpr std::int32_t kOwnColourGap = 24;
    /// Neighbouring pixels this far apart in a channel make an edge.
    static constexpr std::int32_t kEdgeGap = 48;
    /// An edge runs this far out of a text's box to be a frame, not a letter's stroke.
    static constexpr std::int32_t kEdgeRun = 6;
    /// The blank ends of a text's box, where an edge beside the text is no crossing.
    static constexpr std::int32_t kEdgeMargin = 3;
    /// The pointer's picture reaches this far from its point.
    static constexpr std::int32_t kPointerReach = 32;

    /// The click goes to a window holding the input that does not hold the control.
    bool isUnderInputHolder(const WWindow* hit, const WWindow& control) const {
        if (!options_.holdsTheInput) return false;
        for (const WWindow* w = hit; w != nullptr; w = w->parent()) {
            if (options_.holdsTheInput(*w) && !control.isDescendantOf(w) && w != &control) return true;
        }
        return false;
    }

    /// Lies wholly outside a window that scrolls it into view: scrolled away, not hidden.
    bool isScrolledOut(const WWindow& window) const {
        const Point origin = window.screenOrigin();
        const Rect place(origin.x, origin.y, origin.x + window.width(), origin.y + window.height());
        for (const WWindow* holder = window.parent(); holder != nullptr && holder != &root_;
             holder = holder->parent()) {
            if (!scrollsItsChildren(*holder, options_)) continue;
            const Point at = holder->screenOrigin();
            const Rect shown(at.x, at.y, at.x + holder->width(), at.y + holder->height());
            if (place.right <= shown.left || place.left >= shown.right || place.bottom <= shown.top ||
                place.top >= shown.bottom)
                return true;
        }
        return false;
    }

    void checkHiddenWhole(const WWindow& window) {
        const Point origin = window.screenOrigin();
        const Point centre(origin.x + window.width() / 2, origin.y + window.height() / 2);
        WWindow* hit = windowTakingClickAt(root_, centre);
        if (isMovableOver(hit, window) || isBelowModal(hit, window) || isInDroppedMenu(hit, window) ||
            isUnderInputHolder(hit, window))
            return;
        if (isPageOver(windowDrawnAt(root_, centre), window)) return;
        if (isScrolledOut(window)) return;
        const WWindow& panel = *window.parent();
        Region panelShows;
        panelShows.addRect(Rect(0, 0, panel.width(), panel.height()));
        panel.clipToVisible(panelShows, Point(0, 0), false);
        if (panelShows.empty()) return;
        fault(window, "hidden whole under an opaque window while its panel " + windowPath(panel) + " shows");
    }

    void checkModalParent(const WWindow& window) {
        if (!window.hasWindowFlag(WWindow::kModalFlag)) return;
        const WWindow* parent = window.parent();
        if (parent == &root_) return;
        // A screen, or a panel spanning one (the front end's are 800 x 600 on
        // any display), holds its dialogs as the root would; a tool window,
        // which would cut them off and carry them about, does not, however
        // tall or wide it is.
        if (parent->width() >= kSmallestScreen.x && parent->height() >= kSmallestScreen.y) return;
        if (options_.modalParentAllowed && options_.modalParentAllowed(window, *parent)) return;
        fault(window, "modal dialog hangs from " + windowPath(*parent) + ", not the root or a screen");
    }

    struct DrawnTextPlace {
        const WWindow* window;
        Rect extent;
        std::string text;
    };

    WWindow& root_;
    const LayoutCheckOptions& options_;
    std::vector<LayoutFault> faults_;
    /// Every visible text's drawn extent, in drawing order.
    std::vector<DrawnTextPlace> texts_;
    /// Every frame a visible window's picture draws, in drawing order.
    std::vector<DrawnTextPlace> frames_;
};

}  // namespace

WWindow& inputScope(WWindow& root) {
    // Down the topmost window of each level: the deepest one running modally
    // takes the input; a window laid over a modal one takes it back.
    WWindow* scope = &root;
    for (WWindow* level = &root;;) {
        WWindow* top = nullptr;
        for (WWindow* child = level->lastChild(); child != nullptr; child = child->previous()) {
            if (child->isVisible() && child->width() > 0 && child->height() > 0) {
                top = child;
                break;
            }
        }
        if (top == nullptr) return *scope;
        if (top->hasWindowFlag(WWindow::kModalFlag)) scope = top;
        level = top;
    }
}

Picture paintedPicture(WWindow& root) {
    Picture picture;
    picture.width = root.width();
    picture.height = root.height();
    if (picture.width <= 0 || picture.height <= 0) return picture;
    Ref<Image32> image = makeRef<Image32>(Point(picture.width, picture.height));
    root.paint(DrawContext(image.get(), Rect(0, 0, picture.width, picture.height)));
    ImageLock lock(*image);
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x)
            picture.pixels.push_back(image->getPixel(Point(x, y)).word() & 0xFFFFFF);
    }
    return picture;
}

double contrastRatio(std::uint32_t a, std::uint32_t b) {
    const auto vector = [](std::uint32_t word) {
        return ColorVector(static_cast<float>(word >> 16 & 0xFF) / 255.0f,
                           static_cast<float>(word >> 8 & 0xFF) / 255.0f, static_cast<float>(word & 0xFF) / 255.0f);
    };
    return guicolour::contrast(vector(a), vector(b));
}

std::vector<LayoutFault> checkLayout(WWindow& root, const LayoutCheckOptions& options) {
    return Checker(root, options).run();
}

std::string shownText(const WWindow& window) {
    if (const auto* button = dynamic_cast<const WButton*>(&window)) {
        if (!button->label().empty()) return button->label().c_str();
    }
    if (const auto* speed = dynamic_cast<const WSpeedButton*>(&window)) return speed->label().c_str();
    if (const auto* entry = dynamic_cast<const WPullDownItem*>(&window)) return entry->itemText().c_str();
    // A list's row draws its own text, not the window's.
    if (const auto* row = dynamic_cast<const WStdItem*>(&window)) return row->itemText().c_str();
    if (!window.text().empty() || dynamic_cast<const WButton*>(&window) == nullptr) return window.text().c_str();
    // A face drawn as a picture carries its label as a caption child.
    for (const WWindow* child = window.firstChild(); child != nullptr; child = child->next()) {
        if (const auto* caption = dynamic_cast<const WText*>(child); caption != nullptr && caption->isVisible())
            return caption->text().c_str();
    }
    return std::string();
}

std::string windowPath(const WWindow& window) {
    std::vector<const WWindow*> chain;
    for (const WWindow* w = &window; w != nullptr && w->parent() != nullptr; w = w->parent()) chain.push_back(w);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const WWindow& w = **it;
        path += "/" + className(w);
        if (!w.name.empty()) {
            path += " '" + std::string(w.name.c_str()) + "'";
        } else if (const std::string text = shownText(w); !text.empty()) {
            path += " \"" + text.substr(0, 32) + "\"";
        }
        if (w.id != 0) path += " #" + std::to_string(w.id);
    }
    return path.empty() ? std::string("/") : path;
}

std::string describe(const std::vector<LayoutFault>& faults) {
    std::string text;
    for (const LayoutFault& f : faults) text += f.path + ": " + f.rule + "\n";
    return text;
}

WWindow* windowTakingClickAt(WWindow& root, const Point& screenPoint) {
    if (!root.contains(screenPoint)) return nullptr;
    WWindow* window = &root;
    Point p = screenPoint;
    for (;;) {
        WWindow* found = nullptr;
        for (WWindow* child = window->lastChild(); child != nullptr; child = child->previous()) {
            if (!child->isVisible() || (child->attributes() & WWindow::kMouseTransparent) != 0) continue;
            const Point local(p.x - child->rect().left, p.y - child->rect().top);
            if (child->hasWindowFlag(WWindow::kModalFlag) || child->contains(local)) {
                found = child;
                break;
            }
        }
        if (found == nullptr) return window;
        p = Point(p.x - found->rect().left, p.y - found->rect().top);
        window = found;
    }
}

}  // namespace guicheck
