#pragma once
// A range of another File, beginning where the inner file stands when the
// SubFile is opened. Every read and write seeks the inner file to the
// SubFile's own position first and stays within the range, so several
// SubFiles over one file never disturb each other.

#include <cstdint>

#include "engine/file/File.h"
#include "engine/object/Ref.h"

class SubFile : public File {
public:
    SubFile() = default;
    ~SubFile() override;

    String className() const override;

    /// Closes, then takes the range of length bytes that begins at the inner
    /// file's current position, standing at start within it. The inner file
    /// is retained and not moved. A null inner file (or a negative length or
    /// start, or an inner file that cannot tell) answers false.
    bool open(File* inner, std::int32_t length, std::int32_t start = 0);
    /// Flushes and releases the inner file.
    void close();
    bool isOpen() const { return static_cast<bool>(inner_); }

    std::int32_t seek(std::int32_t position) override;
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    std::int32_t size() override;
    std::int32_t tell() override;
    const std::uint8_t* memoryBlock(std::int32_t& size) override;
    std::int32_t flush() override;

private:
    /// How many of count bytes fit before the range ends; -1 when the inner
    /// file cannot be placed at the current position.
    std::int32_t placeInner(std::int32_t count);

    Ref<File> inner_;
    std::int32_t origin_ = 0;
    std::int32_t current_ = 0;
    std::int32_t length_ = 0;
};
