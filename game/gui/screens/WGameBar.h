#pragma once
// The game bar along the bottom of the in-game main window: the squad tabs,
// the selected character's portrait, hit points, armour class, action-point
// dots and hands (or the group panel when several are selected), the stance
// and sentry boxes, the five window buttons, and the minimap or message list.

#include <array>
#include <cstdint>

#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WWindow.h"
#include "engine/map/EntityHandle.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"
#include "game/gui/screens/WMinimap.h"

class Client;
class IIDragDropEvent;
class IIMouseEvent;
class Image;
class WGameWorld;
class WIIHand;
class WPicture;
class WPortrait;
class WQELLiteText;
class WSquadMember;
class WTextList;

/// A window button of the bar: its label over the standard face.
class WGameBarButton : public WImageButton {
public:
    WGameBarButton(WWindow* parent, const Point& position, const EventCallback& onPress, const String& label);
    ~WGameBarButton() override;
    void draw(DrawContext& context) override;
};

/// The row of action-point dots, at most 20.
class WActionPoints : public WWindow {
public:
    static constexpr std::int32_t kMostDots = 20;

    WActionPoints(WWindow* parent, const Point& position);
    ~WActionPoints() override;
    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Invalidates only on a change.
    void setPoints(std::int32_t current, std::int32_t maximum);

    std::int32_t currentPoints = 0;
    std::int32_t maximumPoints = 0;

private:
    Ref<Image> frontImage_;
    Ref<Image> backImage_;
};

/// A sentry or overwatch box: tinted by the window colour, and a right
/// button release reports through onRightClick without toggling.
class WSpecialCheckBox : public WImageCheckBox {
public:
    WSpecialCheckBox(WWindow* parent, const Point& position, const EventCallback& onChange,
                     const String& uncheckedImageName, const String& checkedImageName,
                     const EventCallback& onRightClick);
    ~WSpecialCheckBox() override;
    void draw(DrawContext& context) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    bool tintUnchecked = false;
    EventCallback onRightClick;

private:
    Ref<Image> checkedLook_;
    Ref<Image> uncheckedLook_;
};

/// The minimap and message list radio pair; draws nothing itself.
class WMMGroup : public WGroupBox {
public:
    WMMGroup(WWindow* parent, const Rect& rect);
    ~WMMGroup() override;
    void draw(DrawContext&) override {}
    bool isTransparent() const override { return true; }
};

class WGameBar : public WWindow {
public:
    static constexpr std::int32_t kHeight = 128;
    static constexpr std::int32_t kContentWidth = 800;
    static constexpr std::int32_t kSlots = 6;

    WGameBar(WWindow* parent, Client& client, const Rect& rect);
    ~WGameBar() override;

    void draw(DrawContext& context) override;
    void tick() override;
    void onResized(const Point& size) override;
    /// Places the children for a bar of that width.
    void layoutFor(std::int32_t barWidth);

    /// A line of the message list, marked with 0x7F; with popup also a message box.
    void addMessage(const String& text, bool popup);
    /// addMessage only for an entity of the view's player.
    void addEntityMessage(EntityHandle entity, const String& text, bool popup);
    void addBlip(const Integer3& position, const ColorVector& colour) { minimap->addBlip(position, colour); }
    /// The key action: switches between minimap and message list without changing the setting.
    void toggleMapText();
    /// Flashes every tab showing the member.
    void flashHurt(EntityHandle member);
    void flashAlert(EntityHandle member);

    WTextList* messageList() const { return messageList_; }
    bool minimapShown() const { return minimapShown_; }

    Client& client;
    /// The world view of the main window, found at each use; null without one.
    static WGameWorld* view();
    std::array<WSquadMember*, kSlots> memberSlots{};
    WActionPoints* actionPoints = nullptr;
    RepeatTimer refreshTimer;
    WPortrait* portrait = nullptr;
    std::array<WPortrait*, kSlots> groupPortraits{};
    String portraitName;
    WGameBarButton* skillButton = nullptr;
    WGameBarButton* inventoryButton = nullptr;
    WGameBarButton* characterButton = nullptr;
    WGameBarButton* kavdexButton = nullptr;
    WGameBarButton* menuButton = nullptr;
    WImageCheckBox* standBox = nullptr;
    WImageCheckBox* crouchBox = nullptr;
    WImageCheckBox* proneBox = nullptr;
    std::array<WSpecialCheckBox*, 3> sentryBoxes{};
    WSpecialCheckBox* overwatchBox = nullptr;
    WQELLiteText* hitPointsText = nullptr;
    WQELLiteText* armorClassText = nullptr;
    WMMGroup* mapTextGroup = nullptr;
    WImageCheckBox* mapBox = nullptr;
    WImageCheckBox* textBox = nullptr;
    /// In the message list's place; one of the two shows.
    WMinimap* minimap = nullptr;
    WPicture* groupPanel = nullptr;
    EntityHandle actor;
    WIIHand* leftHand = nullptr;
    WIIHand* rightHand = nullptr;

    // ---- Handlers ----------------------------------------------------------------
    void onTimer(TimerTickEvent* event);
    void onPortraitPress(WindowEvent* event);
    void onHandMouse(IIMouseEvent* event);
    void onHandDrop(IIDragDropEvent* event);
    void useHandItem(WIIHand* slot);
    void cycleHandWeapon(WIIHand* slot);
    /// Reloads the weapon in the slot's hand as R does.
    void reloadHandWeapon(WIIHand* slot);
    void showMinimap(CheckBoxChangeEvent* event);
    void showMessageList(CheckBoxChangeEvent* event);
    void openAccuracy(CheckBoxChangeEvent* event);

private:
    void buildButtons();
    void buildBoxes();
    void onSkillButton(Event* event);
    void onInventoryButton(Event* event);
    void onCharacterButton(Event* event);
    void onKavdexButton(Event* event);
    void onMenuButton(Event* event);
    void onStand(CheckBoxChangeEvent* event);
    void onCrouch(CheckBoxChangeEvent* event);
    void onProne(CheckBoxChangeEvent* event);
    void onSentry(CheckBoxChangeEvent* event);
    void onOverwatch(CheckBoxChangeEvent* event);
    void setMinimapShown(bool on);
    /// The shared posture and sentry mode of the selected members among the tabs; -1 when mixed or none.
    void sharedState(std::int32_t& stance, std::int32_t& sentry);

    Ref<Image> background_;
    WTextList* messageList_ = nullptr;
    bool minimapShown_ = true;
};
