#pragma once
// PNG files, read through libpng. Grey files become Image8Gray, colour files
// Image24, paletted files Image8Pal with a 256-entry palette, and files with
// alpha either an Image32 or (readAll) a colour image and a grey alpha image.
// There is no PNG writer.

#include <cstdint>
#include <vector>

#include "engine/format/ImageFormatDevice.h"

class PngFormat : public ImageFormatDevice {
public:
    /// A new device with one reference.
    static Ref<PngFormat> create();

    String className() const override;
    /// The 8-byte PNG signature.
    bool matchesHeader(const std::uint8_t* header) const override;
    std::uint32_t headerSize() const override { return 8; }
    /// The image with its alpha kept in it; null for a damaged file.
    Ref<Image> read(BIStream& in) override;
    /// The colour image and, for a file with alpha, a second, grey image of
    /// the alpha values.
    int readAll(BIStream& in, std::vector<Ref<Image>>& images) override;
    String extension() const override;

    /// Decodes one file, with the alpha split off into its own image or kept;
    /// true when an image was produced. Errors in the file end the read
    /// cleanly with both outputs null.
    bool decode(BIStream& in, Ref<Image>& image, Ref<Image>& alpha, bool splitAlpha);
};
