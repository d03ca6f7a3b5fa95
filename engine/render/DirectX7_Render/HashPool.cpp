/*
 * Finds a pointer by its 32-bit key through chains of nodes in buckets; init has to run before
 * add, which otherwise fails.
 */
#include "engine/render/DirectX7_Render/HashPool.h"

#include "engine/render/DirectX7_Render/DataDeviceReport.h"
#include "engine/report/ErrorReporter.h"

HashPool::~HashPool() { flush(); }

void HashPool::init(std::size_t n) {
    // Done before clear so that chains are unlinked node by node rather than by nested
    // destructors.
    flush();
    buckets_.clear();
    buckets_.resize(n);
}

int HashPool::add(std::uint32_t key, void* value) {
    if (buckets_.empty()) {
        reportWarning(dx7render::kDataDeviceSource, __LINE__, "Attempt to put into uninitialised HashPool");
        return -1;
    }
    bool present = false;
    for (const Node* n = buckets_[bucketOf(key)].get(); n != nullptr && !present; n = n->next.get())
        present = n->key == key;
    if (present) {
        reportWarning(dx7render::kDataDeviceSource, __LINE__, "Key already present on add");
        return 0;
    }
    std::unique_ptr<Node>& head = buckets_[bucketOf(key)];
    auto node = std::make_unique<Node>();
    node->key = key;
    node->value = value;
    // The old chain moves under the new node before the node becomes the head. With 10 buckets,
    // keys 3 and 13 share bucket 3.
    node->next = std::move(head);
    head = std::move(node);
    ++count_;
    return 1;
}

void* HashPool::find(std::uint32_t key) const {
    // Without buckets bucketOf would divide by zero.
    if (buckets_.empty()) return nullptr;
    for (const Node* n = buckets_[bucketOf(key)].get(); n != nullptr; n = n->next.get()) {
        if (n->key == key) return n->value;
    }
    return nullptr;
}

void HashPool::flush() {
    for (std::unique_ptr<Node>& head : buckets_) {
        // Unlinked one by one: a long chain must not recurse in the destructors.
        while (head) head = std::move(head->next);
    }
    count_ = 0;
}
