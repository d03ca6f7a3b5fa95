#include "engine/map/KeptCollisionWalk.h"

#include <cstddef>

#include "engine/map/MapManager.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"

namespace {

/// Passes every call on to the search it stands for and writes the walk down.
/// A copy of the search's own settings and stamp: the walk sees the same
/// search, and no new stamp is taken.
class RecordingSearch final : public MapSearch {
public:
    RecordingSearch(ListCollision& inner, std::vector<MapObjectCore*>& hits, std::vector<KeptCollisionWalkStep>& steps)
        : MapSearch(inner), inner_(inner), hits_(hits), steps_(steps), seen_(hits.size()) {}

    void test(MapObjectCore* object) override {
        takeDecided();
        steps_.push_back({object, true});
        inner_.test(object);
        seen_ = hits_.size();
        done = inner_.done;
    }
    std::vector<MapObjectCore*>* collectedTileHits() override { return inner_.collectedTileHits(); }
    /// The tile hits the walk appended since the last test, in order.
    void takeDecided() {
        for (; seen_ < hits_.size(); ++seen_) steps_.push_back({hits_[seen_], false});
    }

private:
    ListCollision& inner_;
    std::vector<MapObjectCore*>& hits_;
    std::vector<KeptCollisionWalkStep>& steps_;
    std::size_t seen_;
};

}  // namespace

bool KeptCollisionWalk::holds(const MapManager& map, const Box3& box) const {
    return kept_ && map_ == &map && epoch_ == mapContentsEpoch() && box_ == box;
}

void KeptCollisionWalk::walk(MapManager& map, ListCollision& search) {
    steps_.clear();
    RecordingSearch recording(search, search.results, steps_);
    map.runSearch(recording);
    recording.takeDecided();
    map_ = &map;
    box_ = search.box;
    epoch_ = mapContentsEpoch();
    kept_ = true;
}

void KeptCollisionWalk::replay(ListCollision& search) const {
    const std::int32_t stamp = search.stamp;
    std::vector<MapObjectCore*>& hits = search.results;
    for (const KeptCollisionWalkStep& step : steps_) {
        if (step.tested) {
            // Stamped already (the searcher itself, or met in an earlier cell): the test passes it over.
            if (step.object->searchStamp != stamp) search.test(step.object);
        } else if (step.object->searchStamp != stamp) {
            // What the walk does with a tile its packed copy decides.
            step.object->searchStamp = stamp;
            hits.push_back(step.object);
        }
    }
}

void KeptCollisionWalk::passOver(std::uint64_t before, std::uint64_t after) {
    if (kept_ && epoch_ == before) epoch_ = after;
}

void KeptCollisionWalk::forget() {
    steps_.clear();
    map_ = nullptr;
    kept_ = false;
}
