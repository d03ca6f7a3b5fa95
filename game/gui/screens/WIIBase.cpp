/*
 * Shows one item entity in a cell and turns mouse input on it into click and drop events. Setting
 * another handle only marks the cell dirty; the next tick rebuilds count, name and help, and
 * drawing then uses those cached texts while the picture is looked up from the live entity. A left
 * press captures the mouse and puts a copy of the cell under it, enough movement makes it a drag,
 * and the release posts the drop with the window it landed on. A global flag, shared by the cells,
 * records that a press or drag is under way, so each path that ends one must clear it.
 */
#include "game/gui/screens/WIIBase.h"

#include <algorithm>

#include "common/GameCursors.h"
#include "common/Language.h"
#include "common/WPopupHelp.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WWindowManager.h"
#include "engine/render/Render.h"
#include "engine/render/SpriteDrawRecord.h"
#include "engine/sound/SoundManager.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/style/Style.h"
#include "game/entity/EntityLookup.h"

// Shared by the cells: onMouseWheel of any of them answers true while it is set, so a path that
// leaves it set affects them all.
std::uint8_t itemDragActive = 0;

namespace {

const int iiMouseEventType = registerEventType("IIMouse");
const int iiDragDropEventType = registerEventType("IIDragDrop");

constexpr std::int32_t kCountTextHeight = 12;
constexpr std::int32_t kInterfaceSoundOwner = -1;

}  // namespace

int IIMouseEvent::eventType() { return iiMouseEventType; }
int IIDragDropEvent::eventType() { return iiDragDropEventType; }

WIIBase::WIIBase(WWindow* parent, const Rect& rect, const EventCallback& mouseCallback,
                 const EventCallback& dropCallback)
    : WListItem(Point(rect.right - rect.left, rect.bottom - rect.top), EventCallback(), EventCallback()),
      mouseCallback(mouseCallback),
      dropCallback(dropCallback) {
    fillWidth = false;
    fillHeight = false;
    // Without a parent the cell is neither added nor placed here. List rows and the drag copy are
    // built this way and positioned by whoever takes them.
    if (parent != nullptr) {
        parent->addChild(this, false);
        moveTo(Point(rect.left, rect.top));
        setSize(Point(rect.right - rect.left, rect.bottom - rect.top));
    }
}

// The drag window must not outlast the cell that started it. After onClose has run, dragImageShown
// is 0 and this does nothing.
WIIBase::~WIIBase() {
    if (dragImageShown != 0) {
        itemDragActive = 0;
        removeDragImage();
    }
}

void WIIBase::setEntity(EntityHandle handle) {
    // An unchanged handle returns early, so a caller such as WIIHand::tick may pass it every tick
    // without forcing the texts to be rebuilt.
    if (handle.serial == item.serial && handle.index == item.index) return;
    item = handle;
    dirty = 1;
}

void WIIBase::tick() {
    if (dirty == 0) return;
    // Cleared before the rebuild, so a mark set while refreshText runs is kept for the next tick.
    dirty = 0;
    refreshText();
}

void WIIBase::refreshText() {
    Entity* entity = liveEntity(item);
    // A handle whose entity is gone is dropped here, and the count and texts then come out empty.
    if (entity == nullptr) item = EntityHandle();
    count = 0;
    nameText = String();
    if (entity != nullptr) {
        // Held at zero when the second number is larger: 5 and 2 give 3, 1 and 3 give 0.
        count = std::max(entity->getCount() - entity->getNLCount(), 0);
        // Custom names come from character and mission files: never markup.
        nameText = quoteMarkup(Language::entityName(
            Language::EntityKeys{entity->getCustomName(), entity->displayName, entity->isActor()}));
    }
    // A single item shows no number, and the drag copy never does.
    const bool showCount = count > 1 && isDragImage == 0;
    if (showCount) {
        String withCount;
        // Our own tags are added after the name was quoted. Quoting the finished text instead
        // would show these tags as plain characters.
        withCount.format("%s <Cw>x%d<C->", nameText.c_str(), count);
        nameText = withCount;
    }
    // A cell with no name and no suffix gets an empty help text rather than an empty piece of
    // markup.
    helpText = nameText.empty() && helpSuffix.empty() ? String() : markupHelpText(nameText + helpSuffix);
    countText = String();
    if (showCount) countText.format("x %d", count);
    invalidate();
}

