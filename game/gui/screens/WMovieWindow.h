#pragma once
// Plays a list of movies full size over its parent and closes itself (16)
// when they are done. It draws nothing while playing: the player writes the
// frames into the screen image and invalidates what changed. A key among
// Return, Escape, Space and keypad Enter, or a click, skips to the next movie.

#include <cstdint>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/movie/MoviePlayer.h"
#include "engine/string/String.h"

class WMovieWindow : public WWindow {
public:
    /// What the window closes with, however the movies went.
    static constexpr std::int32_t kClosedResult = 16;
    // Engine key codes that skip a movie.
    static constexpr std::uint8_t kReturnKey = 10;
    static constexpr std::uint8_t kEscapeKey = 11;
    static constexpr std::uint8_t kSpaceKey = 32;
    static constexpr std::uint8_t kKeypadEnterKey = 155;

    WMovieWindow(WWindow* parent, const Rect& rect);
    ~WMovieWindow() override;

    /// Replaces the list, hides the mouse cursor and invalidates the window.
    void setPlaylist(std::vector<String> playList);
    /// The window closes at the next tick.
    virtual void requestStop();

    /// Black, then the first frame; a list that cannot start closes the window.
    void draw(DrawContext& context) override;
    /// Advances the player; closes once it is finished or a stop was asked for.
    void tick() override;
    /// Every key is taken; the skip keys skip.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    /// Skips to the next movie.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    bool started() const { return started_; }
    const MoviePlayer& player() const { return player_; }

private:
    void finish();

    bool stopRequested_ = false;
    bool started_ = false;
    std::vector<String> playList_;
    MoviePlayer player_;
};
