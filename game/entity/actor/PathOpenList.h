#pragma once
// The nodes a path search has still to expand, lowest f first and equal f in
// the order they went in. A heap over (f, arrival) gives that order without
// a tree node per entry; the order is part of lockstep play and of a saved
// search. No two entries share a key, so any heap gives the same order: four
// children a node make it half as deep as a binary one.

#include <algorithm>
#include <cstdint>
#include <vector>

struct PathNode;

class PathOpenList {
public:
    struct Entry {
        /// f as it was when the node went in: a cheaper route later does not move it.
        std::int32_t f = 0;
        PathNode* node = nullptr;
    };

    void push(std::int32_t f, PathNode* node) {
        const Item item{orderOf(f, nextArrival_++), node};
        heap_.push_back(item);
        std::size_t at = heap_.size() - 1;
        while (at > 0) {
            const std::size_t parent = (at - 1) / kChildren;
            if (heap_[parent].order < item.order) break;
            heap_[at] = heap_[parent];
            at = parent;
        }
        heap_[at] = item;
    }
    /// The entry that comes first. Not on an empty list.
    Entry first() const { return entryOf(heap_.front()); }
    /// Drops the first entry. Not on an empty list.
    void popFirst() {
        const Item last = heap_.back();
        heap_.pop_back();
        const std::size_t count = heap_.size();
        if (count == 0) return;
        std::size_t at = 0;
        for (;;) {
            const std::size_t firstChild = at * kChildren + 1;
            if (firstChild >= count) break;
            const std::size_t end = std::min(firstChild + kChildren, count);
            std::size_t least = firstChild;
            for (std::size_t c = firstChild + 1; c < end; ++c) {
                if (heap_[c].order < heap_[least].order) least = c;
            }
            if (last.order < heap_[least].order) break;
            heap_[at] = heap_[least];
            at = least;
        }
        heap_[at] = last;
    }
    bool empty() const { return heap_.empty(); }
    std::size_t size() const { return heap_.size(); }
    /// Empties the list and keeps its room.
    void clear() {
        heap_.clear();
        nextArrival_ = 0;
    }
    /// Every entry, first to last.
    std::vector<Entry> inOrder() const {
        std::vector<Item> sorted = heap_;
        std::sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
        std::vector<Entry> out;
        out.reserve(sorted.size());
        for (const Item& item : sorted) out.push_back(entryOf(item));
        return out;
    }

private:
    struct Item {
        /// f with its sign bit flipped above the arrival number: one unsigned
        /// comparison orders by f, then by arrival.
        std::uint64_t order = 0;
        PathNode* node = nullptr;
    };

    static std::uint64_t orderOf(std::int32_t f, std::uint32_t arrival) {
        return (std::uint64_t{static_cast<std::uint32_t>(f) ^ 0x80000000u} << 32) | arrival;
    }
    static Entry entryOf(const Item& item) {
        return Entry{static_cast<std::int32_t>(static_cast<std::uint32_t>(item.order >> 32) ^ 0x80000000u), item.node};
    }
    static constexpr std::size_t kChildren = 4;

    std::vector<Item> heap_;
    // A search hands out one number per node it makes: far below the wrap.
    std::uint32_t nextArrival_ = 0;
};