void WIIBase::drawItemSprite(DrawContext& context) {
    Entity* entity = liveEntity(item);
    if (entity == nullptr || theWorld == nullptr) return;
    const std::uint16_t spriteId = entity->spriteIndex;
    // Index 0 means no picture here, and the upper bound keeps getSprite within the map's sprites.
    if (spriteId == 0 || spriteId >= theWorld->map.getSpriteCount()) return;
    Sprite* sprite = theWorld->map.getSprite(spriteId);
    Render* render = theWorld->map.getRender();
    if (sprite == nullptr || render == nullptr) return;
    const int sequence = sprite->findSequence(String(smallIcons != 0 ? "guismall" : "guibig"));
    if (sequence < 0) return;
    const SpriteSequence& found = sprite->getSequence(static_cast<std::uint16_t>(sequence));
    const SpriteAnimation* animation = sprite->getAnimation(found.animation);
    // The first cell of the animation gives the size used for centring.
    const SpriteCell* cell = animation != nullptr ? animation->cell(0, 0) : nullptr;
    if (cell == nullptr) return;
    const std::int32_t frameHeight = cell->extents.bottom - cell->extents.top;
    const std::int32_t frameWidth = cell->extents.right - cell->extents.left;
    const ColorVector lights[4] = {tint, tint, tint, tint};
    SpriteDrawRecord record;
    record.spriteId = spriteId;
    record.animation = found.animation;
    record.x = centreAcross != 0 ? (width() - frameWidth) / 2 : spriteOffset.x;
    // The height is always centred, with spriteOffset.y added: a picture 40 high in a cell 69 high
    // starts at 14.
    record.y = spriteOffset.y + (height() - frameHeight) / 2;
    record.cornerLights = lights;
    record.lightColour = tint;
    render->drawSpriteTo(&context, record);
}

void WIIBase::draw(DrawContext& context) {
    drawItemSprite(context);
    if (countText.empty()) return;
    Font* font = style() != nullptr ? style()->font_console : nullptr;
    if (font == nullptr) return;
    const std::int32_t top = smallIcons != 0 ? kSmallCountTop : kLargeCountTop;
    const std::int32_t textWidth = font->textSize(countText).x;
    const Rect box(0, top, width(), top + kCountTextHeight);
    font->setColour(ColorVector(1.0f, 1.0f, 1.0f));
    // Aligned to the right edge: a count 20 wide in a cell 67 wide starts at 47. In a 37-high row
    // the box from 25 to 37 ends exactly at the bottom.
    context.drawText(Point(box.right - textWidth, box.top), font, countText, &box);
}

bool WIIBase::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    if (button != 1 && button != 2) return true;
    if (button == 2 && hasWindowFlag(kCaptured)) {
        // A right click cancels the left drag; the capture waits for the release.
        removeDragImage();
        // Capture stays on, so the later release still comes here; with dragging at 0 it frees the
        // mouse and posts no drop.
        itemDragActive = 0;
        if (dragging != 0) {
            dragging = 0;
            setCursor(nullptr);
        }
        return true;
    }
    if (!pressSound.empty()) soundManager().play(kInterfaceSoundOwner, pressSound, false, 0);
    select();
    IIMouseEvent event(this, button, false, modifiers);
    mouseCallback.post(&event);
    if (button == 1 && dragDisabled == 0) {
        // Must be stored before showDragImage, which works out from it where the copy hangs on the
        // mouse.
        pressPoint = point;
        captureMouse();
        itemDragActive = 1;
        showDragImage();
    }
    return true;
}

