#pragma once
// The nodes of one path search by cell key in an open-addressed table: the
// search asks for every neighbour of every node whether it is known, and the
// ordered sets answer that by walking a tree each time.

#include <cstdint>
#include <vector>

struct PathNode;

class PathNodeIndex {
public:
    /// The node under key, or null.
    PathNode* find(std::int64_t key) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = slotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.generation != generation_) return nullptr;
            if (slot.key == key) return slot.node;
        }
    }

    /// Puts node under key, replacing what was there.
    void put(std::int64_t key, PathNode* node) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        for (std::size_t i = slotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.generation != generation_) {
                slot = Slot{key, node, generation_};
                ++used_;
                return;
            }
            if (slot.key == key) {
                slot.node = node;
                return;
            }
        }
    }

    /// Empties the table and keeps its room for the next search.
    void clear() {
        used_ = 0;
        if (++generation_ != 0) return;
        // The stamp wrapped: old slots could pass for live ones.
        for (Slot& slot : slots_) slot.generation = 0;
        generation_ = 1;
    }

private:
    struct Slot {
        std::int64_t key = 0;
        PathNode* node = nullptr;
        std::uint32_t generation = 0;
    };

    std::size_t slotOf(std::int64_t key) const {
        std::uint64_t h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & (slots_.size() - 1);
    }

    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        const std::uint32_t oldGeneration = generation_;
        slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        generation_ = 1;
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.generation == oldGeneration) put(slot.key, slot.node);
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::uint32_t generation_ = 1;
};
