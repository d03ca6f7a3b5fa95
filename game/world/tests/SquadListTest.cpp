// The squad's flat copy against its list through every kind of change.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <random>
#include <vector>

#include "game/world/SquadList.h"

namespace {

// Walks the list itself and leaves flat() out of it, so the result can be held against the flat
// copy.
std::vector<EntityHandle> listed(const SquadList& squad) { return {squad.begin(), squad.end()}; }

// Makes the same random change to the squad and to a plain std::list in each of 3000 rounds, then
// compares the two. The seed is fixed, so a failing round comes up again on the next run.
TEST(SquadListTest, theFlatCopyFollowsTheListThroughEveryChange) {
    std::mt19937 random(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto handle = [&] {
        // Only 40 * 4 = 160 different handles can come up, so duplicates occur and remove() finds
        // matches.
        return EntityHandle{static_cast<std::uint16_t>(pick(1, 40)), static_cast<std::uint16_t>(pick(0, 3))};
    };
    SquadList squad;
    std::list<EntityHandle> model;
    for (int round = 0; round < 3000; ++round) {
        // Read the copy often, so that a change that forgets to mark it is seen.
        if (pick(0, 2) == 0) {
            ASSERT_EQ(squad.flat(), std::vector<EntityHandle>(model.begin(), model.end()));
        }
        const EntityHandle h = handle();
        // An empty model gives 0, because a distribution from 0 to -1 is not allowed. Insertion at
        // 0 is still valid then, as begin() equals end().
        const std::size_t at = model.empty() ? 0 : static_cast<std::size_t>(pick(0, static_cast<int>(model.size()) - 1));
        switch (pick(0, 9)) {
            case 0:
            case 1:
                squad.push_back(h);
                model.push_back(h);
                break;
            case 2:
                squad.insert(std::next(squad.cbegin(), static_cast<std::ptrdiff_t>(at)), h);
                model.insert(std::next(model.begin(), static_cast<std::ptrdiff_t>(at)), h);
                break;
            case 3:
                // With nothing listed, position 0 is the end, which must not be erased.
                if (model.empty()) break;
                squad.erase(std::next(squad.cbegin(), static_cast<std::ptrdiff_t>(at)));
                model.erase(std::next(model.begin(), static_cast<std::ptrdiff_t>(at)));
                break;
            case 4:
                squad.remove(h);
                model.remove(h);
                break;
            case 5:
                // Clears in one of 21 such rounds, so that the list has time to grow.
                if (pick(0, 20) != 0) break;
                squad.clear();
                model.clear();
                break;
            case 6: {
                // A write through a mutable iterator, as setting a member's handle does.
                if (model.empty()) break;
                *std::next(squad.begin(), static_cast<std::ptrdiff_t>(at)) = h;
                *std::next(model.begin(), static_cast<std::ptrdiff_t>(at)) = h;
                break;
            }
            case 7:
                if (model.empty()) break;
                // The squad sees the call of front(), not the assignment through what it returns.
                squad.front() = h;
                model.front() = h;
                break;
            case 8: {
                // The same handles in another order: the size does not change, so only a refreshed
                // copy passes.
                std::vector<EntityHandle> order(model.begin(), model.end());
                std::shuffle(order.begin(), order.end(), random);
                squad.assign(order.begin(), order.end());
                model.assign(order.begin(), order.end());
                break;
            }
            default: {
                // A copy keeps its own list and copy.
                const SquadList copy = squad;
                ASSERT_EQ(copy.flat(), listed(squad));
                break;
            }
        }
        ASSERT_EQ(listed(squad), std::vector<EntityHandle>(model.begin(), model.end()));
    }
    // The last round's change may not have been read through flat() yet.
    EXPECT_EQ(squad.flat(), std::vector<EntityHandle>(model.begin(), model.end()));
}

}  // namespace
