/*
 * Lets the player pick a body location to aim at, with the chance to hit shown beside each one.
 * Each tick asks the view's query for the base chance and rewrites the rows only when it differs
 * from the one shown. A pick closes the window and then queues an attack on the target or, without
 * a live target, a sentry location for the attacker. The World is paused from construction on, and
 * both the close handler and the destructor release the pause and the shared pointer to the
 * current picker.
 */
#include "game/gui/screens/WTarget.h"

#include <algorithm>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WindowEvent.h"
#include "engine/style/Style.h"
#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/combat/CombatText.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/net/Client.h"
#include "game/world/World.h"

WTarget* WTarget::current = nullptr;

namespace {

constexpr Point kPickerSilhouetteAt{68, 31};
constexpr std::int32_t kPickerRowPitch = 64;
constexpr std::int32_t kPickerSpinnerDigits = 2;
constexpr Point kPickerCloseAt{185, 260};

}  // namespace

WTarget::WTarget(WGameWorld& view, EntityHandle attacker, EntityHandle target, Client* client)
    : WPicture(view.parent() != nullptr ? view.parent() : &view, Point(0, 0), String(kBackground)),
      attacker(attacker),
      target(target),
      client(client),
      chanceQuery(view.hitChanceQuery) {
    openModeless();
    const Rect& over = view.rect();
    // Over the view in the parent's coordinates; the view is the parent itself without one.
    const Point origin = view.parent() != nullptr ? Point(over.left, over.top) : Point(0, 0);
    // Centres the picker on the view: one 500 wide over a view 800 wide starts 150 pixels in from
    // the view's left edge.
    moveTo(Point(origin.x + (view.width() - width()) / 2, origin.y + (view.height() - height()) / 2));

    // With neither target nor attacker alive, race 0 supplies the silhouette and the location map.
    Entity* body = liveEntity(bodyOwner());
    const std::int32_t race = body != nullptr ? body->getAttributes().traits[Traits::Race] : 0;
    auto* silhouette =
        new WPicture(this, kPickerSilhouetteAt, String(kSilhouettePrefix) + gameData().getPhysicalType(race));
    silhouette->transparent = true;
    const HitLocationMap& map = gameData().getHitLocationMap(race);
    // The copy checks no bounds: the location array must be at least as long as the map.
    std::copy(map.begin(), map.end(), locations.begin());

    buildRows();
    new WQELButton(this, kPickerCloseAt, EventCallback(this, &WTarget::onClosePressed),
                   Language::interfaceTexts.lookup(String("genericGui_close")), WQELButton::kSmall);
    // Must follow the location map and buildRows, since it reads the locations and writes through
    // the row pointers.
    refresh();
    worldPause_.set(true);
    // The keys come here first: an Escape the game took would ask to leave the game over the picker.
    focus();
}

WTarget::~WTarget() {
    releasePause();
    // A picker that has been replaced may be destroyed after its successor is stored here; the
    // test keeps it from clearing the successor's pointer.
    if (current == this) current = nullptr;
}

void WTarget::buildRows() {
    const ColorVector highlight(252.0f / 255.0f, 0.0f, 0.0f);
    for (std::int32_t i = 0; i < kRows; ++i) {
        // The first four rows go down the left side and the rest down the right, each side
        // starting again at the top. Row 5 is second on the right: its top is 64 x (5 - 4) = 64,
        // which puts its spinner at 452, 98.
        const bool left = i < 4;
        const std::int32_t top = kPickerRowPitch * (left ? i : i - 4);
        const Point spinnerAt = left ? Point(30, 34 + top) : Point(452, 34 + top);
        const Rect textRect = left ? Rect(72, 32 + top, 212, 42 + top) : Rect(292, 32 + top, 432, 42 + top);
        spinners[static_cast<std::size_t>(i)] =
            new WQELSpinnerSmall(this, spinnerAt, kPickerSpinnerDigits, String(kSpinnerStrip));
        auto* text = new WQELHiliteText(this, textRect, EventCallback(this, &WTarget::onLocation), String(),
                                        left ? 0 : Style::kRight);
        text->setHiliteColor(highlight);
        texts[static_cast<std::size_t>(i)] = text;
    }
}

