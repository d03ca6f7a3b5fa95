#pragma once
// The nodes of one path search, handed out in order from blocks that never
// move (the search links them by pointer). Clearing keeps the blocks, so the
// next search on the same pool allocates nothing.

#include <cstddef>
#include <memory>
#include <vector>

#include "game/entity/actor/PathNode.h"

class PathNodePool {
public:
    /// The next node, as a fresh one.
    PathNode* make() {
        if (used_ == blocks_.size() * kBlockNodes) blocks_.push_back(std::make_unique<PathNode[]>(kBlockNodes));
        PathNode* node = &at(used_++);
        node->cell = Integer3();
        node->g = 0;
        node->h = 0;
        node->parent = nullptr;
        node->successors.clear();
        node->closed = false;
        return node;
    }
    /// The node handed out i-th.
    PathNode& at(std::size_t i) const { return blocks_[i / kBlockNodes][i % kBlockNodes]; }
    std::size_t used() const { return used_; }
    /// Nodes the pool can hand out before it allocates.
    std::size_t capacity() const { return blocks_.size() * kBlockNodes; }
    /// Takes every node back; their memory stays for the next search.
    void clear() { used_ = 0; }

private:
    static constexpr std::size_t kBlockNodes = 256;

    std::vector<std::unique_ptr<PathNode[]>> blocks_;
    std::size_t used_ = 0;
};
