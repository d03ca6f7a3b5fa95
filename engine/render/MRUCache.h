#pragma once
// A cache of reference-counted objects under small integer keys, most
// recently used first. A missing object is loaded on demand; with a memory
// limit the least recently used entries are dropped once the objects' sizes
// add up past it (never below one entry, never a pinned object).

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "engine/object/Object.h"

class MRUCache : public Object {
public:
    struct Entry {
        std::int32_t key = 0;
        Object* object = nullptr;
        /// The object's memory size when it was inserted.
        std::uint32_t size = 0;
    };

    /// limit 0: nothing is ever evicted.
    MRUCache(std::int32_t limit, std::size_t keySlots);
    ~MRUCache() override;
    MRUCache(const MRUCache&) = delete;
    MRUCache& operator=(const MRUCache&) = delete;

    /// The object of the key, loaded when missing (not retained for the
    /// caller; valid until evicted or the cache goes). Null for a key
    /// without a slot and when the load fails.
    Object* get(std::int32_t key);

    std::int32_t limit() const { return limit_; }
    std::uint32_t used() const { return used_; }
    std::size_t keySlots() const { return index_.size(); }
    bool isCached(std::int32_t key) const;
    /// The cached keys, most recently used first.
    std::vector<std::int32_t> keys() const;

protected:
    /// Called with an entry eviction is about to drop.
    virtual void onRemove(Entry& entry);
    /// The object for a key with one reference of its own, or null.
    virtual Object* load(std::int32_t key) = 0;
    /// Adds not-cached slots until there are at least `slots`.
    void growIndex(std::size_t slots);

private:
    using List = std::list<Entry>;

    void evict();

    std::int32_t limit_;
    std::uint32_t used_ = 0;
    List entries_;
    std::vector<List::iterator> index_;
};
