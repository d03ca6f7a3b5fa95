/*
 * Implements the keypads for a move count, a mine's time and a frequency, with the functions that
 * run them. The base class keeps one integer in a shared outcome; digits, Clear, Back and All
 * change it, and showValue lets each dialog roll its own spinners to it. Closing stores the
 * window's result in the same outcome, which the ask function reads after the modal run and turns
 * into a count or client commands. Each dialog's constructor must create its spinners before it
 * calls buildKeypad, which ends by showing the preset.
 */
#include "game/gui/screens/WNumberEntry.h"

#include <algorithm>
#include <cstdio>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WIIBase.h"
#include "game/net/Client.h"

namespace {

const Rect kNumberPadTitle(76, 9, 246, 36);
const Point kNumberPadDone(25, 190);
const Point kNumberPadCancel(25, 215);
const Point kNumberPadClear(218, 190);
const Point kNumberPadAll(25, 130);
// Wider than the cell's content needs, which is why buildKeypad turns on centring across it.
const Rect kNumberPadItem(19, 44, 158, 117);
/// Room for the in-hand note's lines under the item cell, clear of the keys and Done.
const Rect kNumberPadNote(19, 120, 170, 170);
/// Digit 0 sits left of the clear button; 1 to 9 in three rows from the bottom up.
const Point kNumberPadDigits[10] = {{179, 190}, {180, 159}, {219, 159}, {258, 159}, {180, 128},
                                    {219, 128}, {258, 128}, {180, 97},  {219, 97},  {258, 97}};
constexpr std::int32_t kNumberPadTitleCentred = 2;

String numberPadText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

/// A round image button with a centred label in the style's button look.
WImageButton* numberPadRoundButton(WNumberPad* pad, const Point& at, bool large, const String& label,
                                   const EventCallback& onPress) {
    auto* button = new WImageButton(pad, at, onPress, String(large ? "gui/btn/roundlg_up" : "gui/btn/roundsm_up"),
                                    String(large ? "gui/btn/roundlg_dn" : "gui/btn/roundsm_dn"), true);
    if (Style* style = pad->style()) {
        button->setFont(style->font_normal);
        button->setTextColor(style->color_buttonText);
    }
    button->setTextFlags(kNumberPadTitleCentred);
    button->setText(label);
    button->pressSound = String(WNumberPad::kClickSound);
    return button;
}

}  // namespace

// ---- WNumberPad ----------------------------------------------------------------------

WNumberPad::WNumberPad(WWindow* parent, const Point& centre, EntityHandle, const char* titleKey, std::int32_t limit,
                       std::int32_t initial)
    : WWindow(parent, Rect(0, 0, 0, 0)), limit_(limit), outcome_(std::make_shared<NumberPadOutcome>()) {
    // The window starts at size zero and takes the picture's size, so the picture must exist
    // before the move below. A picture 300 wide around a centre at x 400 puts the left edge at
    // 250.
    auto* background = new WPicture(this, Point(0, 0), String(kBackground));
    setSize(Point(background->width(), background->height()));
    moveTo(Point(centre.x - width() / 2, centre.y - height() / 2));
    new WQELLargeText(this, kNumberPadTitle, numberPadText(titleKey), kNumberPadTitleCentred);
    new WQELButton(this, kNumberPadDone, EventCallback(this, &WNumberPad::onDone), numberPadText("genericGui_done"),
                   WQELButton::kSmall);
    new WQELButton(this, kNumberPadCancel, EventCallback(this, &WNumberPad::onCancel),
                   numberPadText("genericGui_cancel"), WQELButton::kSmall);
    // Only stored, not shown: showValue is pure virtual here and the derived dialog has no
    // spinners yet. buildKeypad shows it later.
    outcome_->value = initial % limit_;
}

WNumberPad::~WNumberPad() = default;

// Called from the derived constructors, so showValue already resolves to the dialog's own version.
void WNumberPad::buildKeypad(EntityHandle item) {
    for (std::int32_t digit = 0; digit < 10; ++digit) {
        char label[12];
        std::snprintf(label, sizeof label, "%d", static_cast<int>(digit));
        WImageButton* button = numberPadRoundButton(this, kNumberPadDigits[digit], false, String(label),
                                                    EventCallback(this, &WNumberPad::onDigit));
        // The index is the digit itself; onDigit depends on this to turn the pressed button back
        // into a number.
        digitButtons[static_cast<std::size_t>(digit)] = button;
    }
    clearButton = numberPadRoundButton(this, kNumberPadClear, true, numberPadText("calc_clear"),
                                       EventCallback(this, &WNumberPad::onClear));
    itemCell = new WIIBase(this, kNumberPadItem, EventCallback(), EventCallback());
    itemCell->dragDisabled = 1;
    // The cell is far wider than any item's picture.
    itemCell->centreAcross = 1;
    itemCell->setEntity(item);
    showValue();
    takeFocus();
}

void WNumberPad::takeFocus() {
    focus();
    setModalFlag();
}

