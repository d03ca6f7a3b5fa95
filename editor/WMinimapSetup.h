#pragma once
// The mission's map picture and the markers on it: information points,
// numbered objectives and start positions, each tied to a key of the
// mission's texts. Markers are placed by dragging them over the picture.
// Every change goes straight into the World; there is no undo and no cancel.

#include <array>
#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"
#include "engine/object/Ref.h"
#include "game/world/MPlayerHeader.h"

class ButtonPressEvent;
class Image;
class WButton;
class WPullDownList;
class WText;
class WTextList;
class WindowEvent;

class WMinimapSetup : public WWindow {
public:
    /// The largest picture, and the area markers may lie in.
    static constexpr std::int32_t kPictureWidth = 510;
    static constexpr std::int32_t kPictureHeight = 330;
    /// The window point of the picture's pixel (0, 0).
    static constexpr std::int32_t kPictureLeft = 30;
    static constexpr std::int32_t kPictureTop = 30;

    enum MarkerType : std::int32_t { InfoMarker = 0, ObjectiveMarker = 1, StartMarker = 2 };

    /// A plain window at (0, 0, 800, 600) on the parent.
    explicit WMinimapSetup(WWindow* parent);
    ~WMinimapSetup() override;

    void draw(DrawContext& context) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    void onChangeImage(ButtonPressEvent* event);
    void onAddObjective(ButtonPressEvent* event);
    void onRemoveObjective(ButtonPressEvent* event);
    void onPushToBack(ButtonPressEvent* event);
    /// Shows the selected marker in the controls.
    void refresh();

    /// Half the side of a marker of that radius; an unknown radius is medium.
    static std::int32_t halfSize(std::int32_t radius);
    /// The tint of a marker type; an unknown type is white (no tint).
    static ColorVector tint(std::int32_t type);
    /// The text drawn over the marker at the index; empty for none.
    String labelOf(std::int32_t index) const;

    std::int32_t selected() const { return selected_; }
    bool isDragging() const { return dragging_ != 0; }
    WPullDownList* keyList() const { return keyList_; }
    WPullDownList* radiusList() const { return radiusList_; }
    WPullDownList* typeList() const { return typeList_; }
    WText* keyLabel() const { return keyLabel_; }
    WText* radiusLabel() const { return radiusLabel_; }
    WText* typeLabel() const { return typeLabel_; }
    WButton* pushToBackButton() const { return pushToBackButton_; }
    WTextList* textPreview() const { return textPreview_; }

private:
    MinimapObjective* selectedMarker() const;
    void onTextKey(WindowEvent* event);
    void onRadius(WindowEvent* event);
    void onType(WindowEvent* event);
    void drawMarker(DrawContext& context, std::int32_t index);

    std::int32_t selected_ = -1;
    std::int32_t grabX_ = 0;
    std::int32_t grabY_ = 0;
    WPullDownList* keyList_ = nullptr;
    WText* keyLabel_ = nullptr;
    WPullDownList* radiusList_ = nullptr;
    WText* radiusLabel_ = nullptr;
    WPullDownList* typeList_ = nullptr;
    WText* typeLabel_ = nullptr;
    WButton* pushToBackButton_ = nullptr;
    WTextList* textPreview_ = nullptr;
    std::uint8_t dragging_ = 0;
    /// small, smalls, medium, mediums, large, larges.
    std::array<Ref<Image>, 6> markerImages_;
};
