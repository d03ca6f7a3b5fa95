#pragma once
// The Zone mode's window: the level's zones in a list, "Add" and "Remove",
// and the selected zone's name, height, colour and sound-zone mark; a map
// click moves its top or bottom corner. Each edit of a zone is one undo
// step; adding and removing drop the history, since the steps address zones
// by position.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/math/Integer3.h"
#include "engine/undo/UndoManager.h"
#include "game/world/Zone.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class ColorChangedEvent;
class TextChangedEvent;
class WButton;
class WCheckBox;
class WColorPickButton;
class WEditBox;
class WEditorZoneWindow;
class WGroupBox;
class WIntBox;
class WListBox;
class WText;
class WindowEvent;

class OperationEditZone final : public UndoOperation {
public:
    /// The window lives as long as the undo stack.
    OperationEditZone(WEditorZoneWindow* window, std::int32_t position, const Zone& newZone, const Zone& oldZone)
        : window_(window), position_(position), newZone_(newZone), oldZone_(oldZone) {}
    String name() const override { return String("Zone Change"); }
    std::int32_t size() const override { return 96; }
    bool isModification() const override { return true; }
    void apply() override { put(newZone_); }
    void revert() override { put(oldZone_); }

private:
    void put(const Zone& zone);

    WEditorZoneWindow* window_;
    std::int32_t position_;
    Zone newZone_;
    Zone oldZone_;
};

class WEditorZoneWindow : public WWindow {
public:
    static constexpr std::int32_t kItemHeight = 18;

    WEditorZoneWindow(WWindow* parent, const Rect& rect);
    ~WEditorZoneWindow() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Places the controls for the new height.
    void layout() override;

    /// Rebuilds the list, keeping the selected position, and shows the selected zone.
    void refresh();
    /// A map press in Zone mode (map units, at the editing height).
    void onMapClick(const Integer3& position);

    void onAdd(ButtonPressEvent* event);
    void onRemove(ButtonPressEvent* event);
    void onHeight(TextChangedEvent* event);
    void onName(TextChangedEvent* event);
    void onColor(ColorChangedEvent* event);
    void onSoundZone(CheckBoxChangeEvent* event);
    /// A list entry pressed while not selected.
    void onZoneSelected(WindowEvent* event);
    /// A list entry double-clicked: the height slider and the view to the zone.
    void onGoToZone(WindowEvent* event);

    /// The selected position; -1 when none.
    std::int32_t selectedPosition() const;
    WListBox* zoneList() const { return zoneList_; }
    WCheckBox* topBox() const { return topBox_; }
    WCheckBox* bottomBox() const { return bottomBox_; }
    WText* zoneInfoText() const { return zoneInfoText_; }
    WEditBox* nameBox() const { return nameBox_; }
    WIntBox* heightBox() const { return heightBox_; }
    WColorPickButton* colorButton() const { return colorButton_; }
    WCheckBox* soundZoneBox() const { return soundZoneBox_; }

private:
    /// Pushes the selected zone, changed by the edit, as one step.
    template <typename Edit>
    void editSelected(Edit&& edit);
    void showZone(const Zone& zone);
    static void redrawMapView();

    WButton* addButton_ = nullptr;
    WButton* removeButton_ = nullptr;
    WListBox* zoneList_ = nullptr;
    WGroupBox* cornerGroup_ = nullptr;
    WCheckBox* topBox_ = nullptr;
    WCheckBox* bottomBox_ = nullptr;
    WText* zoneInfoText_ = nullptr;
    WText* nameLabel_ = nullptr;
    WEditBox* nameBox_ = nullptr;
    WText* heightLabel_ = nullptr;
    WIntBox* heightBox_ = nullptr;
    WText* colorLabel_ = nullptr;
    WColorPickButton* colorButton_ = nullptr;
    WCheckBox* soundZoneBox_ = nullptr;
};
