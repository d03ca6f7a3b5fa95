/*
 * Draws one hand of a character as a large button with its item, ammunition gauge, firing mode,
 * action cost and aimed-shot toggle. Each tick reads the holder and the held item afresh and
 * compares the values with cached ones; differences mark the texts dirty or also rebuild the help
 * lines, and drawing works mostly from the cache. Clicks change nothing on the item directly:
 * aiming requests are queued at the owning client, and the next ticks show whatever the item then
 * reports. Unlike the plain item cell, the hand reports its click on release, and shows the drag
 * image only once the drag has really begun.
 */
#include "game/gui/screens/WIIHand.h"

#include <algorithm>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/profile/Profile.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/combat/CombatText.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WTarget.h"
#include "game/net/Client.h"

namespace {

// The order is fixed by draw(): even entries are the pressed look and odd ones the raised look.
// The pairs are the plate, the gauge frame, the toggle when off and the toggle when on. Both hands
// must keep the same order.
constexpr const char* kLeftHandImages[8] = {"gui/btn/lhand_dn",   "gui/btn/lhand_up",   "gui/btn/lhand_dna",
                                            "gui/btn/lhand_upa",  "gui/btn/lhand_dnt0", "gui/btn/lhand_upt0",
                                            "gui/btn/lhand_dnt1", "gui/btn/lhand_upt1"};
constexpr const char* kRightHandImages[8] = {"gui/btn/rhand_dn",   "gui/btn/rhand_up",   "gui/btn/rhand_dna",
                                             "gui/btn/rhand_upa",  "gui/btn/rhand_dnt0", "gui/btn/rhand_upt0",
                                             "gui/btn/rhand_dnt1", "gui/btn/rhand_upt1"};
// Serves both as the toggle's clickable area and as the place where draw() paints its picture, so
// the two cannot drift apart.
const Rect kTargetToggleRect(117, 47, 138, 66);
const Point kGaugeFramePoint(129, 5);

ColorVector times(const ColorVector& a, const ColorVector& b) { return ColorVector(a.r * b.r, a.g * b.g, a.b * b.b); }

std::uint8_t gaugeChannel(float value) {
    const float scaled = value * 255.0f;
    // Written as a negated test so that NaN also gives 0. Both ends are cut before the cast, since
    // converting a float outside the byte's range is undefined; 0.5 becomes 127.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

void drawScaledImage(DrawContext& context, Image* image, Point at, const ColorVector& colour) {
    if (image == nullptr) return;
    if (Palette* palette = image->palette()) {
        // Shading and scale are set again for each draw, so the result does not depend on how the
        // image was last drawn. An image without a palette is drawn untinted.
        palette->resetShading();
        palette->setColorScale(colour);
    }
    context.drawImage(image, at, nullptr, nullptr);
}

String handHelp(const char* key) { return Language::helpTexts.Find(String(key)); }

}  // namespace

// ---- WCheck ----------------------------------------------------------------------

WCheck::WCheck(WWindow* parent, const Rect& rect, const EventCallback& onChange, const EventCallback& otherCallback,
               bool checked)
    : WCheckBox(parent, rect, onChange, String(), checked), otherCallback(otherCallback) {}

WCheck::~WCheck() = default;

// The right and bottom edges lie outside: in a box 21 wide, x may be 0 to 20.
bool WCheck::contains(const Point& point) const {
    return point.x >= 0 && point.x < width() && point.y >= 0 && point.y < height();
}

bool WCheck::onMousePress(const Point&, std::uint8_t button, std::uint16_t) {
    pressedButton = button;
    if (button != 1 && button != 2) return true;
    // The state has not changed yet at the press, so the sound is chosen for the change that a
    // left release would make.
    const String& sound = isChecked() ? uncheckSound : checkSound;
    if (!sound.empty()) controls::playSound(sound);
    captureMouse();
    pressedLook = true;
    invalidate();
    return true;
}

bool WCheck::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t) {
    // Only the button pressed last may finish the click, and only while the mouse is still
    // captured.
    if (button != pressedButton || !hasWindowFlag(kCaptured)) return true;
    pressedLook = false;
    releaseMouse();
    invalidate();
    // Letting go outside the box cancels the click, after the pressed look and the capture have
    // been undone.
    if (!contains(point)) return true;
    if (button == 1) {
        setChecked(!isChecked(), true);
    } else {
        // A right click leaves the box as it is and passes its present state to the second
        // callback.
        CheckBoxChangeEvent event(this, isChecked());
        otherCallback.post(&event);
    }
    return true;
}

