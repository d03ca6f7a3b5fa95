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

String markupHelpText(const String& markup) { return String("\x01") + markup; }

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
    if (text().empty()) {
        setVisible(false);
        return;
    }
    String body;
    if (text().c_str()[0] == kMarkupHelpMark) {
        body = String::fromSubstring(text(), 1);
    } else {
        String shown = Language::helpTexts.Find(text());
        if (shown.empty()) shown = text();
        // Table texts and help texts come from files: shown as written, markup and all.
        body = quoteMarkup(shown);
    }
    textList_->setText(String("<Jc>") + body, 0);
    const MarkupLayout& layout = textList_->markup();
    const std::int32_t left = layout.minAlignOffset();
    const std::int32_t right = layout.maxRight();
    const std::int32_t textHeight = std::min(layout.height(), kMaxTextHeight);
    setSize(Point(std::max(right - left, 0) + 6, textHeight + 4));
    textList_->setSize(Point(300, textHeight));

    if (const WWindow* owner = parent()) {
        Point at = topLeft();
        const bool above = at.y + kPointerGap > owner->height() - height();
        if (above) at = Point(at.x + 20, at.y - height() - kPointerGap);
        Point place(std::max(0, std::min(at.x, owner->width() - width())),
                    std::max(0, std::min(at.y + kPointerGap, owner->height() - height())));
        const WWindowManager* manager = windowManager();
        if (manager != nullptr && owner == manager) place = clearOf(manager->tooltipSubject(), place, above);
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
    const std::int32_t over = subject.top - kSubjectGap - height();
    const bool fitsBelow = below + height() <= owner->height();
    const bool fitsAbove = over >= 0;
    if (fitsAbove && (preferAbove || !fitsBelow)) return Point(place.x, over);
    if (fitsBelow) return Point(place.x, below);
    const std::int32_t left = subject.left - kSubjectGap - width();
    const std::int32_t x = left >= 0 ? left : std::min(subject.right + kSubjectGap, owner->width() - width());
    return Point(std::max(0, x), place.y);
}

void WPopupHelp::draw(DrawContext& context) {
    const Style* s = style();
    const ColorVector green = s != nullptr ? s->color_consoleGreen : ColorVector(0.0f, 1.0f, 0.0f);
    context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 150), 1, nullptr);
    Color outline = Style::toColor(green);
    outline.a = 200;
    context.rect(Rect(0, 0, width(), height()), outline, 0, nullptr);
}
