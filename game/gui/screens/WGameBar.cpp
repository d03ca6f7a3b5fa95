/*
 * Builds the in-game bar and keeps it in step with the selected units. The constructor creates the
 * child windows, and layoutFor then gives them their places relative to the centred content. Each
 * frame tick reads the selection and the player's members from the world view and pushes points,
 * portraits, hands, stance and sentry mode into the children. Input goes the other way: the
 * handlers send orders through the world view or open windows through WGameMain, and a later tick
 * shows what the units really did. The message list and the minimap share one area, of which
 * setMinimapShown shows one at a time.
 */
#include "game/gui/screens/WGameBar.h"

#include <algorithm>
#include <cmath>

#include "common/GameCursors.h"
#include "common/Language.h"
#include "common/Options.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/map/MapEntity.h"
#include "engine/style/Style.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WAccuracy.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/net/Client.h"
#include "game/net/NetCommand.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"

namespace {

constexpr const char* kBarBackground = "gui/back/game_bar_long";
constexpr const char* kGroupPanelImage = "gui/back/game_bar_panel";
constexpr const char* kBoxSound = "sound/game/BUTN_InGame2.wav";
constexpr const char* kMapSound = "sound/game/BUTN_InGameMap.wav";
constexpr const char* kTextSound = "sound/game/BUTN_TextLog.wav";
// Milliseconds between two refreshes of the minimap, which is redone on this timer and not in
// tick.
constexpr std::uint32_t kRefreshPeriodMs = 300;

String helpOf(const char* key) { return Language::helpTexts.Find(String(key)); }

/// 0 standing, 1 crouching, 2 prone.
std::int32_t postureOf(Entity& unit) {
    // Prone is asked first, so a unit that reports both prone and crouching counts as prone. The
    // numbers must match the comparisons with the stance boxes at the end of tick.
    if (unit.isProne()) return 2;
    if (unit.isCrouching()) return 1;
    return 0;
}

/// The sentry settings live in the character's brain; the null entity answers without one.
Entity& brainOf(Entity& unit) {
    // A unit without a resolvable brain is returned itself, so callers get a usable reference
    // either way and read the sentry values from the unit. The reference is for immediate use and
    // is not stored.
    EntityHandle brain = unit.attached;
    Entity* entity = brain.resolve();
    return entity != nullptr ? *entity : unit;
}

// False without a world. Modes 1 and 2 both count as turns; tick uses this to swap the three
// sentry boxes for the overwatch box.
bool inTurnMode() { return theWorld != nullptr && (theWorld->turnMode == 1 || theWorld->turnMode == 2); }

/// A float count of points as a whole number: truncated, saturated, 0 when not finite.
std::int32_t wholePoints(float value) {
    // The finite test has to come first: NaN fails both comparisons and would reach the cast,
    // which is undefined for values an int can't hold. So 7.9 gives 7, -2 gives 0, 5e9 gives
    // 1000000, and infinity gives 0, not the cap.
    if (!std::isfinite(value) || value <= 0.0f) return 0;
    if (value >= 1.0e6f) return 1000000;
    return static_cast<std::int32_t>(value);
}

// Scales bytes 0 to 255 onto 0 to 1, so 51 becomes 0.2.
ColorVector fromBytes(const Color& c) { return ColorVector(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f); }

}  // namespace

// Null while there is no main window, or when that window has no world view; callers have to test
// the result.
WGameWorld* WGameBar::view() {
    WGameMain* main = WGameMain::current();
    return main != nullptr ? main->worldView : nullptr;
}