// ---- WIIHand -----------------------------------------------------------------------

WIIHand::WIIHand(WWindow* parent, Client* owner, const Rect& rect, const EventCallback& mouseCallback,
                 const EventCallback& dropCallback, std::int32_t handIndex)
    : WIIBase(parent, rect, mouseCallback, dropCallback), owner(owner), handIndex(handIndex) {
    const char* const* names = handIndex == 0 ? kLeftHandImages : kRightHandImages;
    for (std::size_t i = 0; i < images.size(); ++i) images[i] = imageFormatManager().getImage(String(names[i]), false);
    // The hand takes its size from the plate image; if that is missing, the size given by rect
    // stays.
    if (images[0] != nullptr) setSize(images[0]->size());
    targetToggle = new WCheck(this, kTargetToggleRect, EventCallback(this, &WIIHand::onTargetToggled),
                              EventCallback(this, &WIIHand::onTargetMenu), false);
    // Hidden until tick() finds an item that can be aimed.
    targetToggle->hide();
    targetToggle->helpText = handHelp("hand_target") + String("\n") + handHelp("right_target");
    targetToggle->checkSound = String("sound/game/BUTN_Target.wav");
}

WIIHand::~WIIHand() = default;

// Only the actor is stored here; the item in the hand follows at the next tick.
void WIIHand::setActor(EntityHandle handle) {
    if (handle.serial == actor.serial && handle.index == actor.index) return;
    actor = handle;
    dirty = 1;
}

bool WIIHand::aimedShotsForbidden() {
    Entity* character = liveEntity(actor);
    return character != nullptr && character->getAttributes().optionalTraits.has(kNoAimedShotTrait);
}

// Null unless the held item still exists, is a weapon and is in a targeted mode, so callers need
// just one test.
Entity* WIIHand::aimableWeapon() {
    Entity* weapon = liveEntity(item);
    return weapon != nullptr && weapon->isWeapon() && weapon->isTargetedMode() ? weapon : nullptr;
}

