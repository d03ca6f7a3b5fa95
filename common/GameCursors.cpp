/*
 * Fills the cursor set from a config file and picks the scroll cursor for a direction. The named
 * cursors go through one table that load and release share, while the scroll cursors sit in an
 * array reached by number. Before load, and again after release, scrollCursor answers null.
 */
#include "common/GameCursors.h"

#include "engine/dictionary/Dictionary.h"
#include "engine/string/String.h"

GameCursors gameCursors;

namespace {

struct Slot {
    const char* key;
    Ref<Cursor> GameCursors::*cursor;
};

// A new named cursor needs a member in GameCursors and a row here; without the row, load and
// release both pass it over.
constexpr Slot kSlots[] = {
    {"cursor_hand", &GameCursors::hand},
    {"cursor_skill", &GameCursors::skill},
    {"cursor_use", &GameCursors::use},
    {"cursor_attack", &GameCursors::attack},
    {"cursor_attackFriendly", &GameCursors::attackFriendly},
    {"cursor_move", &GameCursors::move},
    {"cursor_moveFormation", &GameCursors::moveFormation},
    {"cursor_run", &GameCursors::run},
    {"cursor_moveBad", &GameCursors::moveBad},
    {"cursor_cancelUse", &GameCursors::cancelUse},
    {"cursor_select", &GameCursors::select},
    {"cursor_speech", &GameCursors::speech},
    {"cursor_drag", &GameCursors::drag},
    {"cursor_climbUp", &GameCursors::climbUp},
    {"cursor_climbDown", &GameCursors::climbDown},
    {"cursor_vehicleIn", &GameCursors::vehicleIn},
    {"cursor_vehicleOut", &GameCursors::vehicleOut},
};

}  // namespace

void GameCursors::load() {
    Dictionary file;
    file.Load(String(kFile));  // a missing file leaves every key missing
    for (const Slot& slot : kSlots) this->*slot.cursor = Cursor::fromString(file.Find(String(slot.key)));
    // The number in the key, 0 to 7, is the same index scrollCursor computes.
    for (std::size_t i = 0; i < kScrollCursors; ++i) {
        String key;
        key.format("cursor_scroll%d", static_cast<int>(i));
        scroll[i] = Cursor::fromString(file.Find(key));
    }
}

void GameCursors::release() {
    for (const Slot& slot : kSlots) (this->*slot.cursor).reset();
    for (Ref<Cursor>& cursor : scroll) cursor.reset();
}

Cursor* GameCursors::scrollCursor(bool up, bool down, bool left, bool right) const {
    // Stays -1 when no direction is set, which must not reach the array. Down with right gives 4;
    // up with down counts as up.
    int index = -1;
    if (up) {
        index = left ? 0 : right ? 2 : 1;
    } else if (down) {
        index = left ? 6 : right ? 4 : 5;
    } else if (left) {
        index = 7;
    } else if (right) {
        index = 3;
    }
    return index < 0 ? nullptr : scroll[index].get();
}
