// The indexed forms of the World's tag index and of the saved-game list merge
// against plain lists searched from end to end, on random sequences.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/world/HandleMerge.h"
#include "game/world/World.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::uint32_t>>;

/// Pairs by tag, each new one after the last of its tag; removal walks the whole list.
struct PlainTagList {
    // Kept sorted by tag, with equal tags in the order they were added; both rules come from add
    // alone.
    Pairs pairs;

    void add(const std::string& tag, std::uint32_t raw) {
        // An empty tag is not listed, so an index that stored untagged entities would show extra
        // pairs.
        if (tag.empty()) return;
        // The walk also passes tags equal to the new one: adding "a" to a, a, b stops at b and
        // inserts at position 2. Stopping at the first equal tag would turn the order of
        // duplicates round.
        auto at = pairs.begin();
        while (at != pairs.end() && at->first <= tag) ++at;
        pairs.insert(at, {tag, raw});
    }
    void remove(const std::string& tag, std::uint32_t raw) {
        if (tag.empty()) return;
        // Removes all copies of the pair at once, while the same tag with another handle stays.
        std::erase_if(pairs, [&](const auto& p) { return p.first == tag && p.second == raw; });
    }
};

// Brings the index into the plain list's form, so one comparison covers content, duplicates and
// order.
Pairs pairsOf(const EntityTagIndex& index) {
    Pairs out;
    for (const auto& [tag, handle] : index.entries()) out.emplace_back(tag.c_str(), handle.raw());
    return out;
}

TEST(EntityTagIndexTest, randomAddsAndRemovesKeepThePlainListsPairsAndOrder) {
    // "guard" begins "guards", and "a" and "A" differ only in case, so a loose tag comparison
    // would mix up their handles.
    const std::vector<std::string> tags{"", "a", "A", "guard", "guards", "door", "b"};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        EntityTagIndex index;
        PlainTagList plain;
        // Few handles and tags, so duplicates and repeated removals are common.
        std::uniform_int_distribution<std::size_t> pickTag(0, tags.size() - 1);
        std::uniform_int_distribution<int> pickSlot(0, 7);
        std::uniform_int_distribution<int> pickOperation(0, 9);
        for (int step = 0; step < 600; ++step) {
            const std::string& tag = tags[pickTag(random)];
            const EntityHandle handle{static_cast<std::uint16_t>(pickSlot(random)),
                                      static_cast<std::uint16_t>(pickSlot(random) & 1)};
            // Of the ten draws 0 to 5 add, 6 to 8 remove, and 9 clears only when the step divides
            // by 7, so the lists have time to grow between clears.
            const int operation = pickOperation(random);
            if (operation < 6) {
                index.add(String(tag.c_str()), handle);
                plain.add(tag, handle.raw());
            } else if (operation < 9) {
                index.remove(String(tag.c_str()), handle);
                plain.remove(tag, handle.raw());
            } else if (step % 7 == 0) {
                index.clear();
                plain.pairs.clear();
            }
            ASSERT_EQ(pairsOf(index), plain.pairs) << "seed " << seed << " step " << step;
        }
        // The same list serves all the tags without being emptied here, so findAll has to replace
        // what the last search left in it.
        EntityHandleList found;
        for (const std::string& tag : tags) {
            index.findAll(String(tag.c_str()), found);
            std::vector<std::uint32_t> expected;
            if (!tag.empty()) {
                for (const auto& [t, raw] : plain.pairs) {
                    if (t == tag) expected.push_back(raw);
                }
            }
            std::vector<std::uint32_t> got;
            for (const EntityHandle h : found) got.push_back(h.raw());
            EXPECT_EQ(got, expected) << "seed " << seed << " tag " << tag;
        }
    }
}

TEST(SavedListIndexTest, mergeMatchesASearchOfTheListForEveryRegisteredHandle) {
    // The saved list stays whole, with its own duplicates, and a registered handle is appended
    // only if the result lacks it so far. Saved a, a with registered b, a, b gives a, a, b.
    const auto plainMerge = [](const EntityHandleList& saved, const EntityHandleList& registered) {
        EntityHandleList order = saved;
        for (const EntityHandle& handle : registered) {
            if (std::find(order.begin(), order.end(), handle) == order.end()) order.push_back(handle);
        }
        return order;
    };
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        std::mt19937 random(seed);
        // Duplicates on both sides, and serials that tell equal slots apart.
        const auto list = [&random](std::size_t count) {
            EntityHandleList out;
            for (std::size_t i = 0; i < count; ++i)
                out.push_back(
                    EntityHandle{static_cast<std::uint16_t>(random() % 12), static_cast<std::uint16_t>(random() % 2)});
            return out;
        };
        // Either list may be empty, as the length drawn runs from 0 to 14.
        const EntityHandleList saved = list(random() % 15), registered = list(random() % 15);
        EXPECT_EQ(worldsave::mergedAfter(saved, registered), plainMerge(saved, registered)) << "seed " << seed;
    }
}

}  // namespace