// Two marks are used: dirty alone rebuilds the texts, while changed also rebuilds the help lines
// through updateHelp, which sets dirty itself.
void WIIHand::tick() {
    static Profile section("WIIHand::onTick");
    ProfileScope scope(&section);
    bool changed = false;
    Entity* character = liveEntity(actor);
    if (character == nullptr) actor = EntityHandle();
    Entity* nullEntity = theWorld != nullptr ? theWorld->getNullEntity() : nullptr;
    // The world's null entity takes the place of a missing character or item, so the queries below
    // need no separate branch for an empty hand.
    Entity* holder = character != nullptr ? character : nullEntity;
    if (holder == nullptr) return;

    const EntityHandle held = holder->getHandItem(handIndex);
    // Compared before setEntity, which overwrites item and would hide the difference.
    if (held.serial != item.serial || held.index != item.index) changed = true;
    setEntity(held);
    Entity* heldEntity = liveEntity(item);
    Entity* thing = heldEntity != nullptr ? heldEntity : nullEntity;

    capacity = std::max(thing->getMagazineCapacity(), 0);
    const std::int32_t loaded = thing->getAmmoCount();
    // -1 marks an item without a magazine and 0 an empty one; 5 rounds of 20 give 0.25. draw() and
    // warningColour depend on these two special values.
    const float ratio = capacity > 0 ? static_cast<float>(loaded) / static_cast<float>(capacity) : -1.0f;
    if (ratio != ammoRatio) {
        ammoRatio = ratio;
        dirty = 1;
    }
    // Also set for things that hold no ammunition at all, which is why draw() tests capacity along
    // with it.
    const std::uint8_t empty = loaded <= 0 ? 1 : 0;
    if (empty != outOfAmmo) {
        outOfAmmo = empty;
        changed = true;
    }

    String mode;
    const String verb = thing->getUseVerb();
    if (!verb.empty()) {
        // The item's verb selects the text through the key "mode_" plus verb. An item without a
        // verb, or a verb without a text, leaves the mode empty and draw() skips it.
        mode = Language::weaponTexts.Find(String("mode_") + verb);
        if (!mode.empty()) mode.toUpper();
    }
    if (mode != modeText) {
        modeText = mode;
        dirty = 1;
    }
    modeCount = thing->getModeCount();

    const std::uint8_t canAim = thing->isTargetedMode() && !aimedShotsForbidden() ? 1 : 0;
    if (canAim != targetable) {
        targetable = canAim;
        targetToggle->setVisible(canAim != 0);
        dirty = 1;
    }
    // The item decides, not the box: a click the item does not take up is undone here at a later
    // tick.
    if (targetable != 0) targetToggle->setChecked(thing->isTargetedShot(actor), false);
    // A hidden toggle can still be checked from an earlier weapon, so visibility counts as well.
    const std::uint8_t aim = targetToggle->isChecked() && targetToggle->isVisible() ? 1 : 0;
    if (aim != aimOn) {
        aimOn = aim;
        changed = true;
    }

    Entity* brain = character != nullptr ? liveEntity(character->attached) : nullptr;
    // The aimed location is read from the entity attached to the character; -1 stands for none.
    const std::int32_t location = brain != nullptr ? brain->getSentryLocation() : -1;
    if (location != aimLocation) {
        aimLocation = location;
        changed = true;
    }
    const std::int32_t cost = thing->getActionCost(actor);
    if (cost != apCost) {
        apCost = cost;
        dirty = 1;
    }
    const std::uint8_t active = holder->getCurrentHand() == handIndex ? 1 : 0;
    if (active != isActiveHand) {
        isActiveHand = active;
        dirty = 1;
    }
    // Code 0 is the only answer that counts as allowed.
    const std::uint8_t allowed = holder->checkItemAllowed(item, 0).code == 0 ? 1 : 0;
    if (allowed != usable) {
        usable = allowed;
        dirty = 1;
        changed = true;
    }
    const std::uint8_t broken = thing->isBroken() ? 1 : 0;
    if (broken != locked) {
        locked = broken;
        dirty = 1;
        changed = true;
    }

    std::int32_t stacks = 0;
    if (heldEntity != nullptr && character != nullptr) {
        for (EntityHandle entry : character->getInventory(false)) {
            Entity* other = liveEntity(entry);
            // The held item itself is skipped, so that it is not matched with itself.
            if (other != nullptr && other != heldEntity && heldEntity->canMergeWith(entry)) stacks = other->getCount();
        }
        // Adds one for the item in the hand: a single matching entry of 4 is shown as x5. Without
        // a match the count stays 0 and nothing is drawn.
        if (stacks != 0) ++stacks;
    }
    if (stacks != stackCount) {
        stackCount = stacks;
        dirty = 1;
    }

    // Must come before the base tick, so that the new suffix enters the help text in this same
    // tick.
    if (changed) updateHelp();
    WIIBase::tick();
}

void WIIHand::updateHelp() {
    String help;
    // Each line begins with a break because refreshText puts the suffix directly after the item's
    // name.
    auto line = [&help](const String& text) { help += String("\n") + text; };
    if (aimOn != 0) {
        String aim = handHelp("hand_aim");
        aim.replaceAll(String("<loc>"), getBodyLocationText(actor, aimLocation));
        line(aim);
    }
    // Only the first obstacle is named: an item that may not be used says so even if it is also
    // broken, and neither case offers reloading or another mode.
    if (usable == 0) {
        line(handHelp("hand_cantuse"));
    } else if (locked != 0) {
        line(handHelp("hand_broken"));
    } else {
        // An empty magazine gives the out-of-ammunition line and the reload line but no mode line;
        // a loaded weapon with several modes gives reload and mode.
        if (capacity > 0) {
            if (outOfAmmo != 0) line(handHelp("hand_outammo"));
            line(handHelp("hand_reload"));
        }
        if (outOfAmmo == 0 && modeCount > 1) line(handHelp("hand_cyclem"));
    }
    line(handHelp("hand_swap"));
    helpSuffix = help;
    dirty = 1;
}

