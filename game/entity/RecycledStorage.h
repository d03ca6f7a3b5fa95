#pragma once
// The memory of deleted objects of one class, kept for the next ones made:
// a mission load makes thousands of entities of a class, and the clear
// before it deleted as many. A class uses it through its own operator new
// and operator delete; only blocks of the class's own size are kept.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

template <typename T>
class RecycledStorage {
public:
    static void* allocate(std::size_t size) {
        if (size == sizeof(T) && keptBlocks() != nullptr) {
            std::vector<Block>& kept = *keptBlocks();
            if (!kept.empty()) {
                void* memory = kept.back().release();
                kept.pop_back();
                // The next one is asked for soon: its lines load while this one is filled.
                if (!kept.empty()) prefetchForWriting(kept.back().get());
                return memory;
            }
        }
        return ::operator new(size);
    }

    static void release(void* memory, std::size_t size) noexcept {
        if (memory == nullptr) return;
        if (size == sizeof(T) && keptBlocks() != nullptr) {
            std::vector<Block>& kept = *keptBlocks();
            // A vector that would have to grow without room is not grown here.
            if (kept.size() < kKept && kept.size() < kept.capacity()) {
                kept.emplace_back(memory);
                return;
            }
            if (kept.size() < kKept && kept.capacity() < kKept) {
                try {
                    kept.reserve(kept.capacity() == 0 ? 256 : kept.capacity() * 2);
                    kept.emplace_back(memory);
                    return;
                } catch (const std::bad_alloc&) {
                    // Freed below instead.
                }
            }
        }
        ::operator delete(memory);
    }

private:
    static void prefetchForWriting(const void* memory) {
        constexpr std::size_t kLine = 64;
        const auto* bytes = static_cast<const char*>(memory);
        for (std::size_t at = 0; at < sizeof(T); at += kLine) __builtin_prefetch(bytes + at, 1);
    }
    struct FreeMemory {
        void operator()(void* memory) const noexcept { ::operator delete(memory); }
    };
    using Block = std::unique_ptr<void, FreeMemory>;
    /// Blocks kept at most: the memory a cleared mission leaves pinned is bounded.
    static constexpr std::size_t kKept = 16384;

    /// Set once the thread's store is gone: objects deleted in the thread's
    /// last teardown free their memory at once. Trivially destroyed, so it
    /// can be asked to the very end.
    static bool& storeGone() {
        thread_local bool gone = false;
        return gone;
    }
    struct Store {
        std::vector<Block> blocks;
        ~Store() { storeGone() = true; }
    };
    /// The thread's kept blocks; null once they are gone.
    static std::vector<Block>* keptBlocks() {
        if (storeGone()) return nullptr;
        thread_local Store store;
        return &store.blocks;
    }
};
