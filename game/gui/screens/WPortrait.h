#pragma once
// The picture of one character wherever the interface shows a squad member
// or a candidate: tinted by its state, optionally with its rank insignia or
// its cost in points, and reporting presses to its owner.

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"
#include "engine/map/EntityHandle.h"
#include "engine/object/Ref.h"

class Image;

class WPortrait : public WWindow {
public:
    static constexpr std::int32_t kWidth = 75;
    static constexpr std::int32_t kHeight = 100;

    WPortrait(WWindow* parent, const Rect& rect);
    /// A 75 by 100 portrait at the point.
    WPortrait(WWindow* parent, const Point& topLeft);
    ~WPortrait() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// Binds the entity and refreshes picture, tooltip, points and rank;
    /// the handle already bound does nothing.
    void setEntity(EntityHandle handle);
    EntityHandle getEntity() const { return entity_; }
    /// A name already loaded is not loaded again, whatever the scale.
    void setImage(const String& name);
    void setRankImage(const String& name);
    /// Applies to the next image loaded only.
    void setImageScale(float x, float y);
    /// Applies at the next binding only.
    void setShowRank(bool on) { showRank_ = on; }
    /// A change rebinds the entity in full and turns the rank off.
    void setShowPoints(bool on);
    void setPoints(std::int32_t value);
    void setHighlighted(bool on);

    /// The multiplier the picture is drawn with.
    ColorVector tint();

    Image* portraitImage() const { return portraitImage_.get(); }
    Image* rankImage() const { return rankImage_.get(); }
    const String& imageName() const { return imageName_; }
    const String& rankImageName() const { return rankImageName_; }
    bool showRank() const { return showRank_; }
    bool showPoints() const { return showPoints_; }
    bool highlighted() const { return highlighted_; }
    std::int32_t points() const { return points_; }

    EventCallback onDoubleClick;
    EventCallback onLeftPress;
    EventCallback onRightPress;
    std::uint16_t lastModifiers = 0;
    std::uint8_t lastButton = 0;
    /// The owner's slot index; -1 marks an empty slot.
    std::int32_t tag = 0;
    bool greyed = false;
    bool marked = false;
    bool frameWhenHighlighted = false;

private:
    void loadScaledImage(const String& name, Ref<Image>& slot);

    Ref<Image> portraitImage_;
    Ref<Image> rankImage_;
    String imageName_;
    String rankImageName_;
    EntityHandle entity_;
    bool showRank_ = false;
    bool highlighted_ = true;
    bool showPoints_ = false;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    std::int32_t points_ = 0;
};
