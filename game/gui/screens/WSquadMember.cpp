/*
 * Keeps one squad tab in step with the entity its handle names and draws it. Each tick compares
 * the entity's state with values cached in the window, asks for a repaint where they differ, and
 * rebuilds name and help text only when the bar length, the death state or the picture name
 * changed. Drawing uses the cached values and does not look the entity up. Two timers toggle the
 * hurt and alert tints between ticks, and a third holds alert flashes back. Clicks go to a free
 * function that first looks at the world view's armed modes.
 */
#include "game/gui/screens/WSquadMember.h"

#include <algorithm>
#include <cmath>

#include "common/GameCursors.h"
#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/map/MapEntity.h"
#include "engine/style/Style.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/combat/CombatText.h"
#include "game/gui/HelpFormat.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/net/Client.h"
#include "game/world/World.h"

namespace {

constexpr const char* kTabUpImage = "gui/btn/squad_up";
constexpr const char* kTabDownImage = "gui/btn/squad_dn";
// Covers the bar in both of its positions. On a selected tab it spans 7 to 74 across and 20 to 23
// down; on an unselected one draw shifts it by a pixel, so it ends at 8 + 67 = 75 and 21 + 3 = 24.
const Rect kTabBarArea(7, 20, 75, 24);

/// A member's tab shows only an actor in the World's table.
Entity* tabEntity(EntityHandle handle) {
    Entity* entity = liveEntity(handle);
    return entity != nullptr && entity->isActor() ? entity : nullptr;
}

/// Hit points over their maximum; 0 for a maximum at or below 0 and for
/// anything not finite.
float hitPointRatio(Entity& member) {
    const std::int32_t maximum = member.getAttributes().derived[Derived::MaxHitPoints];
    if (maximum <= 0) return 0.0f;
    const float ratio = static_cast<float>(member.getStatus().hitPoints) / static_cast<float>(maximum);
    // The ratio is not capped at 1. With 120 hit points of 100 it is 1.2, which barLength turns
    // into 80, and draw uses the excess over 67 to pick another colour.
    return std::isfinite(ratio) && ratio > 0.0f ? ratio : 0.0f;
}

/// trunc(67 x ratio), saturated.
std::int32_t barLength(float ratio) {
    const float length = static_cast<float>(WSquadMember::kBarLength) * ratio;
    // The negated comparison also catches NaN, which a plain "length <= 0" would let through to
    // the cast.
    if (!(length > 0.0f)) return 0;
    // Casting a float beyond the integer's range is undefined, so huge lengths stop here. Ordinary
    // ones truncate: 67 x 0.5 = 33.5 gives 33.
    if (length >= 1.0e6f) return 1000000;
    return static_cast<std::int32_t>(length);
}

ColorVector timesFactor(const ColorVector& colour, float factor) {
    return ColorVector(colour.r * factor, colour.g * factor, colour.b * factor);
}

/// A bar row: each component times 255, truncated and clamped, at alpha 170.
Color barRowColour(const ColorVector& colour) {
    Color c = Style::toColor(colour);
    c.a = 170;
    return c;
}

}  // namespace

// Thresholds are tested from the highest down, so 80 fails the first test and stops at the second.
// The range is not checked: values above 100 take the first colour and negative ones the last.
Color accuracyColor(std::int32_t percentage) {
    // Color takes blue first.
    if (percentage >= 95) return Color(0, 212, 192, 255);
    if (percentage >= 66) return Color(0, 182, 220, 255);
    if (percentage >= 33) return Color(0, 118, 248, 255);
    return Color(0, 0, 248, 255);
}

