#pragma once
// The game's push button: a face picture chosen by the label (each label
// always gets the same one of eleven variants), an overlay that shows the
// pressed or released state, a label in the game's font on top and a press
// sound. Three sizes: big, medium and small.

#include <cstdint>

#include "engine/gui/WButton.h"

class WQELText;

class WQELButton : public WImageButton {
public:
    enum SizeKind : std::int32_t { kBig = 0, kMedium = 1, kSmall = 2 };
    /// Face variants a label chooses among.
    static constexpr std::uint32_t kFaceVariants = 11;
    /// How far a label's text ends inside the face's right end, clear of its screw.
    static constexpr std::int32_t kLabelRightMargin = 14;
    /// How far left of its place a long label may move, staying clear of the lamp.
    static constexpr std::int32_t kMaxLabelShift = 6;
    /// The plate's strip beside the lamp that a label leaves clear: a letter
    /// closer reads as touching the lamp's dark rim.
    static constexpr std::int32_t kLampGap = 3;

    /// Sized to its face; without the face it keeps an empty rectangle.
    WQELButton(WWindow* parent, const Point& position, const EventCallback& onPress, const String& label,
               std::int32_t sizeKind);
    ~WQELButton() override;

    /// The face, then the state overlay; the label child draws above both.
    void draw(DrawContext& context) override;
    /// The plate the label lies on: clear of the lamp, the bevel and the screw.
    std::vector<Rect> drawnFrames() const override;

    /// The face variant (0..10) of a label text.
    static std::uint32_t faceVariant(const String& label);

    std::int32_t sizeKind() const { return sizeKind_; }
    WQELText* caption() const { return caption_; }
    const ColorVector& labelColor() const { return labelColor_; }
    Image* upOverlay() const { return upOverlay_.get(); }
    Image* downOverlay() const { return downOverlay_.get(); }

private:
    /// Moves a label whose text would end within the margin of the face's right end.
    void keepLabelClearOfRightEnd(const Rect& labelRect, const String& label);

    std::int32_t sizeKind_;
    Ref<Image> downOverlay_;
    Ref<Image> upOverlay_;
    WQELText* caption_ = nullptr;
    ColorVector labelColor_;
};
