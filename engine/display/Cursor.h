#pragma once
// A mouse cursor: its image and the hot spot, the pixel of the image that
// lies at the mouse position.

#include "engine/image/Image.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"

class Cursor : public Object {
public:
    Cursor(Ref<Image> image, Point hotSpot) : image_(std::move(image)), hotSpot_(hotSpot) {}

    String className() const override { return String("Cursor"); }

    Image* image() const { return image_.get(); }
    Point hotSpot() const { return hotSpot_; }

private:
    Ref<Image> image_;
    Point hotSpot_;
};
