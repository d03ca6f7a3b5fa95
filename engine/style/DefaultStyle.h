#pragma once
// The style read from "gui/def_style.cfg": every colour or timing value that
// is missing or does not parse keeps its built-in default, a cursor that
// does not parse is null, and the eight fonts are cut from the images the
// file names (a font that cannot be made is a fatal report).

#include "engine/style/Style.h"

class Dictionary;

class DefaultStyle : public Style {
public:
    /// The style file every default style reads.
    static constexpr const char* kStyleFile = "gui/def_style.cfg";

    /// Loads everything; needs the image format manager.
    DefaultStyle();

    String styleName() const override { return String("defaultStyle"); }

    /// Cursor::fromString, the reference handed to the caller.
    static Cursor* parseCursor(const String& text);

private:
    void loadColours(const Dictionary& file);
    void loadFonts(const Dictionary& file);
};
