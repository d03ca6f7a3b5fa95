#pragma once
// Every font by name, so each font image is cut once. Fonts live from their
// first request until the program ends; styles ask here for theirs.

#include <cstdint>
#include <vector>

#include "engine/font/AntiFont.h"
#include "engine/object/Ref.h"

class DD7Display;

class FontManager {
public:
    /// The font of that name; otherwise one cut from the image at path (its
    /// 8-bit paletted copy and alpha plane) and kept under the name. A
    /// missing image or a failed cut is the fatal report "failed creation of
    /// font: <name>" (null when the report returns).
    AntiFont* getFont(const String& name, std::int32_t spacing, const String& path);
    /// The first font of that name, else null.
    Font* findFont(const String& name) const;
    /// Drops the manager's reference of the first font of that name and its
    /// entry; other holders keep the font.
    void removeFont(const String& name);

    /// The display drops its surfaces: every attached texture font lets go of its surface.
    void releaseFontTextures();
    /// The display rebuilt its surfaces: every attached texture font gets its texture rebuilt.
    void recreateFontTextures(DD7Display& display);

    const std::vector<Ref<AntiFont>>& fonts() const { return fonts_; }
    /// Drops every font (program exit and tests).
    void clear() { fonts_.clear(); }

private:
    std::vector<Ref<AntiFont>> fonts_;
};

/// The one font manager.
FontManager& fontManager();
