#pragma once
// The game's rule tables (races, AI natures and demeanours), loaded once at
// start-up and read-only afterwards. The tables themselves are not read yet:
// loading succeeds without them.

class GameData {
public:
    /// Loads the rule tables; false when they cannot be read.
    bool load();
    /// Called at shutdown; the tables live until the program ends.
    void release() {}

    bool isLoaded() const { return loaded_; }

    /// Makes the next loads fail (tests of a start-up that stops here).
    void setLoadFailsForTests(bool fails) { loadFails_ = fails; }
    void resetForTests();

private:
    bool loaded_ = false;
    bool loadFails_ = false;
};

/// The one rule-table record.
GameData& gameData();
