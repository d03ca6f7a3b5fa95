#include "common/WPopupHelp.h"

#include <algorithm>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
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
        if (at.y + kPointerGap > owner->height() - height()) {
            at = Point(at.x + 20, at.y - height() - kPointerGap);
        }
        const std::int32_t x = std::max(0, std::min(at.x, owner->width() - width()));
        const std::int32_t y = std::max(0, std::min(at.y + kPointerGap, owner->height() - height()));
        moveTo(Point(x, y));
    }
    textList_->moveTo(Point(3 - left, 2));
    setVisible(true);
}

void WPopupHelp::draw(DrawContext& context) {
    const Style* s = style();
    const ColorVector green = s != nullptr ? s->color_consoleGreen : ColorVector(0.0f, 1.0f, 0.0f);
    context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 150), 1, nullptr);
    Color outline = Style::toColor(green);
    outline.a = 200;
    context.rect(Rect(0, 0, width(), height()), outline, 0, nullptr);
}
