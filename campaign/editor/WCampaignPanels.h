#pragma once
// The campaign editor's side panels, one per edit mode: the squad's position
// (no list), the story locations, and the special locations, random forces
// and landscapes whose weights the brush paints. They turn map clicks and
// Ctrl + arrow keys into undo steps on the campaign; they reach the editor as
// their parent, and the campaign through theCampaign each time.

#include <cstdint>

#include "campaign/editor/CampaignOperations.h"
#include "engine/gui/WWindow.h"

class WCampaignMain;
class WListBox;
class WindowEvent;

class WCampaignPosWindow final : public WWindow {
public:
    explicit WCampaignPosWindow(WCampaignMain* editor);
    ~WCampaignPosWindow() override;

    bool isTransparent() const override { return true; }
    /// Ctrl + arrow: one map pixel.
    void movePlayer(std::uint8_t key);
    /// The squad to the clicked point, whatever the button.
    void placePlayer(float x, float y, std::uint8_t button, std::uint16_t modifiers);

private:
    WCampaignMain* editor() const;
};

/// What the four list panels share: the list box, its frame and its layout.
class WCampaignListPanel : public WWindow {
public:
    static constexpr std::int32_t kMargin = 5;
    static constexpr std::int32_t kRowHeight = 18;

    explicit WCampaignListPanel(WCampaignMain* editor);
    ~WCampaignListPanel() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void layout() override;

    /// Rebuilds the rows from the campaign; the selection goes.
    virtual void refreshList() = 0;
    WListBox* list() const { return list_; }
    /// The selected row when it still names an entry of a list of the length; -1 otherwise.
    std::int32_t selectedRow(std::size_t length) const;

protected:
    WCampaignMain* editor() const;

private:
    WListBox* list_ = nullptr;
};

class WCampaignCoreWindow final : public WCampaignListPanel {
public:
    explicit WCampaignCoreWindow(WCampaignMain* editor);
    ~WCampaignCoreWindow() override;

    void refreshList() override;
    void moveSelected(std::uint8_t key);
    /// The selected location to the clicked point, truncated toward zero.
    void placeSelected(float x, float y, std::uint8_t button, std::uint16_t modifiers);
    /// A double click: the squad to the location at once, not an undo step.
    void onActivateEntry(WindowEvent* event);
};

/// The Special, Random and Landscape panels: a list whose weights the brush paints.
class WCampaignWeightWindow : public WCampaignListPanel {
public:
    WCampaignWeightWindow(WCampaignMain* editor, CampaignWeightKind kind);
    ~WCampaignWeightWindow() override;

    void refreshList() override;
    /// One brush stroke at the cell under the point: the left button raises, every other lowers.
    void applyBrush(float x, float y, std::uint8_t button, std::uint16_t modifiers);
    /// The cell's weight for the selected row; -1 without one.
    std::int32_t selectedWeight(std::int32_t column, std::int32_t row) const;
    /// The sum of the cell's weights of the panel's kind; 0 for an empty list or a cell outside.
    std::int32_t totalWeight(std::int32_t column, std::int32_t row) const;
    void onSelectEntry(WindowEvent* event);
    CampaignWeightKind kind() const { return kind_; }

private:
    /// The entries the rows stand for, as many as the tiles' lists hold.
    std::size_t entryCount() const;

    CampaignWeightKind kind_;
};

class WCampaignSpecialWindow final : public WCampaignWeightWindow {
public:
    explicit WCampaignSpecialWindow(WCampaignMain* editor) : WCampaignWeightWindow(editor, SpecialWeights) {}
};

class WCampaignRandomWindow final : public WCampaignWeightWindow {
public:
    explicit WCampaignRandomWindow(WCampaignMain* editor) : WCampaignWeightWindow(editor, ForceWeights) {}
};

class WCampaignLandscapeWindow final : public WCampaignWeightWindow {
public:
    explicit WCampaignLandscapeWindow(WCampaignMain* editor) : WCampaignWeightWindow(editor, LandscapeWeights) {}
};
