#pragma once
// A mission played in the real window while a test's user acts on its own
// thread: the mission smoke tests share the run and its tidying up.

#include <atomic>
#include <string>

#include "engine/map/MapEntity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WTutor.h"
#include "game/world/Player.h"
#include "main/tests/ProgramRun.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"

namespace watchedrun {

using programrun::User;
using programrun::waitFor;

/// Marks the viewer's first squad member as the one selected, and no other.
inline void selectOnlyFirstMember(Player& viewer) {
    for (std::int32_t i = 0; Entity* member = liveEntity(viewer.getActorMemberHandle(i)); ++i) {
        if (i == 0)
            member->mapFlags |= MapEntity::kMarked;
        else
            member->mapFlags &= static_cast<std::uint8_t>(~MapEntity::kMarked);
    }
}

/// A tutorial opens its hint over the game at the start, which holds the
/// World still: a test that plays one as a scene closes it as a player would,
/// with Return. The text it closed; empty when none was open.
inline String closeHint() {
    WTutor* tutor = WTutor::openTutor();
    if (tutor == nullptr) return String();
    const String text = tutor->text();
    tutor->onKeyPress(WTutor::kReturnKey, 0, 0);
    return text;
}

/// Plays `mission` with `search` as the data path (the frame hook the test
/// set looks on) while `user` acts; then presses Escape until the program
/// has ended, and clears the hook, the quit question and the window backend.
inline void playMission(const std::string& search, const char* mission, const char* ticks, const User& user) {
    WGameMain::quitQuestion() = [](WWindow*) { return 1; };
    programrun::run({"-path", search.c_str(), "-nosound", "-mission", mission, "-ticks", ticks},
                    [&user](const std::atomic<bool>& ended) {
                        user(ended);
                        for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
                            platform::xtest::pressKey(0xFF1B);
                            platform::sleepMs(200);
                        }
                    });
    WGameMain::quitQuestion() = nullptr;
    platform::resetWindowBackendForTests();
}

}  // namespace watchedrun
