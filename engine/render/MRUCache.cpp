/*
 * Keeps loaded objects in a list ordered by last use, with an index from key to list position,
 * where the list's end marks a key that is not cached. A lookup moves a hit to the front or loads
 * the object, evicts from the back, then inserts. The cache owns one reference per entry, released
 * on eviction or destruction.
 */
#include "engine/render/MRUCache.h"

#include <algorithm>

MRUCache::MRUCache(std::int32_t limit, std::size_t keySlots) : limit_(limit) { growIndex(keySlots); }

MRUCache::~MRUCache() {
    for (Entry& entry : entries_) entry.object->release();
}

void MRUCache::onRemove(Entry&) {}

void MRUCache::growIndex(std::size_t slots) {
    if (index_.size() < slots) index_.resize(slots, entries_.end());
}

bool MRUCache::isCached(std::int32_t key) const {
    return key >= 0 && static_cast<std::size_t>(key) < index_.size() &&
           index_[static_cast<std::size_t>(key)] != entries_.end();
}

std::vector<std::int32_t> MRUCache::keys() const {
    std::vector<std::int32_t> out;
    for (const Entry& entry : entries_) out.push_back(entry.key);
    return out;
}

Object* MRUCache::get(std::int32_t key) {
    if (key < 0 || static_cast<std::size_t>(key) >= index_.size()) return nullptr;
    const auto at = static_cast<std::size_t>(key);
    if (index_[at] != entries_.end()) {
        // Splicing relinks the node without invalidating iterators, so the index slot stays
        // correct.
        entries_.splice(entries_.begin(), entries_, index_[at]);
        return index_[at]->object;
    }
    Object* object = load(key);
    if (object == nullptr) return nullptr;
    // Sizes beyond 4 GiB saturate: the sum only has to stay above any limit.
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(object->memorySize(), UINT32_MAX));
    used_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{used_} + size, UINT32_MAX));
    // The new size is already counted but the object is not yet listed, so it cannot evict itself.
    evict();
    entries_.push_front(Entry{key, object, size});
    // Read the slot again: a load may have grown the index.
    index_[at] = entries_.begin();
    return object;
}

void MRUCache::evict() {
    if (used_ == 0 || limit_ == 0) return;
    // With limit 100 and two entries of 40, loading another 40 makes 120; dropping the last leaves
    // 80. A pinned last entry ends the loop, even if others could go.
    while (used_ > static_cast<std::uint32_t>(std::max(limit_, 0)) && entries_.size() >= 2) {
        Entry& last = entries_.back();
        if (last.object->isPinned()) break;
        used_ -= std::min(last.size, used_);
        onRemove(last);
        index_[static_cast<std::size_t>(last.key)] = entries_.end();
        Object* object = last.object;
        entries_.pop_back();
        object->release();
    }
}
