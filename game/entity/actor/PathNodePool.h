#pragma once
// The nodes of one path search, handed out in order from blocks that never
// move (the search links them by pointer). Clearing keeps the blocks, so the
// next search on the same pool allocates nothing; releasing puts them on a
// shelf of spare blocks that any pool of the thread takes from first.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "game/entity/actor/PathNode.h"

class PathNodePool {
public:
    /// Nodes per block.
    static constexpr std::size_t kBlockNodes = 256;
    /// Spare blocks a thread keeps at most: 256 blocks of 32 KB, 8 MB.
    static constexpr std::size_t kMaxShelvedBlocks = 256;

    PathNodePool() = default;
    PathNodePool(const PathNodePool&) = delete;
    PathNodePool& operator=(const PathNodePool&) = delete;
    PathNodePool(PathNodePool&& other) noexcept { *this = std::move(other); }
    PathNodePool& operator=(PathNodePool&& other) noexcept;
    ~PathNodePool() { release(); }

    /// The next node, as a fresh one.
    PathNode* make() {
        if (used_ == blocks_.size() * kBlockNodes) addBlock();
        // Storage past used_ holds no node that owns anything (clear sees to
        // it), so a new node is simply built over it: nothing is read, and
        // only the node's first cache line is written.
        return ::new (static_cast<void*>(slotAt(used_++))) PathNode;
    }
    /// The node handed out i-th.
    PathNode& at(std::size_t i) const { return *std::launder(slotAt(i)); }
    std::size_t used() const { return used_; }
    /// Nodes the pool can hand out before it needs another block.
    std::size_t capacity() const { return blocks_.size() * kBlockNodes; }
    /// Takes every node back; the blocks stay for the next search.
    void clear();
    /// Takes every node back and puts the blocks on the thread's shelf (or
    /// frees those it has no room for).
    void release();
    /// Says that some node may get a list of links longer than a search
    /// makes, which lives on the heap until the nodes are taken back.
    void noteLongLinks() { longLinks_ = true; }
    /// Blocks on the calling thread's shelf (tests).
    static std::size_t shelvedBlocks();

private:
    struct alignas(PathNode) Block {
        unsigned char bytes[kBlockNodes * sizeof(PathNode)];
    };

    PathNode* slotAt(std::size_t i) const {
        return reinterpret_cast<PathNode*>(blocks_[i / kBlockNodes]->bytes) + i % kBlockNodes;
    }
    void addBlock();
    /// The calling thread's spare blocks; null once the thread's shelf is gone.
    static std::vector<std::unique_ptr<Block>>* shelf();

    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t used_ = 0;
    // Set when a node may own heap links: only then must clearing visit the nodes.
    bool longLinks_ = false;
};
