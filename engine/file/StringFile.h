#pragma once
// A File over the characters of a String. Reading and seeking work on a shared
// copy of the text; the first write detaches it, so the caller's String never
// sees what is written. Writing past the end grows the text (a gap fills with
// NUL bytes).

#include <cstdint>

#include "engine/file/File.h"
#include "engine/string/String.h"

class StringFile : public File {
public:
    explicit StringFile(const String& text = String());

    String className() const override;

    std::int32_t seek(std::int32_t position) override;
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    std::int32_t size() override;
    std::int32_t tell() override;
    const std::uint8_t* memoryBlock(std::int32_t& size) override;

    /// The text as it stands after the writes so far.
    const String& text() const { return text_; }

    /// write's usual case without a call: count bytes added at the end of a
    /// text nobody else shares, within the room it has (which never passes
    /// String::maxLength). False, with nothing written, for anything else.
    bool appendInPlace(const void* buffer, std::int32_t count) {
        if (count <= 0 || static_cast<std::uint32_t>(position_) != text_.length() ||
            !text_.appendInRoom(buffer, static_cast<std::uint32_t>(count)))
            return false;
        position_ += count;
        return true;
    }

private:
    String text_;
    std::int32_t position_ = 0;
};
