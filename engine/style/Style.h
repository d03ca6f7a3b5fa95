#pragma once
// An interface style: the colours, fonts, cursors, timing values and
// optional wallpaper of the window toolkit, and the primitives every window
// draws its frames, button faces, fills and text with. Windows read the
// values directly; the keys of the style file name them. A style made here
// holds the built-in defaults and no fonts, cursors or wallpaper;
// DefaultStyle loads the style file.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class Cursor;
class DrawContext;
class Font;
class Image;

class Style : public Object {
public:
    /// Text layouts of drawText.
    enum Layout : int {
        kLeft = 0,
        kRight = 1,
        kCentred = 2,
        kWrappedLeft = 3,
        kWrappedRight = 4,
        kWrappedCentred = 5,
    };

    /// The defaults of every colour and timing value; no fonts, cursors or wallpaper.
    Style();
    ~Style() override;

    String className() const override { return String("Style"); }

    /// The first font of the font manager with that name, or null.
    virtual Font* findFont(const String& name);
    /// The text in the rectangle by layout (0 left, 1 right, 2 centred,
    /// 3..5 word-wrapped left, right, centred); a null font means font_normal.
    virtual void drawText(DrawContext& context, Font* font, const ColorVector& colour, const Rect& rect,
                          const String& text, int layout, bool underline);
    /// What word-wrapped text is laid out from: its words, and a word wider than
    /// the line that holds slashes (a path) in pieces that end at them.
    struct WrapPiece {
        std::string text;
        std::int32_t width;
        /// A space follows it (a whole word, or a path's last piece).
        bool spaceAfter;
    };
    static std::vector<WrapPiece> wrapPieces(const Font& font, const String& text, std::int32_t available);
    virtual void drawSunkenFrame(DrawContext& context, const Rect& rect, bool fill);
    virtual void drawGrooveFrame(DrawContext& context, const Rect& rect, bool fill);
    /// The pressed button face.
    virtual void drawButtonDown(DrawContext& context, const Rect& rect, bool fill);
    virtual void drawRaisedFrame(DrawContext& context, const Rect& rect, bool fill);
    /// The released button face.
    virtual void drawButtonUp(DrawContext& context, const Rect& rect, bool fill);
    virtual void fillRect(DrawContext& context, const Rect& rect, const ColorVector& colour, bool fill);
    virtual String styleName() const { return String(); }

    /// A colour for drawing: each component times 255, truncated toward
    /// zero and clamped to 0..255; alpha 255.
    static Color toColor(const ColorVector& colour);

    float misc_blinkRate;
    float misc_actionDelay;
    float misc_repeatRate;
    // Fonts: one reference each (null in a style that loaded none).
    Font* font_normal = nullptr;
    Font* font_console = nullptr;
    Font* font_consoleOutline = nullptr;
    Font* font_consoleLarge = nullptr;
    Font* font_lite = nullptr;
    Font* font_medium = nullptr;
    Font* font_large = nullptr;
    Font* font_tallThin = nullptr;
    // Cursors: owned, null when the value did not parse.
    Cursor* cursor_normal = nullptr;
    Cursor* cursor_caret = nullptr;
    Cursor* cursor_wait = nullptr;
    ColorVector color_textTBD;
    ColorVector color_buttonYellow;
    ColorVector color_qelText;
    ColorVector color_consoleGreen;
    ColorVector color_consoleSelect;
    ColorVector color_panelLight;
    ColorVector color_panelFace;
    ColorVector color_panelShadow;
    ColorVector color_panelDkShadow;
    ColorVector color_buttonText;
    ColorVector color_titlebarFill;
    ColorVector color_titlebarText;
    ColorVector color_windowFill;
    ColorVector color_windowText;
    ColorVector color_selectionFill;
    ColorVector color_selectionText;
    /// Owned; null when there is none.
    Image* wallpaper = nullptr;
    /// How strongly the wallpaper is tinted toward a piece's colour.
    float misc_wallpaperTint;

protected:
    /// Sets the wallpaper's blend toward the colour by misc_wallpaperTint.
    void setWallpaperTint(const ColorVector& colour);
    /// Resets the wallpaper's shading before a primitive's first piece.
    void resetWallpaperShading();
    /// One piece: the wallpaper tinted toward the colour, or the flat colour.
    void piece(DrawContext& context, const Rect& rect, const ColorVector& colour);
    /// The interior, the four corner strips in their colours (a null colour draws nothing).
    void frame(DrawContext& context, const Rect& rect, bool fill, const Rect& interior, const ColorVector& fillColour,
               const ColorVector* outerTopLeft, const ColorVector* innerTopLeft, const ColorVector* outerBottomRight,
               const ColorVector* innerBottomRight);
    void drawWrapped(DrawContext& context, Font& font, const Rect& rect, const String& text, int layout);
};