bool WIIBase::onMouseMove(const Point& point, std::uint16_t) {
    if (dragDisabled != 0 || !hasWindowFlag(kCaptured) || dragging != 0) return true;
    const std::int64_t dx = static_cast<std::int64_t>(point.x) - pressPoint.x;
    const std::int64_t dy = static_cast<std::int64_t>(point.y) - pressPoint.y;
    // Compares squared distances in 64 bits, avoiding a root and overflow. A move of (6, 8) gives
    // exactly 100 and is still a click; (8, 7) gives 113 and starts the drag.
    if (dx * dx + dy * dy > static_cast<std::int64_t>(kDragThreshold) * kDragThreshold) {
        setCursor(gameCursors.hand.get());
        dragging = 1;
    }
    return true;
}

bool WIIBase::onMouseRelease(const Point& point, std::uint8_t, std::uint16_t) {
    itemDragActive = 0;
    if (!hasWindowFlag(kCaptured)) return true;
    releaseMouse();
    removeDragImage();
    // A press that never passed the threshold, or was cancelled by a right click, ends here
    // without a drop.
    if (dragging == 0) return true;
    dragging = 0;
    setCursor(nullptr);
    postDrop(point);
    return true;
}

// The window is looked up in screen coordinates, while the event keeps the cell's own. With the
// cell at (200, 100), a release at (-50, 30) is searched at (150, 130) but reported as (-50, 30).
void WIIBase::postDrop(const Point& point) {
    WWindow* root = getRoot();
    if (root == nullptr) return;
    const Point origin = screenOrigin();
    const Point screenPoint(origin.x + point.x, origin.y + point.y);
    if (!root->contains(screenPoint)) return;
    WWindow* target = root->deepestChildAt(screenPoint);
    // Over the bare root the item was dropped outside every window.
    if (target == nullptr || target == root) return;
    IIDragDropEvent event(this, target, point.x, point.y);
    dropCallback.post(&event);
}

// Only reports the click: it neither captures the mouse nor starts a drag.
bool WIIBase::onMouseDouble(const Point&, std::uint8_t button, std::uint16_t modifiers) {
    IIMouseEvent event(this, button, true, modifiers);
    mouseCallback.post(&event);
    return true;
}

bool WIIBase::onMouseWheel(const Point&, float, std::uint16_t) { return itemDragActive != 0; }

void WIIBase::onClose() {
    if (dragImageShown == 0) return;
    itemDragActive = 0;
    removeDragImage();
}

void WIIBase::showDragImage() {
    WWindowManager* manager = windowManager();
    if (manager == nullptr) return;
    // The copy has no callbacks and keeps the default large icons, even when a small list row is
    // dragged.
    auto* copy = new WIIBase(nullptr, Rect(0, 0, kDragImageWidth, kDragImageHeight), EventCallback(), EventCallback());
    copy->isDragImage = 1;
    copy->setEntity(item);
    copy->setStyle(style());
    // A cell of no size drags from its corner rather than dividing by zero.
    const std::int32_t offsetX = width() > 0 ? -(pressPoint.x * kDragImageWidth / width()) : 0;
    const std::int32_t offsetY = height() > 0 ? -(pressPoint.y * kDragImageHeight / height()) : 0;
    manager->setDragWindow(copy, Point(offsetX, offsetY));
    dragImageShown = 1;
}

void WIIBase::removeDragImage() {
    // Only the cell that put up the drag window takes it down, so closing another cell leaves a
    // running drag's image alone.
    if (dragImageShown == 0) return;
    dragImageShown = 0;
    if (WWindowManager* manager = windowManager()) manager->setDragWindow(nullptr, Point());
}

WIIList::WIIList(const EventCallback& mouseCallback, const EventCallback& dropCallback)
    : WIIBase(nullptr, Rect(0, 0, 67, 37), mouseCallback, dropCallback) {
    smallIcons = 1;
}

WIIList::~WIIList() = default;

WIIArmor::WIIArmor(WWindow* parent, const Rect& rect, const EventCallback& mouseCallback,
                   const EventCallback& dropCallback)
    : WIIBase(parent, rect, mouseCallback, dropCallback) {
    name = String("WIIArmor");
}

WIIArmor::~WIIArmor() = default;
