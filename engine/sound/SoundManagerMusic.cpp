// The music stream: one track at a time, opened through the file manager,
// faded two steps a frame, with a queued track waiting for the fade-out and
// the title-menu and world-map modes that keep music going.
#include <algorithm>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "platform/sound/Sound.h"

namespace {

/// The next built-in track may start this long after the previous one ended.
constexpr std::int64_t kMusicRestartMs = 40000;
// A fade from the highest volume, 100, down to 0 takes 50 calls of musicSteps.
constexpr std::int32_t kFadeStep = 2;
const char* const kMenuStem = "gui/MX_ENV_MENU_MAIN";
const char* const kWorldMapStem = "gui/MX_MENU_WORLDMAP";

/// The stream's bytes, read from an engine file (a loose file or a zip member).
class FileSoundSource : public platform::SoundSource {
public:
    explicit FileSoundSource(Ref<File> file) : file_(std::move(file)) {}
    std::size_t read(void* buffer, std::size_t count) override {
        // The cap keeps the count within a signed 32-bit integer; a larger request simply gets a
        // short read.
        const auto n = file_->read(buffer, static_cast<std::int32_t>(std::min<std::size_t>(count, 0x40000000)));
        // A negative result becomes 0, so a failed read looks like the end of the data.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    bool seek(std::int64_t position) override {
        if (position < 0 || position > 0x7FFFFFFF) return false;
        // Succeeds only when the file reports that it landed exactly on the requested position.
        return file_->seek(static_cast<std::int32_t>(position)) == position;
    }
    std::int64_t tell() override { return file_->tell(); }
    std::int64_t size() override { return file_->size(); }

private:
    Ref<File> file_;
};

}  // namespace

String SoundManager::trackPath(const String& folder, const String& name) const {
    return FileManager::makePath(folder, name, String());
}

// Fails without touching the driver when the file cannot be opened. The source handed to the
// driver holds the file reference, so the file lives as long as the stream that reads it.
bool SoundManager::openTrack(const String& path) {
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return false;
    return driver_->openStream(std::make_unique<FileSoundSource>(std::move(file)));
}

void SoundManager::playMusic(const String& track, std::int32_t loops, std::int32_t startMs) {
    if (!driver_ || !musicEnabled_) return;
    // In random mode the requested name is ignored. This path does not look at nextRandomTry_;
    // only musicSteps waits for it.
    if (randomMp3_ && !isMusicPlaying()) {
        playRandomTrack();
        return;
    }
    if (isMusicPlaying()) {
        // Only the last request waits for the fade-out; its start position is not kept.
        stopMusic(true);
        queuedTrack_ = track;
        queuedLoops_ = loops;
        return;
    }
    // Set before the final setMusicLevel, which clears it again if the level is already at the
    // volume.
    if (musicLevel_ < musicVolume_) musicFade_ = 1;
    driver_->closeStream();
    if (openTrack(trackPath(musicFolder_, track))) {
        driver_->setStreamLoopCount(loops);
        if (startMs > 0) driver_->setStreamPosition(startMs);
        driver_->startStream();
        streamEnded_ = false;
    }
    // Level 0 would pause the stream just started, so a silent manager begins at 1 and fades in
    // from there. With a music volume of 0 the clamp still gives 0 and the stream is paused.
    setMusicLevel(musicLevel_ != 0 ? musicLevel_ : 1);
}

// The retry time is set before the folder is listed, so each later early return leaves the wait in
// force.
void SoundManager::playRandomTrack() {
    if (!driver_ || !musicEnabled_ || !randomMp3_) return;
    driver_->closeStream();
    // A folder or track that fails is not tried again in every frame.
    nextRandomTry_ = currentTimeMs() + kMusicRestartMs;
    FolderListing listing;
    if (!fileManager().getFolder(mp3Folder_, listing)) return;
    std::vector<String> files;
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        if ((listing.infos[i].flags & FileInfo::kFolder) == 0) files.push_back(listing.names[i]);
    }
    // Also keeps the modulo below from dividing by zero.
    if (files.empty()) return;
    const auto index = static_cast<std::size_t>(nextRandom()) % files.size();
    const auto isMp3 = [](const String& name) {
        String extension;
        FileManager::splitPath(name, nullptr, nullptr, &extension);
        return extension == String("mp3");
    };
    String chosen = files[index];
    // A pick that is not an mp3 falls to the first mp3, not to a new draw: with a.txt, b.mp3 and
    // c.mp3, indexes 0 and 1 both give b.mp3. Without an mp3 the last file is tried.
    if (!isMp3(chosen)) {
        const auto found = std::find_if(files.begin(), files.end(), isMp3);
        chosen = found != files.end() ? *found : files.back();
    }
    if (openTrack(trackPath(mp3Folder_, chosen))) {
        driver_->setStreamLoopCount(1);
        driver_->startStream();
        streamEnded_ = false;
        // With 0 here, musicSteps may pick the next track as soon as this one has ended.
        nextRandomTry_ = 0;
    }
    // Level 0 is left out because setMusicLevel(0) would pause the new stream; the fade-in then
    // starts from 0.
    if (musicLevel_ != 0) setMusicLevel(musicLevel_);
    // Must follow setMusicLevel, which clears the fade at full volume.
    musicFade_ = 1;
}

