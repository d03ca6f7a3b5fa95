// The title menu's intro movies: no button binds them, F9 plays them.
#include <utility>
#include <vector>

#include "common/DiscLocator.h"
#include "common/FrontEndState.h"
#include "common/Options.h"
#include "engine/sound/SoundManager.h"
#include "game/gui/screens/WMovieWindow.h"
#include "main_menu/WMainMenu.h"

namespace {

const char* const kIntroDiscMission = "A";

void playIntroMovies(WMainMenu* menu) {
    auto* window = new WMovieWindow(menu, Rect(0, 0, menu->width(), menu->height()));
    std::vector<String> playList;
    for (const char* movie : WMainMenu::kIntroMovies) playList.emplace_back(movie);
    window->setPlaylist(std::move(playList));
    window->execute();
    // execute() returns only when the movie window is done, so the music does not start over the
    // movies.
    soundManager().setMusicActive(true);
}

}  // namespace

void WMainMenu::onIntroMovie() {
    soundManager().stopAll();
    if (!DiscLocator::requireDisc(this, String(kIntroDiscMission), false)) return;
    playIntroMovies(this);
}

void WMainMenu::playIntroAndLayout() {
    const bool mayPrompt = !Options::instance().playedIntro;
    // A true last argument means no asking: once playedIntro is set, a missing disc just skips the
    // movies.
    if (DiscLocator::requireDisc(this, String(kIntroDiscMission), !mayPrompt)) {
        soundManager().stopAll();
        playIntroMovies(this);
    }
    layout();
    Options::instance().playedIntro = true;
    // Title menus built after this lay themselves out in their constructor and leave the
    // first-tick timer unstarted, so its start checks do not run.
    frontEndState().titleLaidOutAtOnce = true;
}