// Skill targeting is tested before item targeting, and both before selection. Without a world view
// the click is dropped, and buttons other than 1 and 2 do nothing.
void squadMemberClicked(std::int32_t, EntityHandle member, std::uint8_t button, std::uint32_t modifiers) {
    WGameMain* main = WGameMain::current();
    WGameWorld* view = main != nullptr ? main->worldView : nullptr;
    if (view == nullptr) return;
    const bool armed = view->skillTargeting != 0 || view->itemTargeting != 0;
    if (button == 1) {
        if (view->skillTargeting != 0) {
            // The order goes out before the modes are cancelled, so the skill's name is read while
            // the mode still stands.
            view->orderUseSkill(member, modifiers, WGameWorld::activeSkillName(view->activeSkill));
            view->cancelTargetModes();
        } else if (view->itemTargeting != 0) {
            // The first selected unit uses the item and the clicked member is its target. If the
            // unit or item is gone, or the item is not usable, no command is queued, but the mode
            // still ends.
            const EntityHandle unitHandle = view->firstSelectedUnit();
            Entity* unit = liveEntity(unitHandle);
            Entity* item = unit != nullptr ? WGameWorld::activeItemOf(*unit) : nullptr;
            if (item != nullptr && item->isUsable())
                view->client.queueUseItemOn(unitHandle, item->ownHandle, member, WGameWorld::runsFor(*unit, modifiers));
            view->cancelTargetModes();
        } else {
            // A plain click asks for an exclusive selection; holding Shift or Control makes it
            // non-exclusive.
            const bool exclusive = (modifiers & (WGameWorld::kShiftBit | WGameWorld::kControlBit)) == 0;
            view->selectUnit(member, exclusive);
        }
    } else if (button == 2) {
        // While a mode is armed, a right click only disarms it: the view stays put and the mission
        // gets no event.
        if (armed) {
            view->cancelTargetModes();
            return;
        }
        view->centreOnEntity(member);
        // The mission's triggers run in the tick: the event travels in the frame.
        view->client.sendRightClickOnTab(member);
    }
}

WSquadMember::WSquadMember(WWindow* parent, const Rect& rect, std::int32_t index)
    : WWindow(parent, rect), index(index), clickSound("sound/game/BUTN_Character.wav") {
    upImage_ = imageFormatManager().getImage(String(kTabUpImage), false);
    downImage_ = imageFormatManager().getImage(String(kTabDownImage), false);
    // The callbacks are bound here, but the timers start only in flashHurt and flashAlert. The
    // quiet timer gets no callback here because flashAlert just checks whether its period is
    // nonzero.
    hurtFlashTimer.callback = EventCallback(this, &WSquadMember::onHurtFlashTick);
    alertFlashTimer.callback = EventCallback(this, &WSquadMember::onAlertFlashTick);
}

WSquadMember::~WSquadMember() = default;

// The handle is resolved afresh on each tick. One that no longer leads to an actor is cleared and
// the tab hides; once the owner writes a valid handle, a tick shows the tab again.
void WSquadMember::tick() {
    Entity* entity = tabEntity(member);
    if (entity == nullptr) {
        member.clear();
        if (isVisible()) hide();
        return;
    }
    WGameMain* main = WGameMain::current();
    const WGameWorld* view = main != nullptr ? main->worldView : nullptr;
    const bool targeting = view != nullptr && (view->skillTargeting != 0 || view->itemTargeting != 0);
    // One cursor serves both skill and item targeting. The test runs each tick, so the cursor goes
    // away when the mode ends or the pointer leaves, even without a mouse event on the tab.
    if (targeting && hasState(kHovered))
        setCursor(gameCursors.skill.get());
    else if (cursor() != nullptr)
        setCursor(nullptr);
    if (!isVisible()) show();

    bool changed = false;
    const float ratio = hitPointRatio(*entity);
    const std::int32_t bar = barLength(ratio);
    if (bar != hpBar) {
        hpBar = bar;
        invalidateRect(kTabBarArea);
        changed = true;
    }
    const bool nowDead = !entity->isAlive();
    if (nowDead != dead) {
        dead = nowDead;
        invalidate();
        changed = true;
    }
    hpBarColour = ratio < 0.33f   ? ColorVector(1.0f, 0.0f, 0.0f)
                  : ratio < 0.66f ? ColorVector(1.0f, 0.5f, 0.0f)
                                  : ColorVector(0.0f, 1.0f, 0.0f);
    const String picture = entity->getDisplayName();
    if (picture != portraitName) {
        portraitName = picture;
        invalidate();
        changed = true;
    }
    // Selection, ability to act and overwatch only repaint. They leave the changed flag alone
    // because neither the name nor the help text mentions them.
    const bool nowSelected = (entity->mapFlags & MapEntity::kMarked) != 0;
    if (nowSelected != selected) {
        selected = nowSelected;
        invalidate();
    }
    const bool nowCanAct = theWorld->canActNow(member);
    if (nowCanAct != canAct) {
        canAct = nowCanAct;
        invalidate();
    }
    // The value -1 means not on overwatch. An actor on overwatch whose attached entity is gone
    // gets 0 instead, so draw still tints the tab, with the lowest accuracy colour.
    std::int32_t accuracy = -1;
    if (entity->isOnOverwatch()) {
        Entity* brain = liveEntity(entity->attached);
        accuracy = brain != nullptr ? brain->getSentryAccuracy() : 0;
    }
    if (accuracy != overwatchAccuracy) {
        overwatchAccuracy = accuracy;
        invalidate();
    }
    if (!changed) return;
    name = entityDisplayName(entity);
    if (dead) {
        helpText = formatHelpText(Language::helpTexts.Find(String("squadmember_dead")), {name});
    } else {
        // The arguments fill the help text in this order: name, hit points, maximum, slot. The
        // slot counts from 1, so index 0 reads as 1.
        helpText = formatHelpText(
            Language::helpTexts.Find(String("squadmember")),
            {name, entity->getStatus().hitPoints, entity->getAttributes().derived[Derived::MaxHitPoints], index + 1});
    }
}

