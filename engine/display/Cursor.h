#pragma once
// A mouse cursor: its image, a colour and the hot spot, the pixel of the
// image that lies at the mouse position. Styles build cursors from their
// text form; windows and the window manager hand them to the display.

#include <cstdint>
#include <string>

#include "engine/image/Color.h"
#include "engine/image/Image.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"

class String;

class Cursor : public Object {
public:
    /// The parts of a cursor's text form, before its image is fetched.
    struct Text {
        std::string imageName;
        Point hotSpot;
    };

    /// Reads Cursor(<image name>, Point(x, y)): the name a text in double
    /// quotes or a word up to white space. False when the text is malformed.
    static bool parse(const String& text, Text& out);
    /// A cursor from its text form with the image fetched by name; null when
    /// the text is malformed or the image cannot be had.
    static Ref<Cursor> fromString(const String& text);

    /// Retains the image.
    Cursor(Image* image, Color colour, Point hotSpot)
        : colour_(colour), hotSpot_(hotSpot), image_(Ref<Image>::share(image)) {}
    /// An opaque black cursor over the image.
    Cursor(Ref<Image> image, Point hotSpot) : colour_(Color::black), hotSpot_(hotSpot), image_(std::move(image)) {}

    /// Replaces the image (retained) and the colour; the hot spot stays.
    void setImage(Image* image, Color colour) {
        image_ = Ref<Image>::share(image);
        colour_ = colour;
    }
    /// A new cursor with the same image, colour and hot spot.
    Ref<Cursor> clone() const { return makeRef<Cursor>(image_.get(), colour_, hotSpot_); }

    Image* image() const { return image_.get(); }
    Color colour() const { return colour_; }
    Point hotSpot() const { return hotSpot_; }

private:
    Color colour_;
    Point hotSpot_;
    Ref<Image> image_;
};
