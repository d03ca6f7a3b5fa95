#pragma once
// The small-block heap: requests up to 62 bytes come from 59 pools, one per
// item size (5 to 63 bytes), larger ones from the system heap. One hidden
// byte in front of each block names its pool (255: system heap), so freeing
// needs no size.
//
// Blocks are aligned to one byte only, so this heap is not the program's
// operator new; it serves byte storage that asks for it by name.

#include <cstddef>
#include <cstdint>

#include "engine/memory/Heap.h"
#include "engine/memory/LargeHeap.h"
#include "engine/memory/UniformHeap.h"

class FastHeap : public Heap {
public:
    static constexpr int kPoolCount = 59;
    static constexpr std::size_t kSmallestItem = 5;
    static constexpr std::size_t kPoolGrowCount = 1024;
    /// Header byte of a block that came from the system heap.
    static constexpr std::uint8_t kSystemBlock = 255;

    FastHeap();
    ~FastHeap() override;

    void* alloc(std::size_t size) override;
    void free(void* block) override;
    void* realloc(void* block, std::size_t newSize) override;

    UniformHeap& pool(int index) { return pools_[index]; }
    /// The hidden byte in front of a block this heap handed out.
    static std::uint8_t headerOf(const void* block) { return static_cast<const std::uint8_t*>(block)[-1]; }

private:
    LargeHeap large_;
    UniformHeap* pools_;
};

/// The process-wide small-block heap: made from the system heap on first use
/// and kept until the process ends.
FastHeap& fastHeap();

/// Resizes a block of fastHeap() (null allocates one).
void* reallocate(void* block, std::size_t newSize);
