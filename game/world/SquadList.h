#pragma once
// A player's squad: the members' handles in squad order, as a list (members
// join and leave in the middle while other code walks it), with a flat copy
// for the nearby query, which walks every squad hundreds of times a tick;
// following list links scattered over the heap was most of its time. The
// copy is rebuilt after anything that may change the list: every change
// through the members below and every mutable access. The one write made
// through an iterator while it is held, EntityHandle::resolve clearing a
// stale handle, turns a handle the query skips into another it skips.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <vector>

#include "engine/map/EntityHandle.h"

class SquadList {
public:
    using List = std::list<EntityHandle>;
    using value_type = EntityHandle;
    using iterator = List::iterator;
    using const_iterator = List::const_iterator;

    SquadList() = default;

    iterator begin() {
        changed();
        return list_.begin();
    }
    iterator end() {
        changed();
        return list_.end();
    }
    EntityHandle& front() {
        changed();
        return list_.front();
    }
    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }
    const_iterator cbegin() const { return list_.cbegin(); }
    const_iterator cend() const { return list_.cend(); }
    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const EntityHandle& front() const { return list_.front(); }

    void push_back(EntityHandle h) {
        list_.push_back(h);
        changed();
    }
    iterator insert(const_iterator at, EntityHandle h) {
        changed();
        return list_.insert(at, h);
    }
    iterator erase(const_iterator at) {
        changed();
        return list_.erase(at);
    }
    void remove(EntityHandle h) {
        list_.remove(h);
        changed();
    }
    void clear() {
        list_.clear();
        changed();
    }
    template <typename Iterator>
    void assign(Iterator first, Iterator last) {
        list_.assign(first, last);
        changed();
    }

    /// The handles in squad order, contiguous.
    const std::vector<EntityHandle>& flat() const {
        if (flatStale_) {
            flat_.assign(list_.begin(), list_.end());
            flatStale_ = false;
            flatVersion_ = ++flatCopies;
        }
        return flat_;
    }
    /// Names the flat copy as it is now: every copy made of any squad takes a
    /// new number, so what was filed from a copy holds while its number stands.
    std::uint64_t flatVersion() const {
        flat();
        return flatVersion_;
    }

private:
    void changed() { flatStale_ = true; }

    /// Flat copies made, of every squad.
    static inline std::uint64_t flatCopies = 0;

    List list_;
    mutable std::vector<EntityHandle> flat_;
    mutable bool flatStale_ = true;
    mutable std::uint64_t flatVersion_ = 0;
};
