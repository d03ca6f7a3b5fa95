#pragma once
// The Select mode's window: clip files of the map's tile clipboard, the
// overlapping-tile check and the removal of bad tiles, the picking method,
// and the mission's multiplayer name keys and flags.

#include "engine/gui/WWindow.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class TextChangedEvent;
class WButton;
class WCheckBox;
class WEditBox;
class WGroupBox;

class WEditorSelectWindow : public WWindow {
public:
    static constexpr const char* kClipStartPath = "editor/clips/.clp";

    WEditorSelectWindow(WWindow* parent, const Rect& rect);
    ~WEditorSelectWindow() override;

    void draw(DrawContext&) override {}
    bool isTransparent() const override { return true; }
    void layout() override {}

    /// Shows the level's keys and flags, sending no change commands.
    void refreshFromLevel();

    void onLoadClip(ButtonPressEvent* event);
    void onSaveClip(ButtonPressEvent* event);
    void onCheckBoundingBoxes(ButtonPressEvent* event);
    void onDeleteBadTiles(ButtonPressEvent* event);
    void onUseBoundingBox(CheckBoxChangeEvent* event);
    void onUseVisibleCheck(CheckBoxChangeEvent* event);
    void onMapNameKey(TextChangedEvent* event);
    void onMapAuthorKey(TextChangedEvent* event);
    void onMapDescriptionKey(TextChangedEvent* event);
    void onTeamsOnly(CheckBoxChangeEvent* event);
    void onAllowChooseSquad(CheckBoxChangeEvent* event);
    void onPointsLimit(CheckBoxChangeEvent* event);

    WButton* loadClipButton() const { return loadClipButton_; }
    WButton* saveClipButton() const { return saveClipButton_; }
    WButton* checkButton() const { return checkButton_; }
    WButton* deleteBadButton() const { return deleteBadButton_; }
    WCheckBox* useBoundingBoxBox() const { return useBoundingBoxBox_; }
    WCheckBox* useVisibleCheckBox() const { return useVisibleCheckBox_; }
    WEditBox* mapNameKeyBox() const { return mapNameKeyBox_; }
    WEditBox* mapAuthorKeyBox() const { return mapAuthorKeyBox_; }
    WEditBox* mapDescriptionKeyBox() const { return mapDescriptionKeyBox_; }
    WCheckBox* teamsOnlyBox() const { return teamsOnlyBox_; }
    WCheckBox* allowChooseSquadBox() const { return allowChooseSquadBox_; }
    WCheckBox* pointsLimitBox() const { return pointsLimitBox_; }

    String savePath;
    String loadPath;

private:
    /// A header edit the undo stack does not record: history dropped, level modified.
    static void headerChanged();

    WButton* loadClipButton_ = nullptr;
    WButton* saveClipButton_ = nullptr;
    WButton* checkButton_ = nullptr;
    WButton* deleteBadButton_ = nullptr;
    WGroupBox* pickGroup_ = nullptr;
    WCheckBox* useBoundingBoxBox_ = nullptr;
    WCheckBox* useVisibleCheckBox_ = nullptr;
    WEditBox* mapNameKeyBox_ = nullptr;
    WEditBox* mapAuthorKeyBox_ = nullptr;
    WEditBox* mapDescriptionKeyBox_ = nullptr;
    WCheckBox* teamsOnlyBox_ = nullptr;
    WCheckBox* allowChooseSquadBox_ = nullptr;
    WCheckBox* pointsLimitBox_ = nullptr;
};
