/*
 * Loads resources on demand and charges them to a cache. Proxy::get measures an object once, when
 * it loads it; insert then charges that size and links the proxy right behind head_, which leaves
 * the oldest just before tail_. The size must stay unchanged while the proxy is charged, because
 * remove subtracts the same value again.
 */
#include "engine/proxy/Proxy.h"

#include <cstddef>
#include <limits>

Proxy::~Proxy() {
    object_.reset();
    if (cache_ != nullptr) cache_->remove(this);
}

Ref<Object> Proxy::get(ProxyCache* cache) {
    // Takes back the earlier charge first, so fetching again does not count the size twice.
    if (cache_ != nullptr) cache_->remove(this);
    if (object_ == nullptr) {
        object_ = load();
        if (object_ == nullptr) return nullptr;
        const std::size_t bytes = object_->memorySize();
        constexpr auto kMaxSize = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
        size_ = static_cast<std::int32_t>(bytes > kMaxSize ? kMaxSize : bytes);
    }
    if (cache != nullptr) cache->insert(this);
    return object_;
}

ProxyCache::ProxyCache(std::uint32_t budget) : budget_(budget) { tail_.linkAfter(&head_); }

ProxyCache::~ProxyCache() {
    while (Proxy* proxy = leastRecent()) unload(proxy);
}

void ProxyCache::insert(Proxy* proxy) {
    if (proxy->cache_ != nullptr) proxy->cache_->remove(proxy);
    proxy->cache_ = this;
    bytesInUse_ += static_cast<std::uint64_t>(proxy->size_);
    trim();
    proxy->linkAfter(&head_);
}

void ProxyCache::remove(Proxy* proxy) {
    if (proxy->cache_ != this) return;
    bytesInUse_ -= static_cast<std::uint64_t>(proxy->size_);
    proxy->cache_ = nullptr;
    proxy->unlink();
}

void ProxyCache::unload(Proxy* proxy) {
    if (proxy->cache_ != this) return;
    remove(proxy);
    proxy->size_ = 0;
    // Last, in case the object's destructor reaches back into the cache.
    proxy->object_.reset();
}

void ProxyCache::trim() {
    if (bytesInUse_ == 0 || budget_ == 0) return;
    while (bytesInUse_ > budget_) {
        Proxy* oldest = leastRecent();
        // The list can run empty with the budget still exceeded: a newcomer of 150 against 100 is
        // charged but not yet linked.
        if (oldest == nullptr) break;
        unload(oldest);
    }
}

Proxy* ProxyCache::mostRecent() const {
    IntrusiveListItem* item = head_.next();
    return item == &tail_ ? nullptr : static_cast<Proxy*>(item);
}

Proxy* ProxyCache::leastRecent() const {
    IntrusiveListItem* item = tail_.previous();
    return item == &head_ ? nullptr : static_cast<Proxy*>(item);
}
