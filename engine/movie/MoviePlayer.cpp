/*
 * Plays a list of movies one after another, centred on the display's screen image, with sound
 * through a sample lent by the sound manager. open starts the first entry; after that the caller
 * drives everything by calling update repeatedly, which shows a frame when one is due and moves to
 * the next entry after the last frame. A movie that cannot be opened or drawn closes the player,
 * so later entries are not tried. The sample is kept from one movie to the next and given back
 * only on close.
 */
#include "engine/movie/MoviePlayer.h"

#include "engine/display/Display.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Image.h"
#include "engine/image/Rect.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "engine/window/Region.h"
#include "platform/movie/Movie.h"
#include "platform/sound/Sound.h"

namespace {

constexpr const char* kMoviePlayerSource = "movie/movie_player";
// Movies are read whole; a file larger than this is not one we made.
constexpr std::int32_t kMaxMovieFileBytes = 1 << 30;
// Read, mapped into memory where the device can.
constexpr std::int32_t kOpenMapped = 9;

// While no opener is set, movies go to the platform layer; the setting is shared by all players.
MoviePlayer::Opener& movieOpener() {
    static MoviePlayer::Opener opener;
    return opener;
}

std::unique_ptr<platform::Movie> openThroughLayer(const std::uint8_t* data, std::size_t size) {
    if (movieOpener()) return movieOpener()(data, size);
    return platform::openMovie(data, size);
}

}  // namespace

MoviePlayer::MoviePlayer() = default;

MoviePlayer::~MoviePlayer() { close(); }

void MoviePlayer::setOpenerForTests(Opener opener) { movieOpener() = std::move(opener); }

bool MoviePlayer::open(Display* display, std::vector<String> playList) {
    close();
    if (playList.empty()) return false;
    playList_ = std::move(playList);
    display_ = Ref<Display>::share(display);
    // The first movie must open before other sounds are stopped, so a failed open does not silence
    // them.
    if (!openMovie(0)) return false;
    soundManager().stopAll();
    attachSound();
    return true;
}

bool MoviePlayer::openMovie(std::size_t index) {
    closeMovie();
    const String& name = playList_[index];
    // An unset check accepts every name; a refused name ends like an unreadable file, with a
    // warning and the player closed.
    if (!nameCheck_ || nameCheck_(name)) {
        heldFile_ = fileManager().openRef(name, kOpenMapped);
        std::int32_t size = 0;
        // A file that offers its bytes in memory stays held, since the movie is opened directly on
        // them.
        const std::uint8_t* block = heldFile_ ? heldFile_->memoryBlock(size) : nullptr;
        if (block == nullptr && heldFile_) {
            // Not in memory: read it whole, through the file manager still.
            size = heldFile_->size();
            if (size > 0 && size <= kMaxMovieFileBytes) {
                readBytes_.resize(static_cast<std::size_t>(size));
                // A failed seek or a short read leaves block null, so a partly read movie is never
                // opened.
                if (heldFile_->seek(0) == 0 && heldFile_->read(readBytes_.data(), size) == size)
                    block = readBytes_.data();
            }
            heldFile_ = nullptr;
        }
        if (block != nullptr && size > 0) movie_ = openThroughLayer(block, static_cast<std::size_t>(size));
    }
    if (!movie_) {
        reportWarning(kMoviePlayerSource, 93, "Couldn't open bink file");
        // Also drops the display and the sample and sets the index back to 0.
        close();
        return false;
    }
    movieWidth_ = movie_->width();
    movieHeight_ = movie_->height();
    return true;
}

void MoviePlayer::closeMovie() {
    // The sample was given a pointer to the movie's own sound bytes, so it is ended before the
    // movie goes away. The check makes sure the sample is still the one on loan.
    if (sample_ >= 0 && soundManager().lentSample() == sample_) {
        if (platform::SoundDriver* driver = soundManager().getDriver()) driver->endSample(sample_);
    }
    soundStarted_ = false;
    // The movie goes before the held file and the read buffer, because it was opened on their
    // bytes.
    movie_.reset();
    heldFile_ = nullptr;
    readBytes_.clear();
    readBytes_.shrink_to_fit();
}

void MoviePlayer::attachSound() {
    if (!movie_ || movie_->soundWav().empty()) return;
    // A sample still on loan from the previous movie is used again; a negative number means there
    // is none.
    if (sample_ < 0) sample_ = soundManager().lendSample();
    platform::SoundDriver* driver = soundManager().getDriver();
    if (sample_ < 0 || driver == nullptr) return;
    driver->initSample(sample_);
    const std::vector<std::uint8_t>& wav = movie_->soundWav();
    driver->setSampleFile(sample_, wav.data(), wav.size(), ".wav");
}

