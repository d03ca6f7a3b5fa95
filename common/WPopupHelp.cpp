/*
 * Sizes, places and paints the hover help box. A change of text drives it: onTextChanged turns the
 * text into markup, lets the text list lay it out, fits the window around the result, picks a
 * place and only then shows the box. The window's own top left corner is an input to that step, so
 * it has to be moved to the pointer before each new text; otherwise the box starts from where it
 * was last put. When the parent is the window manager, the place is corrected twice, first against
 * the described control and then against its neighbours.
 */
#include "common/WPopupHelp.h"

#include <algorithm>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"

namespace {

// No help key or typed text starts with a control character.
constexpr char kMarkupHelpMark = '\x01';

}  // namespace

// onTextChanged recognises the mark as the first character, cuts off just that one and skips the
// table lookup.
String markupHelpText(const String& markup) { return String("\x01") + markup; }

// Without a style the list gets no font and keeps its own colour, and draw falls back to plain
// green.
WPopupHelp::WPopupHelp(Style* style) : WWindow(nullptr) {
    setStyle(style);
    setAttribute(kMouseTransparent, true);
    setVisible(false);
    Font* font = style != nullptr ? style->font_console : nullptr;
    textList_ = new WTextList(this, Rect(6, 2, 300, 10), font);
    if (style != nullptr) textList_->setColor(style->color_consoleGreen, false);
}

WPopupHelp::~WPopupHelp() = default;

void WPopupHelp::onTextChanged() {
    // Size and place stay as they were, since no layout is done for an empty text.
    if (text().empty()) {
        setVisible(false);
        return;
    }
    String body;
    if (text().c_str()[0] == kMarkupHelpMark) {
        body = String::fromSubstring(text(), 1);
    } else {
        // An empty result counts as "no such key", and the text itself is shown.
        String shown = Language::helpTexts.Find(text());
        if (shown.empty()) shown = text();
        // Table texts and help texts come from files: shown as written, markup and all.
        body = quoteMarkup(shown);
    }
    // The centring tag is added after the quoting, so it still works as markup.
    textList_->setText(String("<Jc>") + body, 0);
    const MarkupLayout& layout = textList_->markup();
    // Centred lines begin somewhere inside the 300 wide list, and the box takes only the span they
    // use. With lines from 100 to 200 the box is 106 wide, and the list is later moved to x = -97,
    // which leaves 3 pixels free on both sides.
    const std::int32_t left = layout.minAlignOffset();
    const std::int32_t right = layout.maxRight();
    const std::int32_t textHeight = std::min(layout.height(), kMaxTextHeight);
    setSize(Point(std::max(right - left, 0) + 6, textHeight + 4));
    // The width stays 300, as it was for the layout just measured; another width would shift the
    // centred lines away from left and right.
    textList_->setSize(Point(300, textHeight));

    if (const WWindow* owner = parent()) {
        Point at = topLeft();
        // With a parent 600 high, a box 24 high and the pointer at y = 550, 582 exceeds 576 and
        // the box goes above. The gap taken off here is added back below: 494 + 32 = 526, so the
        // box ends level with the pointer, 20 pixels to its right.
        const bool above = at.y + kPointerGap > owner->height() - height();
        if (above) at = Point(at.x + 20, at.y - height() - kPointerGap);
        // The outer max with 0 wins, so a box larger than its parent keeps its top left corner in
        // view.
        Point place(std::max(0, std::min(at.x, owner->width() - width())),
                    std::max(0, std::min(at.y + kPointerGap, owner->height() - height())));
        const WWindowManager* manager = windowManager();
        if (manager != nullptr && owner == manager) {
            place = clearOf(manager->tooltipSubject(), place, above);
            place = awayFromNeighbours(manager->tooltipSubject(), manager->tooltipNeighbours(), place);
        }
        moveTo(place);
    }
    textList_->moveTo(Point(3 - left, 2));
    setVisible(true);
}

