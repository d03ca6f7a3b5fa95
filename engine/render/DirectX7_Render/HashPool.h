#pragma once
// A fixed array of buckets of singly linked nodes keyed by u32; a key lives
// in bucket key modulo the bucket count and new nodes go to the front.
// The pool never owns its values: their owners release them first.

#include <cstdint>
#include <memory>
#include <vector>

class HashPool {
public:
    struct Node {
        std::uint32_t key = 0;
        void* value = nullptr;
        std::unique_ptr<Node> next;
    };

    HashPool() = default;
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    /// Allocates n empty buckets.
    void init(std::size_t n);
    /// 1 added; 0 key already present (warning); -1 no buckets (warning).
    int add(std::uint32_t key, void* value);
    /// The value of the key, or null.
    void* find(std::uint32_t key) const;
    /// Frees every node; the buckets stay.
    void flush();

    std::size_t bucketCount() const { return buckets_.size(); }
    std::size_t itemCount() const { return count_; }
    std::size_t bucketOf(std::uint32_t key) const { return key % buckets_.size(); }
    /// The first node of a bucket (walk it through next).
    const Node* bucket(std::size_t index) const { return buckets_[index].get(); }

private:
    std::vector<std::unique_ptr<Node>> buckets_;
    std::size_t count_ = 0;
};