// The steps build on each other in this order. White turns to (1.5, 0, 0) for an unusable item,
// and to (0.45, 0, 0) if it is also broken. The exact test against 0 works because 0 divided by
// the capacity is exactly 0, while -1 never matches.
ColorVector WIIHand::warningColour(ColorVector colour) const {
    if (usable == 0) colour = ColorVector(colour.r * 1.5f, 0.0f, 0.0f);
    if (locked != 0) colour = ColorVector(colour.r * 0.3f, colour.g * 0.3f, colour.b * 0.3f);
    if (ammoRatio == 0.0f) colour = ColorVector(colour.r, colour.g * 0.5f, colour.b * 0.5f);
    return colour;
}

void WIIHand::drawGauge(DrawContext& context, Point offset) {
    const std::int32_t bars = static_cast<std::int32_t>(std::clamp(ammoRatio, 0.0f, 1.0f) * kGaugeRows);
    const ColorVector green = style() != nullptr ? times(style()->color_consoleGreen, tint) : tint;
    const Color colour(gaugeChannel(green.r), gaugeChannel(green.g), gaugeChannel(green.b), 255);
    for (std::int32_t i = 0; i <= kGaugeRows; ++i) {
        // Lights every second row from the bottom up, which gives separate strokes two pixels
        // wide. With bars at 5, rows 0, 2 and 4 are drawn at heights 44, 42 and 40.
        if (i >= bars || i % 2 != 0) continue;
        const std::int32_t y = offset.y + 44 - i;
        context.setPixel(Point(offset.x + 134, y), colour, nullptr);
        context.setPixel(Point(offset.x + 135, y), colour, nullptr);
    }
}

void WIIHand::draw(DrawContext& context) {
    if (liveEntity(actor) == nullptr) return;
    // While pressed, the item, texts and gauge move 3 pixels left; the plate stays in place and
    // changes its image instead.
    const Point offset = pressed != 0 ? Point(-3, 0) : Point(0, 0);
    spriteOffset = offset;
    tint = isActiveHand != 0 ? ColorVector(1.0f, 1.0f, 1.0f) : ColorVector(0.5f, 0.5f, 0.5f);
    Entity* held = liveEntity(item);
    ColorVector frame(1.0f, 1.0f, 1.0f);
    // The plate carries the warning colour only for an empty or unarmed hand. With a real item the
    // warning goes to the item's picture further down.
    if (held == nullptr || held->isUnarmedWeapon()) frame = warningColour(frame);
    const ColorVector scale = times(frame, tint);
    const std::size_t down = pressed != 0 ? 0 : 1;
    drawScaledImage(context, images[down].get(), Point(0, 0), scale);
    if (ammoRatio >= 0.0f) drawScaledImage(context, images[2 + down].get(), kGaugeFramePoint, scale);
    if (targetable != 0) {
        // Checked and raised gives 6 + 1, the last image; unchecked and pressed gives 4.
        const std::size_t toggle = (targetToggle->isChecked() ? 6 : 4) + down;
        drawScaledImage(context, images[toggle].get(), Point(kTargetToggleRect.left, kTargetToggleRect.top), scale);
    }

    Style* look = style();
    Font* medium = look != nullptr ? look->font_medium : nullptr;
    // The other hand's texts dim less than its face: at the face's half
    // they sank into its plate.
    const ColorVector textTint = isActiveHand != 0 ? tint : ColorVector(0.75f, 0.75f, 0.75f);
    const ColorVector text = look != nullptr ? times(look->color_qelText, textTint) : textTint;
    // A negative align starts at the left edge, 0 centres and a positive one ends at the right.
    // Centring a text 50 wide in a box 130 wide shifts it by 40. A missing font or an empty text
    // draws nothing.
    auto put = [&](Font* font, const ColorVector& colour, const String& s, const Rect& box, int align) {
        if (font == nullptr || s.empty()) return;
        const std::int32_t w = font->textSize(s).x;
        std::int32_t x = box.left;
        if (align > 0) x = box.right - w;
        if (align == 0) x = box.left + (box.right - box.left - w) / 2;
        font->setColour(colour);
        context.drawText(Point(x, box.top), font, s, &box);
    };
    if (apCost > 0) {
        String cost;
        cost.format("%d%s", apCost, Language::weaponTexts.Find(String("mode_AP")).c_str());
        put(medium, text, cost, Rect(offset.x + 7, offset.y + 52, offset.x + 137, offset.y + 68), -1);
    }
    // A medium font implies a style, so look can be used below without another test. A mode text
    // wider than the hand less 10 pixels changes to font_lite, if there is one.
    if (!modeText.empty() && medium != nullptr) {
        Font* font =
            medium->textSize(modeText).x > width() - 10 && look->font_lite != nullptr ? look->font_lite : medium;
        put(font, text, modeText,
            Rect(offset.x + kModeRect.left, offset.y + kModeRect.top, offset.x + kModeRect.right,
                 offset.y + kModeRect.bottom),
            1);
    }
    if (outOfAmmo == 0 && capacity > 0) drawGauge(context, offset);
    // Shares the hand with the gauge by never appearing for items that have a magazine.
    if (stackCount != 0 && capacity == 0) {
        String count;
        count.format("x%d", stackCount);
        put(medium, text, count, Rect(offset.x + 7, offset.y + 6, offset.x + 77, offset.y + 22), -1);
    }
    // Changed only now, because the plate, the texts and the gauge above need the plain tint. The
    // base draw then uses it for the item's picture.
    tint = warningColour(tint);
    WIIBase::draw(context);
    // Drawn after the base so that the notice lies over the item's picture.
    if (outOfAmmo != 0 && capacity > 0) {
        put(medium, ColorVector(text.r * 5.0f, text.g * 5.0f, text.b * 5.0f),
            Language::gameTexts.Find(String("desc_noammo")),
            Rect(offset.x + 4, offset.y + 27, offset.x + 134, offset.y + 43), 0);
    }
}