std::vector<Rect> WTarget::drawnFrames() const {
    std::vector<Rect> wells{Rect(214, 26, 288, 256), Rect(182, 257, 283, 286)};
    // These wells surround the spinners and texts that buildRows places and use the same row
    // pitch, so the two must change together.
    for (std::int32_t row = 0; row < kRows / 2; ++row) {
        const std::int32_t top = kPickerRowPitch * row;
        for (const Rect& well : {Rect(27, 31 + top, 49, 48 + top), Rect(67, 29 + top, 213, 45 + top),
                                 Rect(289, 29 + top, 435, 45 + top), Rect(449, 31 + top, 471, 48 + top)})
            wells.push_back(well);
    }
    return wells;
}

void WTarget::tick() {
    WPicture::tick();
    refresh();
}

void WTarget::onClose() {
    releasePause();
    if (current == this) current = nullptr;
}

bool WTarget::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    if (key != controls::kEscapeKey) return WPicture::onKeyPress(key, character, modifiers);
    // Escape closes with 0, like the close button, and queues no order.
    tryClose(0);
    return true;
}

// Closing and destruction both call this, so releasing twice has to stay harmless.
void WTarget::releasePause() { worldPause_.set(false); }

bool WTarget::hasTarget() const { return liveEntity(target) != nullptr; }

// Without a live target the attacker's own body supplies the race and the location names.
EntityHandle WTarget::bodyOwner() const { return hasTarget() ? target : attacker; }

void WTarget::refresh() {
    std::int32_t base = kUntargetedChance;
    if (hasTarget() && chanceQuery) base = chanceQuery(attacker, target).chance;
    if (base == shownChance) return;
    shownChance = base;
    const EntityHandle owner = bodyOwner();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Map values come from the rule tables; the body-location table has nine rows.
        const std::int32_t location = std::clamp(locations[i], 0, Tables::kBodyLocationCount - 1);
        // The location is stored as the text's id, and onLocation reads it back from there on a
        // click.
        texts[i]->id = location;
        texts[i]->setText(getBodyLocationText(owner, location));
        // With a base of 60, a penalty of 25 shows 35, while a penalty of 70 gives -10 and shows
        // dashes. Exactly 0 still appears as a number.
        const std::int32_t percent = base - Tables::bodyLocations[location].aimedPenalty;
        if (percent < 0) {
            spinners[i]->showDashes();
        } else {
            spinners[i]->setValue(std::min(percent, kHighestShownChance));
        }
    }
}

void WTarget::onLocation(Event* event) {
    // A second click queued before the close took effect orders nothing more.
    if (hasState(kDeletePending)) return;
    auto* clicked = dynamic_cast<WindowEvent*>(event);
    // Only this picker's own rows carry a location.
    if (clicked == nullptr || std::find(texts.begin(), texts.end(), clicked->window) == texts.end()) return;
    const std::int32_t location = clicked->window->id;
    // Closing may delete the picker at once (no window manager): keep what the order needs.
    const bool aimsAtTarget = hasTarget();
    Client* orders = client;
    const EntityHandle shooter = attacker, victim = target;
    tryClose(location);
    // Location 0 closes the picker without an order, as does a missing client.
    if (location == 0 || orders == nullptr) return;
    if (aimsAtTarget) {
        orders->queueAttack(shooter, victim, false, static_cast<std::uint32_t>(location), true);
    } else {
        orders->queueSetSentryLocation(shooter, static_cast<std::uint32_t>(location));
    }
}

void WTarget::onClosePressed(ButtonPressEvent*) { tryClose(0); }

WTarget* openTargetPicker(WGameWorld& view, EntityHandle attacker, EntityHandle target, Client* client) {
    // The old picker is asked to close before the new one is built and stored as current.
    if (WTarget::current != nullptr) WTarget::current->tryClose(16);
    WTarget::current = new WTarget(view, attacker, target, client);
    return WTarget::current;
}
