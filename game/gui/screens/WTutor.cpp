#include "game/gui/screens/WTutor.h"

#include <deque>
#include <utility>

#include "common/Language.h"
#include "common/Options.h"
#include "common/SafeDataPath.h"
#include "common/TriggerActionState.h"
#include "common/WQELButton.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WText.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"

namespace {

WTutor*& theOpenTutor() {
    static WTutor* tutor = nullptr;
    return tutor;
}

/// Texts due while a tutor is open, each shown in turn when the one before is closed.
std::deque<String>& waitingTexts() {
    static std::deque<String> texts;
    return texts;
}

const Point kTutorDoneAt(220, 430);
const Rect kTutorTextRect(45, 38, 363, 306);
/// The tutor sits this much above the parent's centre.
constexpr std::int32_t kTutorLift = 65;
/// Debrief lines are speech.
constexpr std::int32_t kTutorSpeechClass = 1;

void playTutorLine(const String& path) {
    const WTutor::SpeechVoice& voice = WTutor::speechVoice();
    if (voice.play) {
        voice.play(path);
    } else {
        soundManager().play(SoundManager::kSpeechKey, path, false, kTutorSpeechClass);
    }
}

bool tutorLinePlaying() {
    const WTutor::SpeechVoice& voice = WTutor::speechVoice();
    return voice.playing ? voice.playing() : soundManager().isPlaying(SoundManager::kSpeechKey);
}

bool tutorLineExists(const String& path) {
    const WTutor::SpeechVoice& voice = WTutor::speechVoice();
    return voice.exists ? voice.exists(path) : fileManager().exists(path);
}

void stopTutorSpeech() {
    if (tutorLinePlaying()) soundManager().stop(SoundManager::kSpeechKey);
    soundManager().setPaused(false);
}

}  // namespace

WTutor::SpeechVoice& WTutor::speechVoice() {
    static SpeechVoice voice;
    return voice;
}

WTutor* WTutor::open(WWindow* parent, const String& text) {
    if (WTutor* shown = theOpenTutor()) {
        // Two texts due at once: the second waits until the first has been read.
        waitingTexts().push_back(text);
        return shown;
    }
    auto* tutor = new WTutor(parent, text);
    if (parent != nullptr) tutor->centreOn(Point(parent->width(), parent->height()));
    return tutor;
}

WTutor* WTutor::openTutor() { return theOpenTutor(); }

WTutor::WTutor(WWindow* parent, const String& text)
    : WPicture(parent, Point(0, 0), String(kBackground)),
      speechTimer(EventCallback(this, &WTutor::playNextLine)),
      text_(text) {
    // Without its picture the pop-up keeps its size.
    if (width() == 0 || height() == 0) setSize(kSize);
    setModalFlag();
    new WQELButton(this, kTutorDoneAt, EventCallback(this, &WTutor::onDone),
                   Language::interfaceTexts.Find(String("genericGui_done")), WQELButton::kSmall);
    lines_ = new WTextList(this, kTutorTextRect, style() != nullptr ? style()->font_console : nullptr);
    if (style() != nullptr) lines_->setColor(style()->color_consoleGreen);
    lines_->setText(text, 0);
    worldPause_.set(true);
    soundManager().setPaused(true);
    theOpenTutor() = this;
    focus();
}

WTutor::~WTutor() { tearDown(false); }

void WTutor::onClose() { tearDown(true); }

std::size_t WTutor::waitingCount() { return waitingTexts().size(); }

void WTutor::tearDown(bool closed) {
    if (tornDown_) return;
    tornDown_ = true;
    worldPause_.set(false);
    if (theOpenTutor() == this) theOpenTutor() = nullptr;
    stopTutorSpeech();
    speechTimer.stop();
    // Deleted with its parent: the screen goes, and the texts waiting for it with it.
    if (!closed || parent() == nullptr) waitingTexts().clear();
    if (waitingTexts().empty()) {
        textPopupClosed() = true;
        return;
    }
    // The next text takes this one's place; a trigger that showed it still waits on it.
    const String next = waitingTexts().front();
    waitingTexts().pop_front();
    open(parent(), next);
}

void WTutor::centreOn(const Point& parentSize) {
    moveTo(Point((parentSize.x - width()) / 2, (parentSize.y - height()) / 2 - kTutorLift));
}

void WTutor::onParentResized(const Point& parentSize) { centreOn(parentSize); }

void WTutor::onDone(ButtonPressEvent*) {
    tryClose(16);
    stopTutorSpeech();
}

bool WTutor::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t modifiers) {
    // A key held since before the text came is no answer to it.
    if ((modifiers & keymod::kAutoRepeat) != 0) return true;
    if (key != kReturnKey && key != kEscapeKey && key != kSpaceKey) return true;
    // Taken before the close: without a window manager the tutor is deleted at once.
    const std::function<void()> hook = key == kReturnKey ? std::exchange(afterReturn, nullptr) : nullptr;
    tryClose(16);
    if (hook) hook();
    return true;
}

void WTutor::tick() {
    WPicture::tick();
    if (speechIndex < 0 || speechTimer.period != 0 || theWorld == nullptr) return;
    if (speechIndex >= static_cast<std::int32_t>(theWorld->debriefList.size())) {
        speechIndex = -1;
        return;
    }
    if (currentMissionPath.empty() || tutorLinePlaying()) return;
    speechTimer.start(kLineGapMs, false);
}

void WTutor::playNextLine(Event*) {
    soundManager().setPaused(true);
    if (theWorld == nullptr || speechIndex < 0 ||
        speechIndex >= static_cast<std::int32_t>(theWorld->debriefList.size()))
        return;
    const String& key = theWorld->debriefList[static_cast<std::size_t>(speechIndex)].key;
    ++speechIndex;
    String folder;
    FileManager::splitPath(currentMissionPath, &folder, nullptr, nullptr);
    const String plain = FileManager::makePath(folder, key, String("mp3"));
    const String clean = FileManager::makePath(folder, key + "clean", String("mp3"));
    // The names come from mission data: none may reach outside the data tree.
    if (!isSafeDataPath(plain)) return;
    const bool useClean = Options::instance().languageFilter && isSafeDataPath(clean) && tutorLineExists(clean);
    playTutorLine(useClean ? clean : plain);
}
