#pragma once
// The World: the state of the running mission. One instance exists from the
// application's start-up to its shutdown, reached through theWorld. Only the
// parts the application shell uses are here so far.

#include <cstdint>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/string/String.h"

class World {
public:
    /// A text shown in the world's message display.
    struct PostedMessage {
        String text;
        std::int32_t level = 0;
    };

    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    virtual ~World();

    /// Shows a text in the world's message display.
    void postMessage(const String& text, std::int32_t level);
    /// The texts posted since the World was made, oldest first.
    const std::vector<PostedMessage>& postedMessages() const { return postedMessages_; }

    /// The mission's map; the application gives it the render at start-up.
    MapManager& map() { return map_; }

private:
    MapManager map_;
    std::vector<PostedMessage> postedMessages_;
};

/// The one World; null before start-up and after shutdown.
extern World* theWorld;
