#pragma once
// The game's own mouse cursors (use, attack, move, scroll, ...), loaded once
// at start-up and released at shutdown. The cursor pictures come with the
// display's cursors; until then the set loads empty.

class GameCursors {
public:
    /// Loads the set from "gui/cursors.cfg".
    void load();
    /// Releases every cursor.
    void release();

    bool isLoaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

/// The one cursor set; empty until load.
extern GameCursors gameCursors;
