#pragma once
// One searched cell of a path search and the links to the neighbours met
// while it was expanded.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/Integer3.h"

struct PathNode;

/// A node's successors in the order they were met. A step search opens at
/// most ten cells, so a search's links never leave the node; longer lists
/// (saved records may hold more) move to the heap.
class PathNodeLinks {
public:
    static constexpr std::size_t kInline = 10;

    PathNodeLinks() = default;
    PathNodeLinks(const PathNodeLinks&) = delete;
    PathNodeLinks& operator=(const PathNodeLinks&) = delete;
    PathNodeLinks(PathNodeLinks&& other) noexcept { *this = std::move(other); }
    PathNodeLinks& operator=(PathNodeLinks&& other) noexcept {
        if (this == &other) return *this;
        // Only the live part of the inline array holds values.
        spilled_ = std::move(other.spilled_);
        size_ = other.size_;
        for (std::size_t i = 0; i < size_; ++i) inline_[i] = other.inline_[i];
        other.size_ = 0;
        return *this;
    }

    void push_back(PathNode* node) {
        if (spilled_ == nullptr && size_ < kInline) {
            inline_[size_++] = node;
            return;
        }
        spill(node);
    }
    std::size_t size() const { return spilled_ != nullptr ? spilled_->size() : size_; }
    bool empty() const { return size() == 0; }
    PathNode* operator[](std::size_t i) const { return data()[i]; }
    PathNode* const* begin() const { return data(); }
    PathNode* const* end() const { return data() + size(); }
    void clear() {
        spilled_.reset();
        size_ = 0;
    }

private:
    PathNode* const* data() const { return spilled_ != nullptr ? spilled_->data() : inline_; }
    void spill(PathNode* node) {
        if (spilled_ == nullptr) spilled_ = std::make_unique<std::vector<PathNode*>>(inline_, inline_ + size_);
        spilled_->push_back(node);
    }

    // The count first: making a node clears it, and the list itself is only
    // touched when the node is expanded. Entries past the count are never
    // read, so a new list leaves them as they are (a pool's node is made by
    // writing its first cache line only).
    std::uint8_t size_ = 0;
    std::unique_ptr<std::vector<PathNode*>> spilled_;
    PathNode* inline_[kInline];
};

/// One searched cell. Aligned to a cache line: what a search reads of a node
/// it meets again, and all it writes into a new one, lie in the first line.
struct alignas(64) PathNode {
    Integer3 cell;
    std::int32_t g = 0;
    /// Fixed when the node is made.
    std::int32_t h = 0;
    /// Set when the search takes the node off its open list to expand it.
    bool closed = false;
    PathNode* parent = nullptr;
    /// Every neighbour met while this node was expanded, known ones included.
    PathNodeLinks successors;

    /// Gives the node a cheaper route and passes the saving on to everything
    /// reached through it. Runs on an explicit stack: on open maps the chain
    /// of successors is thousands of nodes deep.
    void lowerCost(PathNode* newParent, std::int32_t newG);
};