void SoundManager::applyStreamEnd() {
    streamEnded_ = true;
    nextMusicRestart_ = currentTimeMs() + kMusicRestartMs;
}

// A fade only sets the mark; musicSteps lowers the level, and setMusicLevel comes back here with
// false at 0. The stream is paused, not closed, so resumeMusic can go on from the same position.
void SoundManager::stopMusic(bool fade) {
    if (fade) {
        musicFade_ = 2;
    } else if (driver_) {
        driver_->pauseStream(true);
    }
}

void SoundManager::resumeMusic() {
    if (!musicEnabled_) return;
    // A fade-out that ended left the level at 0, which would pause the stream
    // again at once: resume quietly and fade in.
    if (musicLevel_ == 0 && musicVolume_ > 0) musicLevel_ = 1;
    if (musicLevel_ < musicVolume_) musicFade_ = 1;
    if (driver_) driver_->pauseStream(false);
    streamEnded_ = false;
    // The level was raised from 0 before this call, so setMusicLevel sees a nonzero old level and
    // does not call back here.
    setMusicLevel(musicLevel_);
}

void SoundManager::setMusicActive(bool active) {
    musicWanted_ = active;
    if (active)
        resumeMusic();
    else
        stopMusic(true);
}

// A paused stream counts as not playing, which is how musicSteps knows that a fade-out is
// complete.
bool SoundManager::isMusicPlaying() const { return driver_ && driver_->streamStatus() == platform::kSoundPlaying; }

std::int32_t SoundManager::getMusicPosition() const { return driver_ ? driver_->streamPosition() : -1; }

void SoundManager::setMusicLevel(std::int32_t level) {
    const std::int32_t old = musicLevel_;
    musicLevel_ = std::clamp(level, 0, musicVolume_);
    // Either end of the range finishes a fade: from level 1 a step down gives -1, clamped to 0.
    if (musicLevel_ == 0 || musicLevel_ == musicVolume_) musicFade_ = 0;
    if (!driver_) return;
    if (musicLevel_ == 0) {
        stopMusic(false);
    } else if (old == 0 && !isMusicPlaying()) {
        resumeMusic();
    }
    driver_->setStreamVolume(musicLevel_);
}

void SoundManager::setMusicVolume(std::int32_t volume) {
    const std::int32_t old = musicVolume_;
    musicVolume_ = std::clamp(volume, 0, 100);
    if (!driver_) return;
    if (musicVolume_ == 0) {
        stopMusic(false);
        musicLevel_ = 0;
    } else if (old == 0 && driver_->streamStatus() != 0 && !isMusicPlaying()) {
        // musicSteps clears this flag when a track started at volume 0 is paused at once, so it is
        // set again here.
        musicWanted_ = true;
        resumeMusic();
    }
    // Jumps straight to the new volume and ends a running fade: going from 0 to 50, resumeMusic
    // sets level 1 with a fade-in, then this sets 50.
    setMusicLevel(musicVolume_);
}

void SoundManager::setMenuMusic(bool on) { setMusicMode(menuMusic_, worldMapMusic_, on); }

void SoundManager::setWorldMapMusic(bool on) { setMusicMode(worldMapMusic_, menuMusic_, on); }

void SoundManager::setMusicMode(bool& mode, bool& otherMode, bool on) {
    // Tested before mode is changed, so switching on a mode that is already on does not interrupt
    // its track.
    if (isMusicPlaying() && !mode && on) stopMusic(true);
    mode = on;
    musicWanted_ = true;
    if (!on) {
        stopMusic(true);
        return;
    }
    otherMode = false;
    // Drops the wait after the last track, so the mode's own track starts once the stream is
    // silent.
    nextMusicRestart_ = 0;
}

void SoundManager::setMp3Folder(const String& folder) {
    FolderListing listing;
    if (fileManager().getFolder(folder, listing)) mp3Folder_ = folder;
}

void SoundManager::musicSteps() {
    const std::int64_t now = currentTimeMs();
    // Needs a real end of stream; one paused by a fade-out is not replaced.
    if (streamEnded_ && randomMp3_ && now >= nextRandomTry_) playRandomTrack();
    if (now > nextMusicRestart_ && !isMusicPlaying() && musicWanted_ && (menuMusic_ || worldMapMusic_)) {
        const String track =
            String(menuMusic_ ? kMenuStem : kWorldMapStem) + String(trackToggle_ ? "1" : "2") + String(".mp3");
        playMusic(track, 1, 0);
        trackToggle_ = !trackToggle_;
        // Without this a track that cannot start would be tried in each call. setMusicActive(true)
        // or a mode change sets the flag again.
        if (!isMusicPlaying()) musicWanted_ = false;
    }
    if (musicFade_ == 2) {
        setMusicLevel(musicLevel_ - kFadeStep);
        if (!isMusicPlaying() && queuedTrack_.length() != 0) {
            // Starting from 1 rather than 0 makes playMusic set the fade-in.
            musicLevel_ = 1;
            // Copied because playMusic takes a reference and the queue is emptied before the call.
            const String track = queuedTrack_;
            const std::int32_t loops = queuedLoops_;
            queuedTrack_ = String();
            queuedLoops_ = 1;
            playMusic(track, loops, 0);
        }
    }
    // Checked after the fade-out, so a queued track started above goes from 1 to 3 in the same
    // call.
    if (musicFade_ == 1) setMusicLevel(musicLevel_ + kFadeStep);
}
