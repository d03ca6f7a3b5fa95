/*
 * Shows an entity as a sprite figure, as an item's name and description, or as a character sheet.
 * The figure and the sheet hold a handle, look the entity up again on each tick, and remember what
 * they last showed so that they redraw only on a change. The sheet contains a figure and passes
 * its handle on to it. The item display works differently: setItem builds its texts once, and
 * later changes to the item do not show until it is called again.
 */
#include "game/gui/screens/WEntityDisplay.h"

#include <algorithm>
#include <cmath>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/WText.h"
#include "engine/render/Render.h"
#include "engine/render/SpriteDrawRecord.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/style/Style.h"
#include "game/core/ActorStatus.h"
#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"

namespace {

// Gathers what the Language name and description lookups need. The entity is dereferenced at once,
// so callers check for null first.
Language::EntityKeys readoutKeys(Entity* entity) {
    return Language::EntityKeys{entity->getCustomName(), entity->displayName, entity->isActor()};
}

/// The console green as a filled rule's byte colour.
Color consoleRuleColour(const ColorVector& green) {
    // Clamped before the narrowing to a byte: a channel of 1.5 gives 382 and then 255, where a
    // bare cast would wrap it to 126.
    const auto channel = [](float c) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(c * 255.0f), 0, 255));
    };
    return Color(channel(green.r), channel(green.g), channel(green.b), 255);
}

// Callers may pass a window's style unchecked; without one they get a default colour.
ColorVector consoleGreenOf(const Style* style) { return style != nullptr ? style->color_consoleGreen : ColorVector(); }

void drawConsoleRule(DrawContext& context, const Rect& rule, const ColorVector& green) {
    context.rect(rule, consoleRuleColour(green), 1, nullptr);
}

