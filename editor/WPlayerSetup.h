#pragma once
// The level's sides: "Player Setup" lists the World's players and edits the
// selected one's name, control type and team, adds and removes players;
// "Controller Setup" edits a computer player's controller entity as rows of
// properties. Both write straight into the World.

#include <cstdint>

#include "engine/gui/WDialog.h"
#include "engine/map/EntityHandle.h"

class ButtonPressEvent;
class Event;
class TextChangedEvent;
class ToolBarParamChangedEvent;
class WButton;
class WEditBox;
class WIntBox;
class WListBox;
class WPullDownList;
class WText;
class WToolBar;
class WindowEvent;

class WPlayerSetup : public WDialog {
public:
    /// "Disabled", "Computer" and "Human" are the control types the list offers.
    static constexpr std::int32_t kChoosableTypes = 3;
    /// The two players every level keeps: the scenery and the first human.
    static constexpr std::int32_t kFixedPlayers = 2;
    static constexpr std::int32_t kHighestTeam = 8;

    WPlayerSetup(WWindow* parent, const Rect& rect);
    ~WPlayerSetup() override;

    void draw(DrawContext& context) override;

    /// Rebuilds the list and shows the selected player in the controls.
    void refill();
    void onAdd(ButtonPressEvent* event);
    /// Hands the player's entities to player 0 and moves the later ones down.
    void onRemove(ButtonPressEvent* event);
    /// Runs the Controller Setup of the selected player's controller.
    void onSetupAi(ButtonPressEvent* event);

    std::int32_t selectedPlayer() const { return selectedPlayer_; }
    WListBox* playerList() const { return playerList_; }
    WEditBox* nameBox() const { return nameBox_; }
    WPullDownList* typeList() const { return typeList_; }
    WIntBox* teamBox() const { return teamBox_; }
    WText* teamNameText() const { return teamNameText_; }
    WButton* setupAiButton() const { return setupAiButton_; }

private:
    void onPlayerChosen(WindowEvent* event);
    void onName(TextChangedEvent* event);
    void onType(WindowEvent* event);
    void onTeam(TextChangedEvent* event);

    std::int32_t selectedPlayer_ = 0;
    WListBox* playerList_ = nullptr;
    WEditBox* nameBox_ = nullptr;
    WPullDownList* typeList_ = nullptr;
    WIntBox* teamBox_ = nullptr;
    WText* teamNameText_ = nullptr;
    WButton* setupAiButton_ = nullptr;
};

class WControllerSetup : public WDialog {
public:
    /// A handle that no longer names a live entity shows no rows and writes nothing.
    WControllerSetup(WWindow* parent, const Rect& rect, EntityHandle controller);
    ~WControllerSetup() override;

    void draw(DrawContext& context) override;
    /// Writes the changed row into the controller, found again first.
    void onRowChanged(ToolBarParamChangedEvent* event);

    EntityHandle controller() const { return controller_; }
    WToolBar* propertyBar() const { return propertyBar_; }

private:
    EntityHandle controller_;
    WToolBar* propertyBar_ = nullptr;
};