Font* WSquadMember::nameFont() const {
    // The normal font's full-width letters read better on a full bar of
    // long names than the light font's narrowed ones.
    return style() != nullptr ? style()->font_normal : nullptr;
}

// A name within the tab's width less 8 pixels is returned whole, as is one without a font to
// measure it. Otherwise characters are added while they fit beside the dots. On an 80-pixel tab
// with 9-pixel dots 63 pixels remain, so ten 6-pixel letters stay and the eleventh, reaching 66,
// is cut.
String WSquadMember::shownName() const {
    Font* font = nameFont();
    if (font == nullptr) return name;
    const std::int32_t tabWidth = width();
    if (font->textSize(name).x <= tabWidth - 8) return name;
    const String ellipsis("...");
    const std::int32_t available = tabWidth - font->textSize(ellipsis).x - 8;
    std::int32_t used = 0;
    std::uint32_t kept = 0;
    const char* text = name.c_str();
    while (kept < name.length()) {
        const std::int32_t next = used + font->charSize(text[kept]).x;
        if (next > available) break;
        used = next;
        ++kept;
    }
    return String(text, kept) + ellipsis;
}

void WSquadMember::draw(DrawContext& context) {
    ColorVector colour(1.0f, 1.0f, 1.0f);
    float brightness = 1.0f;
    Point offset(0, 0);
    // The overwatch tint takes the place of the dimming: an actor on overwatch that cannot act
    // keeps full brightness.
    if (overwatchAccuracy >= 0) {
        const Color bytes = accuracyColor(overwatchAccuracy);
        colour = ColorVector(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f);
    } else if (!canAct) {
        brightness = 0.5f;
    }
    // A flash colour replaces the overwatch tint but not the brightness. The alert colour would
    // win over the hurt colour, though flashHurt and flashAlert keep the two from running
    // together.
    if (hurtFlashOn) colour = hurtFlashColour;
    if (alertFlashOn) colour = alertFlashColour;
    Image* background = downImage_.get();
    if (!selected) {
        // The factors multiply: an unselected tab whose member cannot act is drawn at 0.5 x 0.7 =
        // 0.35.
        brightness *= 0.7f;
        offset = Point(1, 1);
        background = upImage_.get();
    }
    if (background != nullptr) {
        Palette* palette = background->palette();
        if (palette != nullptr) {
            // The tint is set on the image's palette, not on the draw call, so it must be reset
            // after drawing or it would carry over to the next use of that palette. An image
            // without a palette is drawn untinted.
            palette->resetShading();
            palette->setColorScale(timesFactor(colour, brightness));
        }
        context.drawImage(background, Point(0, 0), nullptr, nullptr);
        if (palette != nullptr) palette->resetShading();
    }

    // A stored length of 80 is drawn as 67 pixels in light green, which marks hit points above the
    // maximum.
    const std::int32_t length = std::min(hpBar, kBarLength);
    const ColorVector barColour =
        hpBar > kBarLength ? ColorVector(100 / 255.0f, 250 / 255.0f, 100 / 255.0f) : hpBarColour;
    const std::int32_t x0 = offset.x + 7;
    const std::int32_t y0 = offset.y + 20;
    const Color middle = barRowColour(timesFactor(barColour, brightness));
    const Color edge = barRowColour(timesFactor(barColour, brightness * 0.7f));
    if (length > 0) {
        context.rect(Rect(x0, y0, x0 + length, y0 + 1), edge, 1, nullptr);
        context.rect(Rect(x0, y0 + 1, x0 + length, y0 + 2), middle, 1, nullptr);
        context.rect(Rect(x0, y0 + 2, x0 + length, y0 + 3), edge, 1, nullptr);
    }

    if (style() == nullptr) return;
    // The doubled factor gives 2.0 on a selected tab, 1.4 on an unselected one and 1.0 on a
    // selected one that cannot act. A dead member's name is black whatever the brightness.
    const ColorVector nameColour =
        dead ? ColorVector(0.0f, 0.0f, 0.0f) : timesFactor(style()->color_qelText, 2.0f * brightness);
    style()->drawText(context, nameFont(), nameColour, Rect(offset.x, offset.y + 4, offset.x + width(), offset.y + 15),
                      shownName(), Style::kCentred, false);
}

