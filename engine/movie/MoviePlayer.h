#pragma once
// Plays a list of movies one after another straight into the display's
// screen image, centred, with each movie's sound on a sample lent by the
// sound manager. A window drives it once a frame (update); the player
// decides when a frame is due on the engine clock, copies it in the screen's
// own layout and invalidates only what changed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/object/Ref.h"
#include "engine/string/String.h"

namespace platform {
class Movie;
}
class Display;
class File;
class WWindow;

class MoviePlayer {
public:
    /// Makes a movie of bytes that stay alive while it is open; null when it cannot.
    using Opener = std::function<std::unique_ptr<platform::Movie>(const std::uint8_t* data, std::size_t size)>;
    /// Whether a name may be opened at all.
    using NameCheck = std::function<bool(const String& name)>;

    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    /// True when the first movie opened; then every voice stops and the music fades.
    bool open(Display* display, std::vector<String> playList);
    /// One step: a due frame is decoded, copied and its rectangles
    /// invalidated on the window; the end of a movie opens the next.
    void update(WWindow* window);
    /// No movie open, an empty list, or past the last movie.
    bool isFinished() const;
    /// Skips to the next movie; on the last one it stays open and the player is finished.
    void nextMovie();
    void setPaused(bool paused);
    void close();

    /// Names the check refuses count as files that cannot be opened.
    void setNameCheck(NameCheck check) { nameCheck_ = std::move(check); }

    std::int32_t movieWidth() const { return movieWidth_; }
    std::int32_t movieHeight() const { return movieHeight_; }
    std::int32_t movieIndex() const { return index_; }
    /// The sound manager's sample the movie's sound plays on; -1 when none.
    int soundSample() const { return sample_; }

    /// Every player opens movies through this (null: the movie layer).
    static void setOpenerForTests(Opener opener);

private:
    bool openMovie(std::size_t index);
    void closeMovie();
    void attachSound();
    void releaseSound();
    /// The surface type of the image's layout; 0 for one movies cannot be copied into.
    static int surfaceTypeOf(const class Image& image);

    Ref<Display> display_;
    std::int32_t movieWidth_ = 0;
    std::int32_t movieHeight_ = 0;
    std::vector<String> playList_;
    Ref<File> heldFile_;
    /// The movie's bytes when its file is not in memory already.
    std::vector<std::uint8_t> readBytes_;
    std::unique_ptr<platform::Movie> movie_;
    std::int32_t index_ = 0;
    int sample_ = -1;
    bool soundStarted_ = false;
    bool paused_ = false;
    NameCheck nameCheck_;
};