void MoviePlayer::releaseSound() {
    if (sample_ < 0) return;
    // If the sound manager no longer lists this sample as lent, it is only forgotten here, not
    // ended or returned.
    if (soundManager().lentSample() == sample_) {
        if (platform::SoundDriver* driver = soundManager().getDriver()) driver->endSample(sample_);
        soundManager().takeBackSample(sample_);
    }
    sample_ = -1;
}

void MoviePlayer::close() {
    closeMovie();
    releaseSound();
    index_ = 0;
    paused_ = false;
    display_ = nullptr;
}

// Also true after the last entry has played, while its movie is still open; close is what releases
// it.
bool MoviePlayer::isFinished() const {
    return !movie_ || playList_.empty() || index_ >= static_cast<std::int32_t>(playList_.size());
}

void MoviePlayer::nextMovie() {
    if (isFinished()) return;
    ++index_;
    if (index_ >= static_cast<std::int32_t>(playList_.size())) return;
    if (openMovie(static_cast<std::size_t>(index_))) attachSound();
}

void MoviePlayer::setPaused(bool paused) {
    if (!movie_ || paused == paused_) return;
    paused_ = paused;
    movie_->pause(paused, currentTimeMs());
    // A sample that has not started is left alone, as update starts it with the first frame.
    if (sample_ >= 0 && soundStarted_ && soundManager().lentSample() == sample_) {
        if (platform::SoundDriver* driver = soundManager().getDriver()) driver->pauseSample(sample_, paused);
    }
}

// The colour masks must match exactly, because 555 and 565 images both have 16 bits per pixel; 0
// means no supported layout.
int MoviePlayer::surfaceTypeOf(const Image& image) {
    const PixelFormat& format = image.format();
    if (format.bitsPerPixel == 32 && format.redMask == 0xFF0000 && format.greenMask == 0xFF00 &&
        format.blueMask == 0xFF)
        return platform::kMovieSurface32;
    if (format.bitsPerPixel == 16 && format.redMask == 0x7C00 && format.greenMask == 0x3E0 && format.blueMask == 0x1F)
        return platform::kMovieSurface555;
    if (format.bitsPerPixel == 16 && format.redMask == 0xF800 && format.greenMask == 0x7E0 && format.blueMask == 0x1F)
        return platform::kMovieSurface565;
    return 0;
}

void MoviePlayer::update(WWindow* window) {
    if (!movie_ || isFinished()) return;
    // Nothing is decoded or drawn until the next frame is due.
    if (movie_->wait(currentTimeMs())) return;
    movie_->decodeFrame();
    if (!soundStarted_ && sample_ >= 0 && soundManager().lentSample() == sample_) {
        // The sound starts with the first frame.
        soundStarted_ = true;
        if (platform::SoundDriver* driver = soundManager().getDriver()) driver->startSample(sample_);
    }
    Image* image = display_ ? display_->getScreenImage() : nullptr;
    if (image == nullptr || !image->beginPixelAccess()) {
        reportWarning(kMoviePlayerSource, 150, "Movie Player could not lock display");
        close();
        return;
    }
    const int surfaceType = surfaceTypeOf(*image);
    if (surfaceType == 0) {
        reportWarning(kMoviePlayerSource, 175, "invalid surface");
        // Pixel access is ended by hand on this way out too, before close drops the display.
        image->endPixelAccess();
        close();
        return;
    }
    // A 320-wide movie on a 640-wide image starts at 160; an 800-wide one starts at -80, so its
    // edges fall outside the screen.
    const std::int32_t x = (image->width() - movieWidth_) / 2;
    const std::int32_t y = (image->height() - movieHeight_) / 2;
    movie_->copyToBuffer(image->pixels(), image->pitch(), image->width(), image->height(), x, y, surfaceType);
    image->endPixelAccess();

    // Only what changed, and of that only what lies on the screen.
    const Rect screen = image->bounds();
    Region changed;
    for (const platform::MovieRect& r : movie_->changedRects()) {
        // The movie reports rectangles relative to its own corner, so they are shifted to screen
        // position before clipping.
        const Rect moved = Rect(r.left + x, r.top + y, r.left + x + r.width, r.top + y + r.height).intersected(screen);
        if (!moved.isNull() && !moved.isEmpty()) changed.addRect(moved);
    }
    if (window != nullptr) window->invalidateRegion(changed);

    // The changed rectangles are read before this point, since opening the next entry destroys the
    // current movie.
    if (movie_->frameNumber() >= movie_->frameCount()) {
        ++index_;
        // After the last entry the movie stays open but isFinished answers true, and further
        // updates return at once.
        if (index_ >= static_cast<std::int32_t>(playList_.size())) return;
        if (openMovie(static_cast<std::size_t>(index_))) attachSound();
        return;
    }
    movie_->nextFrame();
}