WGameBar::WGameBar(WWindow* parent, Client& client, const Rect& rect) : WWindow(parent, rect), client(client) {
    refreshTimer.callback = EventCallback(this, &WGameBar::onTimer);
    // Loaded before the layout at the end of the constructor, because layoutFor centres the
    // children only when there is a background image.
    background_ = imageFormatManager().getImage(String(kBarBackground), false);
    buildButtons();
    buildBoxes();
    const EventCallback handMouse(this, &WGameBar::onHandMouse);
    const EventCallback handDrop(this, &WGameBar::onHandDrop);
    leftHand = new WIIHand(this, &client, Rect(368, 50, 508, 119), handMouse, handDrop, 0);
    rightHand = new WIIHand(this, &client, Rect(522, 50, 664, 119), handMouse, handDrop, 1);
    leftHand->pressSound = rightHand->pressSound = "sound/game/BUTN_ItemSwitch.wav";

    mapTextGroup = new WMMGroup(this, Rect(233, 45, 263, 113));
    mapBox = new WImageCheckBox(mapTextGroup, Point(0, 4), EventCallback(this, &WGameBar::showMinimap),
                                String("gui/btn/map_up"), String("gui/btn/map_dn"), false);
    mapBox->helpText = helpOf("mmmap");
    mapBox->checkSound = mapBox->uncheckSound = kMapSound;
    textBox = new WImageCheckBox(mapTextGroup, Point(0, 34), EventCallback(this, &WGameBar::showMessageList),
                                 String("gui/btn/text_up"), String("gui/btn/text_dn"), false);
    textBox->helpText = helpOf("mmtext");
    textBox->checkSound = textBox->uncheckSound = kTextSound;

    refreshTimer.start(kRefreshPeriodMs, true);
    // The list and the minimap get the same rectangle, so exactly one of them may be visible.
    // Without a style the list is made with a null font and keeps its own colour.
    messageList_ = new WTextList(this, Rect(12, 15, 224, 115), style() != nullptr ? style()->font_console : nullptr);
    minimap = new WMinimap(this, Rect(12, 15, 224, 115));
    if (style() != nullptr) messageList_->setColor(style()->color_consoleGreen);
    // The stored option picks the starting panel. Box and panel are set separately, so the right
    // panel shows whether or not selecting a box also raises its callback.
    if (Options::instance().showMinimap) {
        mapTextGroup->selectCheckBox(mapBox);
        setMinimapShown(true);
    } else {
        mapTextGroup->selectCheckBox(textBox);
        setMinimapShown(false);
    }

    actionPoints = new WActionPoints(this, Point(423, 33));
    actionPoints->helpText = helpOf("actionPoints");
    portrait = new WPortrait(this, Rect(382, 48, 450, 120));
    portrait->setImageScale(0.85f, 0.85f);
    portrait->onLeftPress = portrait->onRightPress = EventCallback(this, &WGameBar::onPortraitPress);
    // The label alone is only a starting text; tick replaces it with label and number.
    hitPointsText =
        new WQELLiteText(this, Rect(379, 102, 452, 112), Language::gameTexts.Find(String("bar_hitPoints")), 0);
    hitPointsText->helpText = helpOf("hitPoints");
    armorClassText =
        new WQELLiteText(this, Rect(379, 112, 452, 122), Language::gameTexts.Find(String("bar_armorClass")), 0);
    armorClassText->helpText = helpOf("armorClass");
    // Over the portrait's lower edge: the orange reads on no face without a strip.
    hitPointsText->darkStrip = armorClassText->darkStrip = true;

    // Starts hidden; tick shows it whenever there is no live single selected unit.
    groupPanel = new WPicture(this, Point(381, 28), String(kGroupPanelImage));
    groupPanel->hide();
    for (std::int32_t k = 0; k < kSlots; ++k) {
        // Children of the panel, so their places are relative to it and they move and hide with
        // it; layoutFor needs no entry for them. Portrait 2 spans x 140 to 197 inside the panel.
        auto* small = new WPortrait(groupPanel, Rect(26 + 57 * k, 13, 83 + 57 * k, 88));
        small->setImageScale(0.66f, 0.66f);
        small->onLeftPress = small->onRightPress = EventCallback(this, &WGameBar::onPortraitPress);
        groupPortraits[static_cast<std::size_t>(k)] = small;
    }
    for (std::int32_t i = 0; i < kSlots; ++i)
        memberSlots[static_cast<std::size_t>(i)] = new WSquadMember(this, Rect(236 + 81 * i, 0, 316 + 81 * i, 30), i);
    // Comes last, when the children exist. It overrides the horizontal places given above, so a
    // lasting change of position belongs in layoutFor.
    layoutFor(width());
}

