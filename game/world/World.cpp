#include "game/world/World.h"

World* theWorld = nullptr;

World::World() = default;

World::~World() = default;

void World::postMessage(const String& text, std::int32_t level) {
    // No message display exists yet; keep the texts so a later one can show them.
    postedMessages_.push_back(PostedMessage{text, level});
}
