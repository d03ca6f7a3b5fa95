#pragma once
// The interface of one image file format: it recognises the format from the
// first bytes of a file and reads its images from a binary stream.

#include <cstdint>
#include <vector>

#include "engine/image/Image.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class BIStream;

class ImageFormatDevice : public Object {
public:
    String className() const override;

    /// Whether the first bytes belong to this format; the buffer holds at
    /// least headerSize() bytes.
    virtual bool matchesHeader(const std::uint8_t* header) const = 0;
    /// How many leading bytes matchesHeader needs.
    virtual std::uint32_t headerSize() const = 0;
    /// Reads one image from the stream's position; null on failure.
    virtual Ref<Image> read(BIStream& in) = 0;
    /// Empties the vector, appends every image the file holds and answers the
    /// count. This one reads a single image.
    virtual int readAll(BIStream& in, std::vector<Ref<Image>>& images);
    /// The file name extension, without a dot.
    virtual String extension() const = 0;
};