// The timer's callback holds a pointer to this bar, so it must not tick once the bar is gone.
WGameBar::~WGameBar() { refreshTimer.stop(); }

void WGameBar::buildButtons() {
    // Each row names the member that receives the button and the method it calls, both as pointers
    // to members, so one loop can build and store all five.
    struct ButtonLook {
        WGameBarButton* WGameBar::*field;
        const char* code;
        const char* help;
        void (WGameBar::*action)(Event*);
    };
    const ButtonLook looks[] = {{&WGameBar::skillButton, "SKL", "talvorn", &WGameBar::onSkillButton},
                                {&WGameBar::inventoryButton, "INV", "inventory", &WGameBar::onInventoryButton},
                                {&WGameBar::characterButton, "CHR", "character", &WGameBar::onCharacterButton},
                                {&WGameBar::kavdexButton, "KAV", "kavdex", &WGameBar::onKavdexButton},
                                {&WGameBar::menuButton, "MNU", "menu", &WGameBar::onMenuButton}};
    // Steps of 23 give 7, 30, 53, 76 and 99, the same heights layoutFor lists; a new button needs
    // an entry in both.
    std::int32_t y = 7;
    for (const ButtonLook& look : looks) {
        auto* button = new WGameBarButton(this, Point(744, y), EventCallback(this, look.action),
                                          Language::interfaceTexts.Find(String(look.code)));
        button->helpText = helpOf(look.help);
        this->*look.field = button;
        y += 23;
    }
}

void WGameBar::buildBoxes() {
    struct BoxLook {
        WImageCheckBox* WGameBar::*field;
        const char* image;
        const char* help;
        void (WGameBar::*action)(CheckBoxChangeEvent*);
        std::int32_t y;
    };
    // The image column is a stem: "stand" becomes gui/btn/stand_up for the unticked and
    // gui/btn/stand_dn for the ticked box.
    const BoxLook stances[] = {{&WGameBar::standBox, "stand", "stand", &WGameBar::onStand, 48},
                               {&WGameBar::crouchBox, "crouch", "crouch", &WGameBar::onCrouch, 72},
                               {&WGameBar::proneBox, "prone", "prone", &WGameBar::onProne, 97}};
    for (const BoxLook& look : stances) {
        const String name = String("gui/btn/") + look.image;
        auto* box = new WImageCheckBox(this, Point(689, look.y), EventCallback(this, look.action), name + "_up",
                                       name + "_dn", false);
        box->helpText = helpOf(look.help);
        box->checkSound = box->uncheckSound = kBoxSound;
        this->*look.field = box;
    }
    // Added on a new line to the help of the sentry and overwatch boxes, which all take the
    // right-click callback that opens the accuracy window.
    const String accuracyHelp = String("\n") + helpOf("right_accuracy");
    const EventCallback rightClick(this, &WGameBar::openAccuracy);
    const std::int32_t sentryY[3] = {48, 72, 97};
    // The index m is the sentry mode itself: onSentry sends it and tick compares with it. Image
    // names and help keys count from 1, so mode 0 uses gui/btn/sentry1_up and the help text
    // sentry1.
    for (std::int32_t m = 0; m < 3; ++m) {
        String name;
        name.format("gui/btn/sentry%d", m + 1);
        String help;
        help.format("sentry%d", m + 1);
        auto* box = new WSpecialCheckBox(this, Point(651, sentryY[m]), EventCallback(this, &WGameBar::onSentry),
                                         name + "_up", name + "_dn", rightClick);
        box->helpText = Language::helpTexts.Find(help) + accuracyHelp;
        box->checkSound = box->uncheckSound = kBoxSound;
        sentryBoxes[static_cast<std::size_t>(m)] = box;
    }
    // Sits on the same spot as the first sentry box. They don't collide because tick shows the
    // overwatch box in turn mode and the sentry boxes outside it.
    overwatchBox = new WSpecialCheckBox(this, Point(651, 48), EventCallback(this, &WGameBar::onOverwatch),
                                        String("gui/btn/overwatch_up"), String("gui/btn/overwatch_dn"), rightClick);
    overwatchBox->helpText = helpOf("overwatch") + accuracyHelp;
    overwatchBox->checkSound = overwatchBox->uncheckSound = kBoxSound;
    overwatchBox->tintUnchecked = true;
}