// While the value is still the preset, the first digit starts from 0 instead of extending it: a
// preset of 25 followed by 7 gives 7, and a further 3 gives 73.
void WNumberPad::typeDigit(std::int32_t digit) {
    if (fresh_) {
        outcome_->value = 0;
        fresh_ = false;
    }
    // The limits in use are powers of ten, so the modulo drops the oldest digit once the display
    // is full. With a limit of 1000, typing 4 after 123 gives 1234 % 1000 = 234.
    outcome_->value = (outcome_->value * 10 + digit) % limit_;
    showValue();
}

// Ends the preset state too, as the value is now a 0 the user chose.
void WNumberPad::clear() {
    fresh_ = false;
    outcome_->value = 0;
    showValue();
}

// Stores the value without the modulo, so the caller has to bring it below the limit. The fresh
// flag stays as it was, so on a new keypad the first digit still replaces this value.
void WNumberPad::setValue(std::int32_t value) {
    outcome_->value = value;
    showValue();
}

bool WNumberPad::onBack() {
    // Integer division drops the last digit: 123 becomes 12, and a single digit becomes 0.
    outcome_->value /= 10;
    showValue();
    return true;
}

void WNumberPad::onDigit(ButtonPressEvent* event) {
    if (event == nullptr) return;
    for (std::size_t digit = 0; digit < digitButtons.size(); ++digit) {
        if (digitButtons[digit] == event->source) typeDigit(static_cast<std::int32_t>(digit));
    }
}

void WNumberPad::onClear(ButtonPressEvent*) { clear(); }
void WNumberPad::onDone(ButtonPressEvent*) { tryClose(kOk); }
void WNumberPad::onCancel(ButtonPressEvent*) { tryClose(kCancel); }

void WNumberPad::onClose() {
    // Copied out while the window still exists; the shared outcome outlives it, and runNumberPad's
    // caller sees only this copy of the result.
    outcome_->result = result();
    WWindow::onClose();
}

// Every key is reported as taken, so none passes on from the keypad. The handled flag only decides
// whether the click sounds; Done and Cancel return before it.
bool WNumberPad::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t) {
    bool handled = false;
    if (key == kBackKey) {
        handled = onBack();
    } else if (key == kReturnKey || key == kKeypadEnterKey) {
        tryClose(kOk);
        return true;
    } else if (key == kEscapeKey) {
        tryClose(kCancel);
        // When onAll declines, the chain goes on to the character tests, so the key is then judged
        // by its character alone.
        return true;
    } else if (key == kAllKey && onAll()) {
        handled = true;
    } else if (character == '.') {
        clear();
        handled = true;
    } else if (character >= '0' && character <= '9') {
        typeDigit(character - '0');
        handled = true;
    }
    if (handled) soundManager().play(-1, String(kClickSound), false, 0);
    return true;
}

// ---- WMoveStackInput -----------------------------------------------------------------

WMoveStackInput::WMoveStackInput(WWindow* parent, const Point& centre, EntityHandle item, std::int32_t maximum,
                                 std::int32_t initial)
    : WNumberPad(parent, centre, item, "misc_moveItems", 100000, initial), maximum(maximum) {
    // The limit of 100000 given to the base matches the five places of the spinner below.
    allButton = numberPadRoundButton(this, kNumberPadAll, true, numberPadText("genericGui_all"),
                                     EventCallback(this, &WMoveStackInput::onAllPressed));
    spinner = new WQELSpinnerLarge(this, Point(221, 46), 5, String(kSpinnerStrip));
    buildKeypad(item);
}

WMoveStackInput::~WMoveStackInput() = default;

void WMoveStackInput::onAllPressed(ButtonPressEvent*) { onAll(); }

// Counts as input, so later digits extend the filled-in number: with a maximum of 12, All and then
// 3 gives 123. askMoveCount caps that again unless it was forced.
bool WMoveStackInput::onAll() {
    fresh_ = false;
    outcome_->value = maximum % limit_;
    showValue();
    return true;
}

void WMoveStackInput::showValue() {
    // The null check covers a call made before the constructor has created the spinner.
    if (spinner != nullptr) spinner->rollTo(outcome_->value);
}

// ---- WQELTimer -----------------------------------------------------------------------

WQELTimer::WQELTimer(WWindow* parent, const Point& centre, EntityHandle mine)
    : WNumberPad(parent, centre, mine, "misc_setTimer", 1000, kOneMinute) {
    // One place for minutes and two for seconds, matching the limit of 1000: the value's hundreds
    // are the minutes and its last two digits the seconds.
    minutes = new WQELSpinnerLarge(this, Point(237, 46), 1, String(kSpinnerStrip));
    auto* colon = new WText(this, Rect(254, 46, 269, 68), String(":"), kNumberPadTitleCentred);
    colon->setColor(ColorVector(1.0f, 1.0f, 1.0f));
    secondsShown = new WQELSpinnerLarge(this, Point(265, 46), 2, String(kSpinnerStrip));
    // A mine set while it is carried goes off where it is then: in the hand.
    Entity* entity = liveEntity(mine);
    if (entity != nullptr && !entity->isOnMap())
        inHandNote = new WQELText(this, kNumberPadNote, numberPadText("misc_timerInHand"), Style::kWrappedCentred);
    buildKeypad(mine);
}

