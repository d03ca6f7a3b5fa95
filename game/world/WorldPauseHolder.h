#pragma once
// Windows that stop the game while open hold the World's pause through this,
// so that each gives back only the pause it took, and only to that World.

#include <cstdint>

/// Holds at most one pause of the current World.
class WorldPauseHolder {
public:
    WorldPauseHolder() = default;
    ~WorldPauseHolder() { set(false); }
    WorldPauseHolder(const WorldPauseHolder&) = delete;
    WorldPauseHolder& operator=(const WorldPauseHolder&) = delete;

    /// True pauses the World unless this holder already did; false gives back
    /// its pause, unless the World it paused was replaced or reset since.
    void set(bool pause);
    bool holds() const { return heldEra_ != 0; }

private:
    std::uint64_t heldEra_ = 0;
};