// ---- Layout and drawing ------------------------------------------------------------------

void WGameBar::onResized(const Point& size) {
    layoutFor(size.x);
    invalidate();
}

// Places the children for a bar of the given width. Each one is tested for null, so the method can
// also run while some are not built yet.
void WGameBar::layoutFor(std::int32_t barWidth) {
    // Left edge of the centred content. A bar 200 wider than kContentWidth gives 100, which puts
    // squad slot 1 at x 417 to 497; a narrower bar gives a negative offset. Without a background
    // the content starts at 0.
    const std::int32_t a = background_ != nullptr ? (barWidth - kContentWidth) / 2 : 0;
    for (std::int32_t i = 0; i < kSlots; ++i) {
        if (WSquadMember* slot = memberSlots[static_cast<std::size_t>(i)])
            slot->setRect(Rect(a + 236 + 81 * i, 0, a + 316 + 81 * i, 30));
    }
    WGameBarButton* buttons[] = {skillButton, inventoryButton, characterButton, kavdexButton, menuButton};
    const std::int32_t buttonY[] = {7, 30, 53, 76, 99};
    for (std::size_t i = 0; i < 5; ++i) {
        if (buttons[i] != nullptr) buttons[i]->moveTo(Point(a + 744, buttonY[i]));
    }
    const std::int32_t boxY[] = {48, 72, 97};
    WImageCheckBox* stances[] = {standBox, crouchBox, proneBox};
    for (std::size_t i = 0; i < 3; ++i) {
        if (stances[i] != nullptr) stances[i]->moveTo(Point(a + 689, boxY[i]));
        if (sentryBoxes[i] != nullptr) sentryBoxes[i]->moveTo(Point(a + 651, boxY[i]));
    }
    if (overwatchBox != nullptr) overwatchBox->moveTo(Point(a + 651, 48));
    if (leftHand != nullptr) leftHand->setRect(Rect(a + 346, 50, a + 486, 119));
    if (rightHand != nullptr) rightHand->setRect(Rect(a + 500, 50, a + 640, 119));
    if (groupPanel != nullptr) groupPanel->moveTo(Point(a + 261, 29));
    if (mapTextGroup != nullptr) mapTextGroup->moveTo(Point(a + 233, 45));
    if (messageList_ != nullptr) messageList_->moveTo(Point(a + 12, 15));
    if (minimap != nullptr) minimap->moveTo(Point(a + 12, 15));
    if (actionPoints != nullptr) actionPoints->moveTo(Point(a + 367, 33));
    if (portrait != nullptr) portrait->moveTo(Point(a + 270, 47));
    if (hitPointsText != nullptr) hitPointsText->moveTo(Point(a + 273, 102));
    if (armorClassText != nullptr) armorClassText->moveTo(Point(a + 273, 112));
}

void WGameBar::draw(DrawContext& context) {
    if (background_ == nullptr) return;
    // The image is centred by its own width, the children by kContentWidth; both share the middle
    // of the bar, so they stay lined up when it is resized.
    context.drawImage(background_.get(), Point((width() - background_->width()) / 2, 0), nullptr, nullptr);
}

// ---- Every frame -------------------------------------------------------------------------

