#pragma once
// The nodes of one path search by cell key. The search asks for every
// neighbour of every node whether it is known, so the keys are filed by area:
// the 8 x 8 cells of a level that share a key's bits but the low three of x
// and z share one block of slots, and the last block found is kept at hand.
// A node's neighbours are then mostly one lookup in a block already in cache.

#include <array>
#include <cstdint>
#include <vector>

struct PathNode;

class PathNodeIndex {
public:
    /// The node under key, or null.
    PathNode* find(std::int64_t key) const {
        const auto k = static_cast<std::uint64_t>(key);
        const std::uint32_t block = blockOf(k & ~kWithinArea);
        return block == kNoBlock ? nullptr : blocks_[block][withinOf(k)];
    }

    /// Puts node under key, replacing what was there.
    void put(std::int64_t key, PathNode* node) { slot(key) = node; }

    /// The place of key's node, null when there is none: one lookup serves
    /// the question and the filing of a new node. Valid until the next call
    /// that may add a block (put, slot).
    PathNode*& slot(std::int64_t key) {
        const auto k = static_cast<std::uint64_t>(key);
        const std::uint64_t area = k & ~kWithinArea;
        // Inline only the common case, the last block again: a call per
        // neighbour cost more than the lookup itself.
        if (lastBlock_ != kNoBlock && lastArea_ == area) [[likely]] {
            return blocks_[lastBlock_][withinOf(k)];
        }
        return slotElsewhere(k);
    }

    /// Whether the index has memory from earlier use.
    bool hasRoom() const { return !table_.empty(); }

    /// Empties the index and keeps its room for the next search.
    void clear() {
        blocksUsed_ = 0;
        lastBlock_ = kNoBlock;
        if (++generation_ != 0) return;
        // The stamp wrapped: old entries could pass for live ones.
        for (Entry& entry : table_) entry.generation = 0;
        generation_ = 1;
    }

private:
    // The low three bits of the key's z and x parts.
    static constexpr std::uint64_t kWithinArea = 0x70007;
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    using Block = std::array<PathNode*, 64>;
    struct Entry {
        std::uint64_t area = 0;
        std::uint32_t block = 0;
        std::uint32_t generation = 0;
    };

    static std::size_t withinOf(std::uint64_t k) { return (k & 7u) | ((k >> 13) & 0x38u); }

    std::size_t slotOf(std::uint64_t area) const {
        std::uint64_t h = area * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & (table_.size() - 1);
    }

    [[gnu::noinline]] PathNode*& slotElsewhere(std::uint64_t k) {
        const std::uint64_t area = k & ~kWithinArea;
        std::uint32_t block = blockOf(area);
        if (block == kNoBlock) block = addBlock(area);
        return blocks_[block][withinOf(k)];
    }

    std::uint32_t blockOf(std::uint64_t area) const {
        if (lastBlock_ != kNoBlock && lastArea_ == area) return lastBlock_;
        if (table_.empty()) return kNoBlock;
        for (std::size_t i = slotOf(area);; i = (i + 1) & (table_.size() - 1)) {
            const Entry& entry = table_[i];
            if (entry.generation != generation_) return kNoBlock;
            if (entry.area == area) {
                lastArea_ = area;
                lastBlock_ = entry.block;
                return entry.block;
            }
        }
    }

    std::uint32_t addBlock(std::uint64_t area) {
        if ((blocksUsed_ + 1) * 2 > table_.size()) grow();
        const auto block = static_cast<std::uint32_t>(blocksUsed_++);
        if (blocks_.size() < blocksUsed_) blocks_.emplace_back();
        blocks_[block].fill(nullptr);
        insert(area, block);
        lastArea_ = area;
        lastBlock_ = block;
        return block;
    }

    void insert(std::uint64_t area, std::uint32_t block) {
        for (std::size_t i = slotOf(area);; i = (i + 1) & (table_.size() - 1)) {
            Entry& entry = table_[i];
            if (entry.generation != generation_) {
                entry = Entry{area, block, generation_};
                return;
            }
        }
    }

    void grow() {
        std::vector<Entry> old;
        old.swap(table_);
        const std::uint32_t oldGeneration = generation_;
        table_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
        generation_ = 1;
        for (const Entry& entry : old) {
            if (entry.generation == oldGeneration) insert(entry.area, entry.block);
        }
    }

    std::vector<Entry> table_;
    // Blocks past blocksUsed_ are room kept from earlier searches.
    std::vector<Block> blocks_;
    std::size_t blocksUsed_ = 0;
    std::uint32_t generation_ = 1;
    // The block the last lookup found: the next lookup is most often in it.
    mutable std::uint64_t lastArea_ = 0;
    mutable std::uint32_t lastBlock_ = kNoBlock;
};