// The press is reported as handled even without a live actor, but the sound and the action need
// one.
bool WSquadMember::onMousePress(const Point&, std::uint8_t button, std::uint16_t modifiers) {
    if (tabEntity(member) == nullptr) return true;
    controls::playSound(clickSound);
    squadMemberClicked(index, member, button, modifiers);
    return true;
}

// Being hurt ends a running alert flash. A further hit during a hurt flash only resets the count,
// which lengthens the flash without disturbing its rhythm, and starts the 20 seconds of quiet
// again.
void WSquadMember::flashHurt() {
    if (alertFlashTimer.period != 0) {
        controls::stopTimer(alertFlashTimer);
        alertFlashOn = false;
    }
    hurtFlashCount = 0;
    if (hurtFlashTimer.period == 0) controls::restartTimer(hurtFlashTimer, kFlashPeriodMs, true);
    controls::restartTimer(quietTimer, kQuietAfterHurtMs, false);
}

// A period of 0 is read as a stopped timer. An alert is ignored while a hurt flash or the quiet
// time runs, so repeated alerts flash at most once in 10 seconds.
void WSquadMember::flashAlert() {
    if (quietTimer.period != 0 || hurtFlashTimer.period != 0) return;
    alertFlashCount = 0;
    if (alertFlashTimer.period == 0) controls::restartTimer(alertFlashTimer, kFlashPeriodMs, true);
    controls::restartTimer(quietTimer, kQuietAfterAlertMs, false);
}

void WSquadMember::onHurtFlashTick(TimerTickEvent*) {
    hurtFlashOn = !hurtFlashOn;
    // From an unlit start, ticks 1, 3 and 5 light the tab and tick 6 stops the timer, 900 ms after
    // the start. The flag is cleared outright because a count reset while the tab was lit would
    // otherwise end the flash lit.
    if (++hurtFlashCount > kFlashTicks) {
        controls::stopTimer(hurtFlashTimer);
        hurtFlashOn = false;
    }
    invalidate();
}

void WSquadMember::onAlertFlashTick(TimerTickEvent*) {
    alertFlashOn = !alertFlashOn;
    if (++alertFlashCount > kFlashTicks) {
        controls::stopTimer(alertFlashTimer);
        alertFlashOn = false;
    }
    invalidate();
}
