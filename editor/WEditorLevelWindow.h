#pragma once
// The Level mode's window: the map's camera bounds (set by two armed map
// clicks), the forced start hour, the multiplayer game type and player limit,
// the level flags and the speech file, and the buttons that open the minimap,
// team, player, speech and trigger windows. Bounds, game type and player
// limit are undo steps; the rest is written straight into the World.

#include <array>
#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/math/Integer3.h"
#include "engine/undo/UndoManager.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class TextChangedEvent;
class WButton;
class WCheckBox;
class WIntBox;
class WPullDownList;
class WText;
class WindowEvent;

/// x0, z0, x1, z1 in world units.
using CameraBounds = std::array<float, 4>;

class OperationChangeCameraBounds final : public UndoOperation {
public:
    OperationChangeCameraBounds(const CameraBounds& oldBounds, const CameraBounds& newBounds)
        : oldBounds_(oldBounds), newBounds_(newBounds) {}
    String name() const override { return String("Change Camera Bounds"); }
    std::int32_t size() const override { return 36; }
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

private:
    CameraBounds oldBounds_;
    CameraBounds newBounds_;
};

class OperationChangeGameType final : public UndoOperation {
public:
    /// The list is the level window's and lives as long as the undo stack.
    OperationChangeGameType(std::int32_t oldType, std::int32_t newType, WPullDownList* list)
        : oldType_(oldType), newType_(newType), list_(list) {}
    String name() const override { return String("Change Game Type"); }
    std::int32_t size() const override { return 16; }
    bool isModification() const override { return true; }
    void apply() override { show(newType_); }
    void revert() override { show(oldType_); }

private:
    void show(std::int32_t type);

    std::int32_t oldType_;
    std::int32_t newType_;
    WPullDownList* list_;
};

class OperationChangeMaxPlayers final : public UndoOperation {
public:
    /// The box is the level window's and lives as long as the undo stack.
    OperationChangeMaxPlayers(std::int32_t oldValue, std::int32_t newValue, WIntBox* box)
        : oldValue_(oldValue), newValue_(newValue), box_(box) {}
    String name() const override { return String("Change Max Players"); }
    std::int32_t size() const override { return 16; }
    bool isModification() const override { return true; }
    void apply() override { show(newValue_); }
    void revert() override { show(oldValue_); }

private:
    void show(std::int32_t value);

    std::int32_t oldValue_;
    std::int32_t newValue_;
    WIntBox* box_;
};

class WEditorLevelWindow : public WWindow {
public:
    static constexpr std::int32_t kGameTypeCount = 5;
    /// The plane a bounds click is laid on, world units.
    static constexpr float kBoundsPlaneHeight = 32.0f;

    WEditorLevelWindow(WWindow* parent, const Rect& rect);
    ~WEditorLevelWindow() override;

    void draw(DrawContext&) override {}
    bool isTransparent() const override { return true; }
    void layout() override {}

    /// Brings every control up to the level; the check boxes notify, and
    /// their handlers count only a real change.
    void refreshFromLevel();
    /// Clears both pending corners.
    void disarm();
    /// A map press in Level mode (map units).
    void onMapClick(const Integer3& position);

    void onSetTop(ButtonPressEvent* event);
    void onSetBottom(ButtonPressEvent* event);
    void onForceStartHour(CheckBoxChangeEvent* event);
    void onStartHour(TextChangedEvent* event);
    void onGameType(WindowEvent* event);
    void onMaxPlayers(TextChangedEvent* event);
    void onNukeTriggers(CheckBoxChangeEvent* event);
    void onIsBunker(CheckBoxChangeEvent* event);
    void onAllowVehicles(CheckBoxChangeEvent* event);
    void onMinimap(ButtonPressEvent* event);
    void onTeam(ButtonPressEvent* event);
    void onPlayer(ButtonPressEvent* event);
    void onSpeechFile(ButtonPressEvent* event);
    void onSpeech(ButtonPressEvent* event);
    void onTriggers(ButtonPressEvent* event);

    bool setTopPending() const { return setTopPending_ != 0; }
    bool setBottomPending() const { return setBottomPending_ != 0; }
    WCheckBox* forceStartHourBox() const { return forceStartHourBox_; }
    WIntBox* startHourBox() const { return startHourBox_; }
    WText* speechFileText() const { return speechFileText_; }
    WPullDownList* gameTypeList() const { return gameTypeList_; }
    WIntBox* maxPlayersBox() const { return maxPlayersBox_; }
    WCheckBox* nukeTriggersBox() const { return nukeTriggersBox_; }
    WCheckBox* isBunkerBox() const { return isBunkerBox_; }
    WCheckBox* allowVehiclesBox() const { return allowVehiclesBox_; }
    WButton* triggersButton() const { return triggersButton_; }

private:
    /// Runs the setup window modally, then drops the history: nothing done
    /// there can be undone.
    void runSetup(WWindow* setup);
    /// The clock to the start hour when it is forced, the map relit, the
    /// history dropped.
    void startHourChanged();
    /// A flag the mission stores but no step records.
    static void setLevelFlag(std::uint8_t& flag, bool on);

    WCheckBox* forceStartHourBox_ = nullptr;
    WIntBox* startHourBox_ = nullptr;
    WText* speechFileText_ = nullptr;
    WPullDownList* gameTypeList_ = nullptr;
    WIntBox* maxPlayersBox_ = nullptr;
    WCheckBox* nukeTriggersBox_ = nullptr;
    WCheckBox* isBunkerBox_ = nullptr;
    WCheckBox* allowVehiclesBox_ = nullptr;
    WButton* triggersButton_ = nullptr;
    std::uint8_t setTopPending_ = 0;
    std::uint8_t setBottomPending_ = 0;
    /// The corners the author last clicked with Set Top and Set Bottom (x, z)
    /// and the bounds they gave: ordering the axes may swap a click into the
    /// other corner's place, so the next click of the other button keeps the
    /// first one's corner rather than replacing it.
    std::array<float, 2> topCorner_{};
    std::array<float, 2> bottomCorner_{};
    CameraBounds cornersGave_{};
    bool cornersKnown_ = false;
};