Point WPopupHelp::clearOf(const Rect& subject, Point place, bool preferAbove) const {
    const WWindow* owner = parent();
    const Rect box(place.x, place.y, place.x + width(), place.y + height());
    if (owner == nullptr || subject.isEmpty() || box.intersected(subject).isEmpty()) return place;
    // Beside the pointer the box may still lie on the control it describes
    // (a tall one, or one the box was pushed back onto at the screen's edge):
    // it goes above or below the control, else to its side, inside the parent.
    const std::int32_t below = subject.bottom + kSubjectGap;
    // In a parent 600 high, a box 24 high and a subject from 10 to 590 give over = -18 and below =
    // 594, which would end at 618: neither fits and the side is used.
    const std::int32_t over = subject.top - kSubjectGap - height();
    const bool fitsBelow = below + height() <= owner->height();
    const bool fitsAbove = over >= 0;
    if (fitsAbove && (preferAbove || !fitsBelow)) return Point(place.x, over);
    if (fitsBelow) return Point(place.x, below);
    const std::int32_t left = subject.left - kSubjectGap - width();
    // Left is preferred; the right side is held to the parent's edge, even where that leaves an
    // overlap.
    const std::int32_t x = left >= 0 ? left : std::min(subject.right + kSubjectGap, owner->width() - width());
    return Point(std::max(0, x), place.y);
}

Point WPopupHelp::awayFromNeighbours(const Rect& subject, const std::vector<Rect>& neighbours, Point place) const {
    const WWindow* owner = parent();
    if (owner == nullptr) return place;
    const auto boxAt = [this](Point at) { return Rect(at.x, at.y, at.x + width(), at.y + height()); };
    const auto covers = [&](const Rect& box, const Rect& other) { return !box.intersected(other).isEmpty(); };
    const auto coversAny = [&](const Rect& box) {
        return std::any_of(neighbours.begin(), neighbours.end(), [&](const Rect& r) { return covers(box, r); });
    };
    if (!coversAny(boxAt(place))) return place;
    // Another control lies under the box: the nearest place beside the edges of
    // the controls around that covers none of them (nor the described one);
    // where every place covers one, the box stays where it was.
    std::vector<std::int32_t> xs{place.x, subject.left - kSubjectGap - width(), subject.right + kSubjectGap};
    // Each x is tried with each y, so two neighbours make 7 times 7 places. The entries for place
    // itself allow a move along one axis only.
    std::vector<std::int32_t> ys{place.y, subject.top - kSubjectGap - height(), subject.bottom + kSubjectGap};
    for (const Rect& r : neighbours) {
        xs.push_back(r.left - kSubjectGap - width());
        xs.push_back(r.right + kSubjectGap);
        ys.push_back(r.top - kSubjectGap - height());
        ys.push_back(r.bottom + kSubjectGap);
    }
    const std::int32_t maxX = std::max(0, owner->width() - width());
    const std::int32_t maxY = std::max(0, owner->height() - height());
    bool found = false;
    Point best = place;
    std::int64_t bestDistance = 0;
    for (std::int32_t y : ys) {
        for (std::int32_t x : xs) {
            // Clamping comes before the test, because a place pushed back inside may cover a
            // control again.
            const Point at(std::clamp(x, 0, maxX), std::clamp(y, 0, maxY));
            const Rect box = boxAt(at);
            if ((!subject.isEmpty() && covers(box, subject)) || coversAny(box)) continue;
            const std::int64_t dx = at.x - place.x;
            const std::int64_t dy = at.y - place.y;
            const std::int64_t distance = dx * dx + dy * dy;
            // On equal distances the earlier place stays. The unchanged y is tried first, so a
            // sideways move beats an equally long vertical one.
            if (!found || distance < bestDistance) {
                found = true;
                best = at;
                bestDistance = distance;
            }
        }
    }
    return best;
}

void WPopupHelp::draw(DrawContext& context) {
    const Style* s = style();
    const ColorVector green = s != nullptr ? s->color_consoleGreen : ColorVector(0.0f, 1.0f, 0.0f);
    context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 150), 1, nullptr);
    Color outline = Style::toColor(green);
    outline.a = 200;
    context.rect(Rect(0, 0, width(), height()), outline, 0, nullptr);
}