WQELTimer::~WQELTimer() = default;

void WQELTimer::showValue() {
    // A value of 130 rolls the minutes to 1 and the seconds to 30.
    if (minutes != nullptr) minutes->rollTo(outcome_->value / 100);
    if (secondsShown != nullptr) secondsShown->rollTo(outcome_->value % 100);
}

// ---- WQELFrequency -------------------------------------------------------------------

namespace {

// Gives 0 when the entity yields no player.
std::int32_t playerFrequencyOf(Entity* entity) {
    Player* player = playerOf(entity);
    return player != nullptr ? player->frequency : 0;
}

}  // namespace

WQELFrequency::WQELFrequency(WWindow* parent, const Point& centre, EntityHandle mine)
    : WNumberPad(parent, centre, mine, "misc_setFrequency", 1000, playerFrequencyOf(liveEntity(mine))) {
    spinner = new WQELSpinnerLarge(this, Point(250, 46), 3, String(kSpinnerStrip));
    buildKeypad(mine);
}

WQELFrequency::~WQELFrequency() = default;

void WQELFrequency::showValue() {
    if (spinner != nullptr) spinner->rollTo(outcome_->value);
}

// ---- The ask functions ---------------------------------------------------------------

namespace {

Point numberPadCentre(WWindow* parent) { return Point(parent->width() / 2, parent->height() / 2); }

/// Runs the keypad; its outcome once it closed (result 0 when it never ran).
NumberPadOutcome runNumberPad(WNumberPad* pad) {
    // The outcome is held before execute because the pad may be gone once it has closed; nothing
    // after that call may use the pad pointer.
    const std::shared_ptr<NumberPadOutcome> outcome = pad->outcome();
    pad->execute();
    return *outcome;
}

}  // namespace

std::int32_t askMoveCount(WWindow* parent, EntityHandle item, bool alwaysAsk) {
    Entity* entity = liveEntity(item);
    // Only the part of the stack above the NL count can move: 5 with an NL count of 2 leaves 3. A
    // missing entity or a negative difference gives 0.
    const std::int32_t movable = entity != nullptr ? std::max(0, entity->getCount() - entity->getNLCount()) : 0;
    if (!alwaysAsk && movable <= 1) return movable;
    // With no window to ask in, a forced question counts as unanswered, while an unforced one
    // moves everything movable.
    if (parent == nullptr) return alwaysAsk ? 0 : movable;
    const NumberPadOutcome outcome =
        runNumberPad(new WMoveStackInput(parent, numberPadCentre(parent), item, movable, movable));
    if (outcome.result != WNumberPad::kOk) return 0;
    // A forced caller gets the number exactly as typed, which may be 0 or more than the movable
    // count.
    if (alwaysAsk) return outcome.value;
    // Done on an unforced question moves something: with 12 movable, a typed 0 becomes 1 and a
    // typed 50 becomes 12.
    return std::max(1, std::min(outcome.value, movable));
}

void askTrapTimer(WWindow* parent, Client& client, EntityHandle actor, EntityHandle mine) {
    Entity* entity = liveEntity(mine);
    if (parent == nullptr || entity == nullptr || !entity->isTimerTrap()) return;
    const NumberPadOutcome outcome = runNumberPad(new WQELTimer(parent, numberPadCentre(parent), mine));
    if (outcome.result != WNumberPad::kOk) return;
    // 1:30 is the value 130 and gives 90 seconds. Seconds above 59 are accepted as typed, so 175
    // gives 60 + 75 = 135.
    const std::int32_t seconds = WQELTimer::seconds(outcome.value);
    if (seconds != 0) client.queueSetTrapTimer(mine, actor, static_cast<std::uint32_t>(seconds));
}

void askTrapFrequency(WWindow* parent, Client& client, EntityHandle actor, EntityHandle mine) {
    Entity* entity = liveEntity(mine);
    if (parent == nullptr || entity == nullptr || !entity->isTriggerTrap()) return;
    auto* pad = new WQELFrequency(parent, numberPadCentre(parent), mine);
    // The preset is the acting player's own frequency, reduced to the keypad's three digits
    // because setValue does not do it. It must be set before the pad runs.
    pad->setValue(playerFrequencyOf(liveEntity(actor)) % 1000);
    const NumberPadOutcome outcome = runNumberPad(pad);
    if (outcome.result != WNumberPad::kOk) return;
    // Queued ahead of the use command below, so the frequency precedes the setting of the mine.
    // Unlike the timer, a value of 0 is sent as well.
    client.queueSetTrapCounter(mine, actor, static_cast<std::uint32_t>(outcome.value));
    // The remote trigger is no trap: it fires through the frequency alone.
    Entity* still = liveEntity(mine);
    // The handle is looked up afresh because the entity pointer taken before the modal keypad may
    // no longer be valid. The actor is both the user and the last argument.
    if (still != nullptr && still->isTrap()) client.queueUseItemOn(actor, mine, actor, false);
}