void WGameBar::tick() {
    WGameWorld* view = WGameBar::view();
    if (view == nullptr || theWorld == nullptr) return;
    // Two selections are kept apart: actor is the first selected unit, even among several, and
    // supplies the accuracy colour; single stands for a lone selected unit and feeds the portrait,
    // the texts and the hands.
    actor = view->firstSelectedUnit();
    EntityHandle single = view->singleSelectedUnit();
    Player* player = view->getPlayer();
    Entity* singleUnit = liveEntity(single);
    // A handle that no longer leads to a live entity is cleared, so the children below receive an
    // empty handle and not a stale one.
    if (singleUnit == nullptr) single.clear();
    const bool valid = singleUnit != nullptr;
    // The panel should be visible exactly when valid is false, so equality means it is in the
    // wrong state. Show and hide are called on a change only, not every frame.
    if (groupPanel->isVisible() == valid) valid ? groupPanel->hide() : groupPanel->show();
    if (portrait->isVisible() != valid) valid ? portrait->show() : portrait->hide();

    // Without a single unit the null entity answers: no points, default attributes.
    EntityHandle shown = single;
    Entity& unit = *shown.resolve();
    const Attributes& attributes = unit.getAttributes();
    if (valid) {
        const String name = singleUnit->getDisplayName();
        if (name != portraitName) {
            portraitName = name;
            // The tag carries the member's index to onPortraitPress, which hands it on with the
            // click.
            portrait->tag = player != nullptr ? player->indexOfMember(single) : 0;
            portrait->setEntity(single);
        }
    } else if (player != nullptr) {
        // Portrait k belongs to member k and does not move up: with members 0 and 2 marked, the
        // first and third portraits show and the second place stays empty.
        for (std::int32_t k = 0; k < kSlots; ++k) {
            WPortrait* small = groupPortraits[static_cast<std::size_t>(k)];
            const EntityHandle member = player->getActorMemberHandle(k);
            Entity* entity = liveEntity(member);
            const bool chosen = entity != nullptr && (entity->mapFlags & MapEntity::kMarked) != 0;
            if (small->isVisible() != chosen) chosen ? small->show() : small->hide();
            if (!chosen) continue;
            small->tag = k;
            small->setEntity(member);
        }
    }
    actionPoints->setPoints(wholePoints(unit.getStatus().actionPoints), attributes.derived[Derived::MaxActionPoints]);

    String hitPoints;
    // Label and number are joined without a space, so the game text has to bring its own
    // separator.
    hitPoints.format("%s%d", Language::gameTexts.Find(String("bar_hitPoints")).c_str(), unit.getStatus().hitPoints);
    hitPointsText->setText(hitPoints);
    String armorClass;
    armorClass.format("%s%d", Language::gameTexts.Find(String("bar_armorClass")).c_str(),
                      attributes.derived[Derived::ArmorClass]);
    armorClassText->setText(armorClass);
    if (hitPointsText->isVisible() != valid) valid ? hitPointsText->show() : hitPointsText->hide();
    if (armorClassText->isVisible() != valid) valid ? armorClassText->show() : armorClassText->hide();

    leftHand->setActor(single);
    rightHand->setActor(single);
    // Must run before sharedState, which reads the members from these slots, as do flashHurt and
    // flashAlert. Without a player the slots keep their previous handles.
    if (player != nullptr) {
        for (std::int32_t i = 0; i < kSlots; ++i)
            memberSlots[static_cast<std::size_t>(i)]->member = player->getActorMemberHandle(i);
    }

    // -1 means no common value and matches no box, so all three stay unticked. It has to be preset
    // because sharedState leaves both values alone when no member is marked.
    std::int32_t stance = -1;
    std::int32_t sentry = -1;
    sharedState(stance, sentry);
    const bool turns = inTurnMode();
    for (std::int32_t m = 0; m < 3; ++m) {
        WSpecialCheckBox* box = sentryBoxes[static_cast<std::size_t>(m)];
        // Sentry boxes belong outside turn mode, so being visible while turns is true, or hidden
        // while it is false, is the state to correct.
        if (box->isVisible() == turns) turns ? box->hide() : box->show();
        // The ticks are taken from the units every frame; a box the player clicked goes back if
        // the units did not take up the order.
        box->setChecked(sentry == m, false);
    }
    if (overwatchBox->isVisible() != turns) turns ? overwatchBox->show() : overwatchBox->hide();
    Entity* first = liveEntity(actor);
    // With several units selected the colour reflects the first one's accuracy alone; without a
    // live unit it is the colour for 0.
    const std::int32_t accuracy = first != nullptr ? brainOf(*first).getSentryAccuracy() : 0;
    const ColorVector tint = fromBytes(accuracyColor(accuracy));
    for (WSpecialCheckBox* box : sentryBoxes) box->setColor(tint);
    overwatchBox->setColor(tint);
    standBox->setChecked(stance == 0, false);
    crouchBox->setChecked(stance == 1, false);
    proneBox->setChecked(stance == 2, false);
}

