#pragma once
// Resource proxies: a Proxy stands for one resource it knows how to load and
// holds while loaded. A ProxyCache keeps the loaded proxies in least-recently-
// used order and unloads the oldest when their memory exceeds its budget.
// Callers get their own reference from Proxy::get, so an unload never
// invalidates an object still in use.

#include <cstdint>

#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/profile/IntrusiveList.h"

class ProxyCache;

class Proxy : public IntrusiveListItem {
public:
    Proxy() = default;
    /// Releases the loaded object and leaves its cache. The owner (for
    /// example a cache's name map) deletes proxies; the cache list never does.
    ~Proxy() override;

    /// Makes the proxy the most recently used of the cache, loading the
    /// resource when it is not loaded; null when the load fails. A null cache
    /// loads without caching.
    Ref<Object> get(ProxyCache* cache);

    bool isLoaded() const { return object_ != nullptr; }
    /// The loaded object, or null; the proxy keeps its reference.
    Object* object() const { return object_.get(); }
    /// The cache the proxy is listed in, or null.
    ProxyCache* cache() const { return cache_; }
    /// The loaded object's memory size as charged to the cache; 0 when unloaded.
    std::int32_t size() const { return size_; }

protected:
    /// Creates the resource, or answers null.
    virtual Ref<Object> load() = 0;

private:
    friend class ProxyCache;

    Ref<Object> object_;
    ProxyCache* cache_ = nullptr;
    std::int32_t size_ = 0;
};

class ProxyCache : public Object {
public:
    /// A budget of 0 never unloads anything.
    explicit ProxyCache(std::uint32_t budget);
    /// Unloads every listed proxy; the proxies themselves survive.
    ~ProxyCache() override;

    std::uint32_t budget() const { return budget_; }
    /// The sum of the sizes of the listed proxies.
    std::uint64_t bytesInUse() const { return bytesInUse_; }

    /// Charges the proxy, trims, then lists it as the most recently used;
    /// trimming first means a proxy is never unloaded by its own arrival.
    void insert(Proxy* proxy);
    /// Takes the proxy off the list; it stays loaded.
    void remove(Proxy* proxy);
    /// Takes the proxy off the list and releases its object.
    void unload(Proxy* proxy);
    /// Unloads the least recently used proxies while the bytes in use exceed the budget.
    void trim();

    /// The most and least recently used proxies; null when the list is empty.
    Proxy* mostRecent() const;
    Proxy* leastRecent() const;

private:
    std::uint32_t budget_;
    std::uint64_t bytesInUse_ = 0;
    IntrusiveListItem head_;
    IntrusiveListItem tail_;
};