bool WIIHand::onMousePress(const Point& point, std::uint8_t, std::uint16_t) {
    if (!pressSound.empty()) soundManager().play(-1, pressSound, false, 0);
    // A second button pressed during a capture does not restart the press or move pressPoint,
    // which the drag threshold is measured from.
    if (!hasWindowFlag(kCaptured)) {
        pressed = 1;
        pressPoint = point;
        invalidate();
        captureMouse();
        itemDragActive = 1;
    }
    select();
    return true;
}

bool WIIHand::onMouseMove(const Point& point, std::uint16_t modifiers) {
    if (hasWindowFlag(kCaptured)) {
        // The button rises when the mouse leaves the hand and sinks again when it returns, as long
        // as the capture lasts.
        const std::uint8_t inside = contains(point) ? 1 : 0;
        if (inside != pressed) {
            pressed = inside;
            invalidate();
        }
    }
    const std::uint8_t wasDragging = dragging;
    WIIBase::onMouseMove(point, modifiers);
    // The base sets dragging once the threshold is passed; comparing with the earlier value shows
    // the image once, not on each move.
    if (wasDragging == 0 && dragging != 0) showDragImage();
    return true;
}

bool WIIHand::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    if (!hasWindowFlag(kCaptured)) return true;
    pressed = 0;
    invalidate();
    removeDragImage();
    if (contains(point)) {
        // Set before the event is posted, so a handler can tell a click on the mode text from one
        // elsewhere on the hand.
        releasedOnMode = kModeRect.contains(point);
        IIMouseEvent event(this, button, false, modifiers);
        mouseCallback.post(&event);
    }
    releaseMouse();
    itemDragActive = 0;
    // Comes after the click event, so a drag that ends inside the hand reports the click first and
    // then tries the drop.
    if (dragging != 0) {
        dragging = 0;
        setCursor(nullptr);
        postDrop(point);
    }
    return true;
}

// Everything is checked again at the click, since the item or actor may have changed after the
// toggle was last updated.
void WIIHand::onTargetToggled(CheckBoxChangeEvent* event) {
    if (aimedShotsForbidden()) return;
    Entity* weapon = aimableWeapon();
    if (weapon == nullptr || owner == nullptr) return;
    owner->queueSetTargetedShot(actor, item, event->checked ? 1u : 0u);
}

void WIIHand::onTargetMenu(CheckBoxChangeEvent*) {
    if (aimedShotsForbidden()) return;
    if (!targetToggle->isChecked() && aimableWeapon() != nullptr) {
        // Choosing a location implies aiming, so aiming is switched on first, and the request is
        // queued here before the picker opens.
        targetToggle->setChecked(true, false);
        if (owner != nullptr) owner->queueSetTargetedShot(actor, item, 1u);
    }
    WGameMain* main = WGameMain::current();
    if (main != nullptr && main->worldView != nullptr) openTargetPicker(*main->worldView, actor, EntityHandle(), owner);
}