// Finds the posture and sentry mode that the marked, live squad members have in common. Postures
// 1, 2, 1 give 1, then -1, and stay -1, since no later posture can equal -1. The two values are
// judged separately, so a squad can share a mode while its postures differ.
void WGameBar::sharedState(std::int32_t& stance, std::int32_t& sentry) {
    bool any = false;
    for (WSquadMember* slot : memberSlots) {
        Entity* member = liveEntity(slot->member);
        if (member == nullptr || (member->mapFlags & MapEntity::kMarked) == 0) continue;
        const std::int32_t posture = postureOf(*member);
        const std::int32_t mode = brainOf(*member).getSentryMode();
        // The flag marks the first counted member, whose values become the measure for the rest.
        // Testing for -1 instead would confuse "none yet" with "already mixed".
        if (!any) {
            stance = posture;
            sentry = mode;
            any = true;
            continue;
        }
        if (posture != stance) stance = -1;
        if (mode != sentry) sentry = -1;
    }
}

void WGameBar::onTimer(TimerTickEvent*) {
    // Skips the work while the message list is in front or the whole bar is hidden.
    if (minimapShown_ && isVisible()) minimap->refresh();
}

// ---- Map and messages ---------------------------------------------------------------------

void WGameBar::setMinimapShown(bool on) {
    // Changes the panels only; the stored option and the check boxes are the caller's concern.
    minimapShown_ = on;
    if (on) {
        messageList_->hide();
        minimap->show();
        // Refreshed at once, as the picture would otherwise be out of date until the next timer
        // tick.
        minimap->refresh();
    } else {
        minimap->hide();
        messageList_->show();
    }
}

void WGameBar::showMinimap(CheckBoxChangeEvent* event) {
    // The callback also arrives when the box is unticked, and that must not bring the minimap
    // back. A null event counts as a plain request to show it.
    if (event != nullptr && !event->checked) return;
    // Remembered in the options, where the constructor looks for the starting panel.
    Options::instance().showMinimap = true;
    setMinimapShown(true);
}

void WGameBar::showMessageList(CheckBoxChangeEvent* event) {
    // Same rule as in showMinimap: unticking is ignored, a null event is obeyed.
    if (event != nullptr && !event->checked) return;
    Options::instance().showMinimap = false;
    setMinimapShown(false);
}

void WGameBar::toggleMapText() {
    // The group's current box decides the direction. The sound played is that of the panel being
    // switched to.
    if (mapTextGroup->current() == mapBox) {
        controls::playSound(String(kTextSound));
        mapTextGroup->selectCheckBox(textBox);
        setMinimapShown(false);
    } else {
        controls::playSound(String(kMapSound));
        mapTextGroup->selectCheckBox(mapBox);
        setMinimapShown(true);
    }
}

void WGameBar::addMessage(const String& text, bool popup) {
    // The list follows the newest line unless the player scrolled it up to read.
    const bool following = messageList_->scrollOffset() >= messageList_->scrollLimit();
    // Each entry on a line of its own, marked by the list's bullet.
    if (messageList_->markup().lines().empty() || messageList_->isLastLineOpen())
        messageList_->setText(String("\n"), WTextList::kAppendInPlace);
    messageList_->setText(String("\x7f") + text, WTextList::kAppendInPlace);
    // The scroll limit is read again because the new text may have raised it. For the same reason
    // the test for following is made before appending: afterwards a list that stood at its end
    // would look scrolled up.
    if (following) messageList_->setScrollOffset(messageList_->scrollLimit());
    // The box is opened on the bar's parent, not inside the bar. Without a parent the message
    // still stands in the list.
    if (popup && parent() != nullptr) createQELMessageBox(parent(), text, 32);
}

