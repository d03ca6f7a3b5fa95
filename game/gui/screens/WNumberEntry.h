#pragma once
// The keypads that ask a number: how many of a stack to move, a timer mine's
// time and a trigger mine's frequency. They share one layout and one input
// model; each ask function runs its keypad modally and turns the number
// into the caller's answer or a client command. Run them from input
// handlers or the main window's frame only, never inside the World's tick.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/gui/WWindow.h"
#include "engine/map/EntityHandle.h"

class ButtonPressEvent;
class Client;
class WIIBase;
class WQELSpinnerLarge;
class WQELText;

/// What a keypad shows and, once closed, how it was closed; the ask
/// functions read it without touching the window again.
struct NumberPadOutcome {
    std::int32_t value = 0;
    std::int32_t result = 0;
};

/// The keypad the three dialogs share: background, title, done, cancel,
/// ten digits, clear and the item cell.
class WNumberPad : public WWindow {
public:
    static constexpr const char* kBackground = "gui/back/multi-take";
    static constexpr const char* kClickSound = "sound/game/BUTN_Number.wav";
    static constexpr const char* kSpinnerStrip = "gui/font/spin_large";
    static constexpr std::int32_t kOk = 4;
    static constexpr std::int32_t kCancel = 16;
    static constexpr std::uint8_t kBackKey = 8;
    static constexpr std::uint8_t kReturnKey = 10;
    static constexpr std::uint8_t kEscapeKey = 11;
    static constexpr std::uint8_t kKeypadEnterKey = 155;
    static constexpr std::uint8_t kAllKey = 65;

    ~WNumberPad() override;

    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onKeyRelease(std::uint8_t, std::uint8_t, std::uint16_t) override { return true; }
    void onClose() override;

    void onDigit(ButtonPressEvent* event);
    void onClear(ButtonPressEvent* event);
    void onDone(ButtonPressEvent* event);
    void onCancel(ButtonPressEvent* event);

    /// As a digit button: the first digit replaces the preset value.
    void typeDigit(std::int32_t digit);
    void clear();
    /// Replaces the value (not fresh any more is left to the caller) and shows it.
    void setValue(std::int32_t value);
    std::int32_t value() const { return outcome_->value; }
    bool fresh() const { return fresh_; }
    std::shared_ptr<NumberPadOutcome> outcome() const { return outcome_; }

    std::array<WWindow*, 10> digitButtons{};
    WWindow* clearButton = nullptr;
    WIIBase* itemCell = nullptr;

protected:
    /// limit: values are kept modulo it.
    WNumberPad(WWindow* parent, const Point& centre, EntityHandle item, const char* titleKey, std::int32_t limit,
               std::int32_t initial);
    /// The children every keypad has, after the title and the dialog's own extras.
    void buildKeypad(EntityHandle item);
    /// Shows the value on the dialog's display.
    virtual void showValue() = 0;
    /// Back: the move and frequency keypads drop the last digit; false when the key does nothing.
    virtual bool onBack();
    /// The A key; false when the key does nothing.
    virtual bool onAll() { return false; }
    void takeFocus();

    std::int32_t limit_;
    bool fresh_ = true;
    std::shared_ptr<NumberPadOutcome> outcome_;
};

/// How many of a stack to move; "all" fills in the movable count.
class WMoveStackInput : public WNumberPad {
public:
    WMoveStackInput(WWindow* parent, const Point& centre, EntityHandle item, std::int32_t maximum,
                    std::int32_t initial);
    ~WMoveStackInput() override;

    void onAllPressed(ButtonPressEvent* event);

    WQELSpinnerLarge* spinner = nullptr;
    WWindow* allButton = nullptr;
    std::int32_t maximum;

protected:
    void showValue() override;
    bool onAll() override;
};

/// A timer mine's time as minutes and seconds (value = minutes × 100 + seconds).
class WQELTimer : public WNumberPad {
public:
    static constexpr std::int32_t kOneMinute = 100;

    WQELTimer(WWindow* parent, const Point& centre, EntityHandle mine);
    ~WQELTimer() override;

    /// The time in seconds of a shown value.
    static std::int32_t seconds(std::int32_t value) { return value / 100 * 60 + value % 100; }

    WQELSpinnerLarge* minutes = nullptr;
    WQELSpinnerLarge* secondsShown = nullptr;
    /// Says the mine goes off in the hand; null for a mine on the ground.
    WQELText* inHandNote = nullptr;

protected:
    void showValue() override;
    bool onBack() override { return false; }
};

/// A trigger mine's frequency.
class WQELFrequency : public WNumberPad {
public:
    WQELFrequency(WWindow* parent, const Point& centre, EntityHandle mine);
    ~WQELFrequency() override;

    WQELSpinnerLarge* spinner = nullptr;

protected:
    void showValue() override;
};

/// How many of the item to move: without a dialog for a stack of one or
/// none unless forced; 0 when cancelled; otherwise the typed count, capped
/// at the movable count and at least 1 unless forced.
std::int32_t askMoveCount(WWindow* parent, EntityHandle item, bool alwaysAsk);
/// Sets an unarmed timer mine's time through the client; nothing for 0:00.
void askTrapTimer(WWindow* parent, Client& client, EntityHandle actor, EntityHandle mine);
/// Sets a trigger mine's (or a remote trigger's) frequency through the
/// client, then sets the mine.
void askTrapFrequency(WWindow* parent, Client& client, EntityHandle actor, EntityHandle mine);
