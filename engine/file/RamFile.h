#pragma once
// A File over a block of memory the caller owns; it never grows, owns or frees
// the block. Whole files read into memory are parsed in place through it.

#include <cstdint>

#include "engine/file/File.h"

class RamFile : public File {
public:
    RamFile() = default;
    ~RamFile() override;

    String className() const override;

    /// Closes, then attaches the block at position 0. A null block with a
    /// non-zero size, or a negative size, leaves the file empty and answers false.
    bool open(void* data, std::int32_t size);
    /// As open, for memory that must not change: writes answer -1.
    bool openReadOnly(const void* data, std::int32_t size);
    /// Detaches the block; the file is then empty.
    void close();

    std::int32_t seek(std::int32_t position) override;
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    std::int32_t size() override;
    std::int32_t tell() override;
    const std::uint8_t* memoryBlock(std::int32_t& size) override;

    /// The attached block (null when none).
    const std::uint8_t* data() const { return data_; }
    bool isReadOnly() const { return readOnly_; }

private:
    bool attach(std::uint8_t* data, std::int32_t size, bool readOnly);

    std::uint8_t* data_ = nullptr;
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
    bool readOnly_ = false;
};