// Passes on messages about entities of the player this view belongs to; those about others are
// dropped silently, as are empty texts.
void WGameBar::addEntityMessage(EntityHandle entity, const String& text, bool popup) {
    WGameWorld* view = WGameBar::view();
    if (text.empty() || view == nullptr) return;
    Player* viewer = view->getPlayer();
    // Tested before the comparison below, so an entity without an owner can't match a view without
    // a player.
    if (viewer == nullptr) return;
    if (playerOf(liveEntity(entity)) != viewer) return;
    addMessage(text, popup);
}

void WGameBar::flashHurt(EntityHandle member) {
    // Matches against the handles tick last stored in the slots; a member that is in no slot
    // simply causes no flash.
    for (WSquadMember* slot : memberSlots) {
        if (slot->member == member) slot->flashHurt();
    }
}

void WGameBar::flashAlert(EntityHandle member) {
    for (WSquadMember* slot : memberSlots) {
        if (slot->member == member) slot->flashAlert();
    }
}

// ---- Buttons and boxes ---------------------------------------------------------------------

void WGameBar::onSkillButton(Event*) {
    if (WGameMain* main = WGameMain::current()) main->toggleWindow(InGameWindow::kSkillChooser);
}

void WGameBar::onInventoryButton(Event*) {
    // The inventory needs a unit to open for: the first selected one, even when several are
    // selected.
    if (WGameMain* main = WGameMain::current()) main->toggleInventory(main->worldView->firstSelectedUnit());
}

void WGameBar::onCharacterButton(Event*) {
    if (WGameMain* main = WGameMain::current()) main->toggleWindow(InGameWindow::kCharacter);
}

void WGameBar::onKavdexButton(Event*) {
    if (WGameMain* main = WGameMain::current()) main->toggleWindow(InGameWindow::kWristComputer);
}

void WGameBar::onMenuButton(Event*) {
    if (WGameMain* main = WGameMain::current()) main->toggleWindow(InGameWindow::kGameMenu);
}

// The event is ignored, so unticking the box sends the order just as ticking does. The stance
// shown afterwards comes from tick. Crouch and prone work the same way.
void WGameBar::onStand(CheckBoxChangeEvent*) {
    if (WGameWorld* view = WGameBar::view()) view->sendSimpleCommand(NetCommand::Stand);
}

void WGameBar::onCrouch(CheckBoxChangeEvent*) {
    if (WGameWorld* view = WGameBar::view()) view->sendSimpleCommand(NetCommand::Crouch);
}

void WGameBar::onProne(CheckBoxChangeEvent*) {
    if (WGameWorld* view = WGameBar::view()) view->sendSimpleCommand(NetCommand::GoProne);
}

void WGameBar::onSentry(CheckBoxChangeEvent* event) {
    WGameWorld* view = WGameBar::view();
    if (view == nullptr || event == nullptr) return;
    // One callback serves all three boxes; the sender is recognised by its address, and its index
    // is the mode to set.
    for (std::uint32_t m = 0; m < 3; ++m) {
        if (event->window == sentryBoxes[m]) view->setSentryMode(m);
    }
}

void WGameBar::onOverwatch(CheckBoxChangeEvent*) {
    if (WGameWorld* view = WGameBar::view()) view->orderOverwatch();
    // Unticked straight away, so the box works as a push button: it gives an order and shows no
    // lasting state.
    overwatchBox->setChecked(false, false);
}

void WGameBar::openAccuracy(CheckBoxChangeEvent*) {
    // Owned by the bar like any child; it closes itself on the next press.
    const Point corner = sentryBoxes[0]->topLeft();
    // Opens 32 to the right of the first sentry box. That box is hidden in turn mode but layoutFor
    // still moves it, and the overwatch box shares its spot, so the corner fits both cases.
    new WAccuracy(this, Point(corner.x + 32, corner.y));
}

void WGameBar::onPortraitPress(WindowEvent* event) {
    // The single and the group portraits share this handler for both mouse buttons, so the slot,
    // the button and the modifiers are read from the portrait that sent the event. Events from
    // other windows are ignored.
    auto* source = event != nullptr ? dynamic_cast<WPortrait*>(event->window) : nullptr;
    if (source == nullptr) return;
    squadMemberClicked(source->tag, source->getEntity(), source->lastButton, source->lastModifiers);
}
