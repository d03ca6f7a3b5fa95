#pragma once
// The format device of the engine's own "<zar>" image files.

#include <cstdint>

#include "engine/format/ImageFormatDevice.h"

class ZARFormat : public ImageFormatDevice {
public:
    /// A new device with one reference.
    static Ref<ZARFormat> create();

    String className() const override;
    /// The NUL-terminated tag "<zar>".
    bool matchesHeader(const std::uint8_t* header) const override;
    std::uint32_t headerSize() const override { return 6; }
    /// An ImageZAR read from the stream's position, tag included; null when
    /// the stream failed.
    Ref<Image> read(BIStream& in) override;
    String extension() const override;
};