/// A weight or range that is no finite number counts as 0; huge ones saturate.
std::int32_t saturatingTrunc(float value) {
    if (!std::isfinite(value)) return 0;
    // The limit is the largest float below 2 to the power 31. The next one up does not fit in 32
    // bits, and casting it would be undefined.
    if (value >= 2147483520.0f) return 2147483647;
    if (value <= -2147483520.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// Looks up a game text and puts the value in place of its marker, such as "<num>" by "12".
String replacedNumber(const char* key, const char* placeholder, const String& value) {
    String text = Language::gameTexts.Find(String(key));
    text.replaceAll(String(placeholder), value);
    return text;
}

String formattedInt(std::int32_t value) {
    String text;
    text.format("%d", static_cast<int>(value));
    return text;
}

}  // namespace

// ---- WEntityDisplay ------------------------------------------------------------------

WEntityDisplay::WEntityDisplay(WWindow* parent, const Rect& rect, bool consoleTint)
    : WWindow(parent, rect), consoleTint(consoleTint ? 1 : 0) {}

WEntityDisplay::~WEntityDisplay() = default;

// Turns a freely stepped frame number into one the animation has, or -1 when it has none. A number
// at or below kDefaultFrame asks for the default picture, three quarters through: frame 9 of 12,
// or frame 0 when there are at most two. That test comes before the wrapping, which sends other
// negative numbers to the last frame and numbers past the end to 0.
std::int32_t WEntityDisplay::chooseFrame(std::int32_t frame, std::int32_t frameCount) {
    if (frameCount <= 0) return -1;
    if (frame <= kDefaultFrame) frame = frameCount > 2 ? 3 * frameCount / 4 : 0;
    if (frame < 0) frame = frameCount - 1;
    if (frame >= frameCount) frame = 0;
    return frame;
}

// Blends from plain green to the tint multiplied by green, by the ramp's levelA. With a green
// channel of 0.8, a tint of 0.5 and a level of 0.5 the result is 0.8 + (0.4 - 0.8) * 0.5 = 0.6.
TintEntry WEntityDisplay::consoleRamp(const TintEntry& ramp, const ColorVector& green) {
    const float u = ramp.levelA;
    TintEntry out;
    out.color =
        ColorVector(green.r + (ramp.color.r * green.r - green.r) * u, green.g + (ramp.color.g * green.g - green.g) * u,
                    green.b + (ramp.color.b * green.b - green.b) * u);
    // The level is already worked into the colour, so the new ramp carries full levels.
    out.levelA = 1.0f;
    out.levelS = 1.0f;
    return out;
}

void WEntityDisplay::tick() {
    Entity* shownNow = liveEntity(entity);
    // An entity that is gone counts as stamp 0, so its disappearance shows up as a change unless
    // its last stamp was 0 as well.
    const std::int32_t stamp = shownNow != nullptr ? shownNow->changeStamp : 0;
    if (entity == shownEntity && stamp == shownStamp) return;
    invalidate();
    // Another entity starts at its default frame; a mere change to the same one keeps the frame
    // the user stepped to.
    if (entity != shownEntity) frame = kDefaultFrame;
    shownEntity = entity;
    shownStamp = stamp;
}

bool WEntityDisplay::onMousePress(const Point&, std::uint8_t button, std::uint16_t) {
    // Button 2 steps back and the others step forward. The number may leave the range here,
    // because draw passes it through chooseFrame.
    frame += button == 2 ? -1 : 1;
    invalidate();
    return true;
}

bool WEntityDisplay::onMouseWheel(const Point&, float delta, std::uint16_t) {
    // The sum is made in float and saturated, so a huge wheel delta cannot overflow the frame; one
    // that is not finite gives frame 0.
    frame = saturatingTrunc(static_cast<float>(frame) + delta);
    invalidate();
    return true;
}

void WEntityDisplay::draw(DrawContext& context) {
    Entity* shownNow = liveEntity(entity);
    if (shownNow == nullptr || theWorld == nullptr) return;
    const std::uint16_t spriteId = shownNow->spriteIndex;
    // Sprite 0 stands for no sprite, and an index past the map's sprites is left undrawn.
    if (spriteId == 0 || spriteId >= theWorld->map.getSpriteCount()) return;
    Sprite* sprite = theWorld->map.getSprite(spriteId);
    Render* render = theWorld->map.getRender();
    if (sprite == nullptr || render == nullptr) return;
    const std::uint16_t animation = shownNow->sequence.animation;
    const std::int32_t chosen = chooseFrame(frame, sprite->getAnimationFrameCount(animation));
    // An animation without frames has nothing to draw; the frame stays as it was.
    if (chosen < 0) return;
    // The chosen frame is written back so that the next press or wheel step counts from the
    // picture on show, not from the default marker or a number out of range.
    frame = chosen;
    SpriteDrawRecord record;
    record.spriteId = spriteId;
    record.animation = animation;
    // A negative rotation is raised to 0 first, as the unsigned cast would turn it into a large
    // direction.
    record.direction = static_cast<std::uint16_t>(std::max<std::int32_t>(shownNow->animationRotation, 0));
    record.frame = static_cast<std::uint16_t>(chosen);
    // The figure's foot stands 85% down the box, centred; a sprite without a
    // foot position stands on the bottom middle of its frame.
    Point foot = sprite->footPosition();
    // A foot at (0, 0) is read as not set. If there is no cell to measure either, it stays at (0,
    // 0).
    if (foot.x == 0 && foot.y == 0) {
        const SpriteAnimation* shownAnimation = sprite->getAnimation(animation);
        const SpriteCell* cell =
            shownAnimation != nullptr ? shownAnimation->cell(record.frame, record.direction) : nullptr;
        if (cell != nullptr) foot = Point((cell->extents.left + cell->extents.right) / 2, cell->extents.bottom);
    }
    // The record's position is the sprite's origin, so the foot is subtracted. In a box of 93 by
    // 93 the foot belongs at (46, 79); a foot position of (30, 60) puts the origin at (16, 19).
    record.x = width() / 2 - foot.x;
    record.y = static_cast<std::int32_t>(static_cast<float>(height()) * 0.85f) - foot.y;
    if (consoleTint == 0) {
        // Without the console tint the entity's own tints are used as they are.
        record.tints = shownNow->tints.data();
        render->drawSpriteTo(&context, record);
        return;
    }
    const ColorVector green = consoleGreenOf(style());
    // The record only points to the ramps and the lights, so both arrays must live until the
    // sprite is drawn.
    std::array<TintEntry, 4> ramps;
    // Bounded by both arrays; a ramp for which the entity has no tint keeps its default.
    for (std::size_t i = 0; i < ramps.size() && i < shownNow->tints.size(); ++i)
        ramps[i] = consoleRamp(shownNow->tints[i], green);
    // All four corners get the same light, so the figure is lit evenly across.
    const ColorVector lights[4] = {ColorVector(1.5f, 1.5f, 1.5f), ColorVector(1.5f, 1.5f, 1.5f),
                                   ColorVector(1.5f, 1.5f, 1.5f), ColorVector(1.5f, 1.5f, 1.5f)};
    record.tints = ramps.data();
    record.cornerLights = lights;
    // The ramps and the lights do the recolouring; the picture shading's
    // gradient would darken the figure, as no corners are given.
    render->drawSpriteTo(&context, record);
}

// ---- WItemDisplay --------------------------------------------------------------------

WItemDisplay::WItemDisplay(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    // Placed for a name of one line; layoutName moves the list down when the name needs more.
    text = new WTextList(this, Rect(0, 24, width(), height()), style() != nullptr ? style()->font_console : nullptr);
    text->setVerticalCentre(false);
}

WItemDisplay::~WItemDisplay() = default;

void WItemDisplay::onResized(const Point& size) {
    (void)size;
    // The width decides where the name breaks, so a resize wraps it again and moves the
    // description with it.
    layoutName();
}

namespace {

/// A name's step down per line: the rule lies one step below the name's first line.
constexpr std::int32_t kNameLineStep = 12;

/// The text cut into lines no wider than width, at spaces where it can be,
/// within a word where the word alone is wider.
std::vector<String> wrapToWidth(const String& text, const Font& font, std::int32_t width) {
    // Fills each line with as many words as fit before starting the next. Where a line holds four
    // letters, "Flamethrower" becomes "Flam", "ethr" and "ower".
    std::vector<String> lines;
    String line;
    const auto fits = [&font, width](const String& candidate) { return font.textSize(candidate).x <= width; };
    std::uint32_t at = 0;
    while (at < text.length()) {
        std::uint32_t end = at;
        while (end < text.length() && text[end] != ' ') ++end;
        String word = text.substr(at, end - at);
        // Steps over the one space that ended the word, or stops at the text's end.
        at = end < text.length() ? end + 1 : end;
        const String joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line = String();
        // A word wider than the display goes over as many lines as it needs.
        while (!word.empty() && !fits(word)) {
            // At least one character is taken, even if it is wider than the display; with none the
            // loop would not end.
            std::uint32_t take = 1;
            while (take < word.length() && fits(word.substr(0, take + 1))) ++take;
            lines.push_back(word.substr(0, take));
            word = word.substr(take, word.length() - take);
        }
        // What is left of the word opens the next line, so the words after it can still join it.
        line = word;
    }
    // An empty text still gives one empty line, and layoutName relies on this when it subtracts 1
    // from the unsigned line count.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

void WItemDisplay::layoutName() {
    Font* font = style() != nullptr ? style()->font_console : nullptr;
    // Without a font or a width nothing can be measured, so the name stays uncut on one line.
    nameLines = font != nullptr && width() > 0 ? wrapToWidth(name, *font, width()) : std::vector<String>{name};
    // One line adds nothing; three lines add 24, so the description starts at 48 instead of 24.
    const std::int32_t below = kNameLineStep * static_cast<std::int32_t>(nameLines.size() - 1);
    // The bottom is held at or below the top, so a long name in a short display gives an empty
    // list and not an inverted rectangle.
    if (text != nullptr) text->setRect(Rect(0, 24 + below, width(), std::max(24 + below, height())));
}

String WItemDisplay::percentText(std::int32_t percent) {
    // No difference reads as a word. Other values carry their sign: 25 gives "+25%" and -10 gives
    // "-10%".
    if (percent == 0) return Language::gameTexts.Find(String("ammo_average"));
    String out;
    out.format("%+d%%", static_cast<int>(percent));
    return out;
}

String WItemDisplay::describe(EntityHandle item) {
    Entity* entity = liveEntity(item);
    // A handle with no live entity is described as the world's null entity; the result is empty
    // only when there is none of that either.
    if (entity == nullptr && theWorld != nullptr) entity = theWorld->getNullEntity();
    if (entity == nullptr) return String();
    String lines = Language::entityDescription(readoutKeys(entity));
    if (lines.empty()) lines = Language::itemTexts.Find(String("desc_null"));
    // Each later entry brings its own line break in front, so this one leaves a blank line under
    // the description.
    lines += "\n";
    const std::int32_t strength = entity->getRequirements()[Stats::Strength];
    if (strength > 0) lines += "\n" + replacedNumber("itemReqStr", "<num>", formattedInt(strength));
    // Ammunition is named only for weapons that use some; the type "None" marks those that do not.
    if (entity->isWeapon() && entity->getAmmoType() != "None") {
        const String ammoName = Language::ammoTexts.Find("name_" + entity->getAmmoType());
        lines += "\n" + replacedNumber("itemAmmo", "<type>", ammoName);
    }
    if (entity->isAmmo()) {
        const String variant = entity->getAmmoVariant();
        // The multiplier becomes a difference from normal: 1.25 gives 125 - 100, shown as "+25%".
        const std::int32_t damage = saturatingTrunc(100.0f * Tables::getAmmoDamageMultiplier(variant)) - 100;
        // Reckoned the other way round, since a smaller armour multiplier means better
        // penetration: 0.75 gives 100 - 75, shown as "+25%".
        const std::int32_t penetration = 100 - saturatingTrunc(100.0f * Tables::getAmmoArmourMultiplier(variant));
        lines += "\n" + replacedNumber("itemDmgMult", "<num>", percentText(damage));
        lines += "\n" + replacedNumber("itemPenMult", "<num>", percentText(penetration));
    }
    const float weight = entity->getWeight();
    // Weights below 1 are left out, as are those that are not finite. The rest are rounded to the
    // nearest whole, so 12.5 reads 13.
    if (std::isfinite(weight) && weight >= 1.0f)
        lines += "\n" + replacedNumber("itemWeight", "<num>", formattedInt(saturatingTrunc(weight + 0.5f)));
    return lines;
}

// Only the texts made here are kept, not the handle. An item that is gone has an empty name but
// still gets the description of the null entity.
void WItemDisplay::setItem(EntityHandle item) {
    Entity* entity = liveEntity(item);
    name = entity != nullptr ? Language::entityName(readoutKeys(entity)) : String();
    layoutName();
    text->setColor(consoleGreenOf(style()), false);
    text->setText(describe(item), 0);
    invalidate();
}

void WItemDisplay::draw(DrawContext& context) {
    const ColorVector green = consoleGreenOf(style());
    Font* font = style() != nullptr ? style()->font_console : nullptr;
    std::int32_t y = 0;
    if (font != nullptr) {
        font->setColour(green);
        for (const String& line : nameLines) {
            context.drawText(Point(0, y), font, line, nullptr);
            y += kNameLineStep;
        }
    }
    // The rule under the name's last line.
    const std::int32_t rule = std::max<std::int32_t>(12, y);
    drawConsoleRule(context, Rect(0, rule, 145, rule + 1), green);
}

// ---- WEntityStatDisplay --------------------------------------------------------------

namespace {

// The order must match the indices of StatReadout::stats, because draw pairs key i with value i.
constexpr const char* kSheetStatKeys[7] = {"strength",     "perception", "endurance", "charisma",
                                           "intelligence", "agility",    "luck"};
// Entry i belongs to entries 2i and 2i + 1 of kSheetProtection, so the two tables must be
// reordered together.
constexpr const char* kSheetDamageKeys[StatReadout::kDamageTypes] = {
    "damage_normal", "damage_fire", "damage_gas", "damage_explode", "damage_energy", "damage_electric"};
/// Threshold and resistance of each damage type, in the sheet's order.
constexpr Derived::Index kSheetProtection[2 * StatReadout::kDamageTypes] = {
    Derived::NormalThresh, Derived::NormalResist, Derived::FireThresh,       Derived::FireResist,
    Derived::GasThresh,    Derived::GasResist,    Derived::ExplodeThresh,    Derived::ExplodeResist,
    Derived::EnergyThresh, Derived::EnergyResist, Derived::ElectricalThresh, Derived::ElectricalResist};

String sheetText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

}  // namespace

// tick redraws the sheet's numbers only when this says they differ. A field added to the readout
// must be compared here too, or its changes would not show.
bool StatReadout::equals(const StatReadout& other) const {
    return stats == other.stats && hitPoints == other.hitPoints && maxHitPoints == other.maxHitPoints &&
           modeEnabled == other.modeEnabled && minDamage == other.minDamage && maxDamage == other.maxDamage &&
           range == other.range && armorClass == other.armorClass && protection == other.protection;
}

String lookupOrBracket(const Dictionary& table, const char* prefix, const String& key) {
    // An empty key gives an empty text, while a key the table lacks is shown in brackets, as in
    // "[key]", so that the gap can be seen.
    if (key.empty()) return String();
    const String found = table.Find(String(prefix) + key);
    return found.empty() ? "[" + key + "]" : found;
}

WEntityStatDisplay::WEntityStatDisplay(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    // The figure is tinted and stands between the rule under the name and the hit points line.
    figure = new WEntityDisplay(this, Rect(0, 14, 93, 107), true);
}

WEntityStatDisplay::~WEntityStatDisplay() = default;

StatReadout WEntityStatDisplay::sample(EntityHandle character) {
    StatReadout readout;
    Entity* entity = liveEntity(character);
    // No live entity gives the default readout, which is what the sheet then shows.
    if (entity == nullptr) return readout;
    const Attributes& attributes = entity->getAttributes();
    for (std::size_t i = 0; i < readout.stats.size(); ++i) readout.stats[i] = attributes.stats.values[i];
    readout.hitPoints = entity->getStatus().hitPoints;
    readout.maxHitPoints = attributes.derived[Derived::MaxHitPoints];
    readout.armorClass = attributes.derived[Derived::ArmorClass];
    for (std::size_t i = 0; i < readout.protection.size(); ++i)
        readout.protection[i] = attributes.derived[kSheetProtection[i]];
    Entity* hand = liveEntity(entity->getActiveHandItem());
    // With nothing in the active hand the damage, range and mode keep their defaults. They are
    // asked for with the character's handle, as they are figures for this wielder.
    if (hand != nullptr) {
        // Set only for a weapon whose current mode is enabled; draw leaves out the damage and
        // range line when it is 0.
        readout.modeEnabled = hand->isWeapon() && hand->getCurrentWeaponMode().enabled != 0 ? 1 : 0;
        readout.minDamage = hand->getMinDamage(character);
        readout.maxDamage = hand->getMaxDamage(character);
        readout.range = saturatingTrunc(hand->getRange(character));
    }
    return readout;
}

void WEntityStatDisplay::tick() {
    figure->entity = entity;
    Entity* character = liveEntity(entity);
    // The handle of a character that is gone is dropped here, so the figure receives the empty
    // handle on the next tick.
    if (character == nullptr) entity = EntityHandle();
    const StatReadout now = sample(entity);
    if (!now.equals(shown)) {
        shown = now;
        invalidate();
    }
    const String name = character != nullptr ? Language::entityName(readoutKeys(character)) : String();
    // The texts are not part of the readout, so the name, weapon and ammunition are each compared
    // on their own.
    if (name != lastName) {
        lastName = name;
        nameText = name;
        invalidate();
    }
    Entity* hand = character != nullptr ? liveEntity(character->getActiveHandItem()) : nullptr;
    // An empty hand has a text of its own, so the weapon line is not simply left blank.
    const String weapon =
        hand == nullptr ? Language::gameTexts.Find(String("name_NoItem")) : Language::entityName(readoutKeys(hand));
    if (weapon != weaponText) {
        weaponText = weapon;
        invalidate();
    }
    String ammo;
    const String ammoType = hand != nullptr ? hand->getAmmoType() : String();
    // Items without ammunition leave the line empty. Otherwise it reads label, count, capacity and
    // variant, such as 12/30 followed by the variant's short name; a variant of "None" adds
    // nothing.
    if (!ammoType.empty() && ammoType != "None") {
        const String variant = hand->getAmmoVariant();
        const String variantText =
            variant != "None" ? lookupOrBracket(Language::ammoTexts, "short_", variant) : String();
        ammo.format("%s %d/%d %s", sheetText("equipMenu_Ammo").c_str(), static_cast<int>(hand->getAmmoCount()),
                    static_cast<int>(hand->getMagazineCapacity()), variantText.c_str());
    }
    if (ammo != ammoText) {
        ammoText = ammo;
        invalidate();
    }
}

void WEntityStatDisplay::draw(DrawContext& context) {
    Style* look = style();
    Font* font = look != nullptr ? look->font_console : nullptr;
    const ColorVector green = consoleGreenOf(look);
    // A sheet made shorter (beside the barter table) leaves out the lines below its end, never cuts one.
    for (const std::int32_t y : {12, 119, 158})
        if (y < height()) drawConsoleRule(context, Rect(0, y, 145, y + 1), green);
    // The rules above need no font, so they are drawn even when the texts cannot be.
    if (font == nullptr) return;
    font->setColour(green);
    // A line must fit with its whole height: with a font 10 high, the line at 163 needs a sheet at
    // least 173 high.
    const auto fits = [&](std::int32_t y) { return y + font->getHeight() <= height(); };
    const auto at = [&](std::int32_t x, std::int32_t y, const String& line) {
        if (fits(y)) context.drawText(Point(x, y), font, line, nullptr);
    };
    String line;
    at(0, 0, nameText);
    for (std::int32_t i = 0; i < 7; ++i) {
        // The same string serves first as the lookup key and then as the number, so the label must
        // be drawn before it is formatted again.
        line.format("short_%s", kSheetStatKeys[i]);
        at(99, 24 + 10 * i, Language::gameTexts.Find(line));
        line.format("%d", static_cast<int>(shown.stats[static_cast<std::size_t>(i)]));
        at(127, 24 + 10 * i, line);
    }
    at(3, 106, sheetText("equipMenu_HP"));
    line.format("%d/%d", static_cast<int>(shown.hitPoints), static_cast<int>(shown.maxHitPoints));
    // This text goes through the style and not through the helper above, so it needs its own check
    // against the sheet's end.
    if (fits(106)) look->drawText(context, font, green, Rect(73, 106, 143, 116), line, 1, false);
    at(2, 124, weaponText);
    if (shown.modeEnabled != 0) {
        line.format("%s %d-%d", sheetText("equipMenu_Dmg").c_str(), static_cast<int>(shown.minDamage),
                    static_cast<int>(shown.maxDamage));
        at(2, 134, line);
        line.format("%s %d", sheetText("equipMenu_Rng").c_str(), static_cast<int>(shown.range));
        at(82, 134, line);
    }
    at(2, 144, ammoText);
    line.format("%s %d", sheetText("equipMenu_AC").c_str(), static_cast<int>(shown.armorClass));
    at(19, 163, line);
    for (std::int32_t i = 0; i < StatReadout::kDamageTypes; ++i) {
        const String label = Language::gameTexts.Find(String(kSheetDamageKeys[i]));
        at(30, 173 + 10 * i, label);
        // Type i has its threshold at 2i and its resistance at 2i + 1, read as "4/30%". The value
        // stands at 80 beside a label 40 wide, but a label 60 wide moves it to 30 + 60 + 4 = 94.
        line.format("%d/%d%%", static_cast<int>(shown.protection[static_cast<std::size_t>(2 * i)]),
                    static_cast<int>(shown.protection[static_cast<std::size_t>(2 * i + 1)]));
        // A name longer than its column pushes its value right rather than under it.
        at(std::max(80, 30 + font->textSize(label).x + 4), 173 + 10 * i, line);
    }
}
