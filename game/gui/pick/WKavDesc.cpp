/*
 * Fills a panel with a title, a modifier line, a description and a picture, and lays them out
 * around the picture's width. Texts looked up by key, an entity's texts and direct calls all end
 * in setContents, which does the layout and asks for a redraw. selectEntry adds a highlight on a
 * matching sibling text; that sibling is looked up by key each time, because it may be gone by the
 * next call.
 */
#include "game/gui/pick/WKavDesc.h"

#include <algorithm>

#include "common/Language.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"

namespace {

const ColorVector kKavInk(20.0f / 255.0f, 20.0f / 255.0f, 0.0f);
const ColorVector kKavBlack(0.0f, 0.0f, 0.0f);

}  // namespace

WKavDesc::WKavDesc(WWindow* parent, const Point& position)
    : WWindow(parent, Rect(position.x, position.y, position.x + kWidth, position.y + kHeight)) {
    picture = new WPicture(this, Rect(146, 47, 284, 172), String());
    title = new WQELText(this, Rect(12, 9, 287, 39), String(), 0);
    description = new WTextList(this, Rect(10, 47, 158, 172), controls::styleOf(*this).font_console);
    description->setVerticalCentre(false);
    description->setColor(kKavInk, false);
    modLine = new WQELText(this, Rect(8, 25, 283, 35), String(), 1);
}

WKavDesc::~WKavDesc() = default;

void WKavDesc::draw(DrawContext& context) {
    context.rect(kRule, Color(0, 0, 0, kRuleAlpha), 1, nullptr);
    // The picture's palette is shared through the image cache; a list row or a
    // tinted picture may have left its shading changed.
    if (Image* image = picture->image()) {
        if (Palette* palette = image->palette()) palette->resetShading();
    }
}

void WKavDesc::setContents(const String& titleText, const String& descriptionText, const String& modifier,
                           const String& imagePath) {
    picture->setImage(imagePath, false);
    std::int32_t imageWidth = 0;
    if (Image* image = picture->image()) {
        picture->show();
        imageWidth = image->width();
    } else {
        picture->hide();
    }
    // The picture gets a margin of 10 in all, then limits. An image 138 wide gives a box of 148,
    // one 100 wide is raised from 110 to 120, and one 200 wide is cut from 210 to 170. Without an
    // image the box is 50.
    const std::int32_t boxWidth =
        std::max(std::min(imageWidth + 10, kMaxPictureBox), imageWidth > 0 ? kMinPictureBox : kEmptyPictureBox);
    picture->setWidth(boxWidth);
    picture->setX(width() - boxWidth);

    const Style& style = controls::styleOf(*this);
    title->setFont(style.font_tallThin);
    title->setColor(kKavBlack);
    title->setText(titleText);

    // The text takes what the box leaves, plus 5. In a panel 288 wide, a box of 170 leaves a
    // description 123 wide, and the empty box of 50 leaves 243.
    description->setWidth(width() - boxWidth + 5);
    description->scrollBar()->setColor(kKavBlack);
    description->setText(descriptionText);

    modLine->setFont(style.font_console);
    modLine->setColor(kKavBlack);
    modLine->setText(modifier);
    invalidate();
}

void WKavDesc::showKey(const String& key) {
    const Dictionary& texts = Language::gameTexts;
    setContents(texts.Find(String("name_") + key), texts.Find(String("desc_") + key), texts.Find(String("mod_") + key),
                String("gui/kav/") + key);
}

void WKavDesc::showEntity(Entity* entity) {
    if (entity == nullptr) {
        setContents(String(), String(), String(), String());
        return;
    }
    const Language::EntityKeys keys{entity->getCustomName(), entity->displayName, entity->isActor()};
    setContents(Language::entityName(keys), Language::entityDescription(keys), String(), String());
}

WQELSelectText* WKavDesc::siblingNamed(const String& key) const {
    if (parent() == nullptr) return nullptr;
    // Other kinds of children, this panel among them, fail the cast and are skipped. If several
    // texts share a name, the first one wins.
    for (WWindow* child = parent()->firstChild(); child != nullptr; child = child->next()) {
        auto* text = dynamic_cast<WQELSelectText*>(child);
        if (text != nullptr && text->name == key) return text;
    }
    return nullptr;
}

WQELSelectText* WKavDesc::highlighted() const { return hasHighlight_ ? siblingNamed(highlightedKey_) : nullptr; }

void WKavDesc::selectEntry(const String& key) {
    // Only this method writes currentKey_; showKey, showEntity and setContents leave it alone. It
    // starts empty, so an empty key does nothing at first.
    if (key == currentKey_) return;
    WQELSelectText* found = siblingNamed(key);
    // Must run before highlightedKey_ is overwritten below, since it searches by the old key. If
    // the old sibling has gone, the result is null and nothing is switched off.
    WQELSelectText* old = highlighted();
    if (found != old) {
        if (old != nullptr) old->setHighlighted(false);
        if (found != nullptr) found->setHighlighted(true);
    }
    // The key is stored even when no sibling carries it; this flag then keeps highlighted()
    // returning null.
    hasHighlight_ = found != nullptr;
    highlightedKey_ = key;
    currentKey_ = key;
    showKey(key);
}
