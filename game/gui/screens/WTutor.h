#pragma once
// The tutor pop-up: a text panel with a done button over the game view, for
// every text pop-up of a mission (tutorial texts, trigger messages, the
// debrief) and the help page. There is one at a time; a text that comes while
// one is open waits and is shown when the open one is closed. It pauses the World and silences the sound while it is
// open, reads the debrief's speech files out one after another, and its close tells the triggers that wait on a text
// that it has been read.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/gui/WPicture.h"
#include "engine/string/String.h"
#include "engine/time/TimeManager.h"
#include "game/world/WorldPauseHolder.h"

class ButtonPressEvent;
class Event;
class WTextList;

class WTutor : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/tutor";
    /// The size without the background picture.
    static constexpr Point kSize{408, 470};
    /// The pause between the end of one debrief line and the next.
    static constexpr std::uint32_t kLineGapMs = 500;
    static constexpr std::uint8_t kReturnKey = 10;
    static constexpr std::uint8_t kEscapeKey = 11;
    static constexpr std::uint8_t kSpaceKey = 32;

    /// The speech voice as the tutor plays it; tests replace the parts.
    struct SpeechVoice {
        std::function<void(const String& path)> play;
        std::function<bool()> playing;
        std::function<bool(const String& path)> exists;
    };
    /// Empty parts use the sound manager's speech voice and the file manager.
    static SpeechVoice& speechVoice();

    /// Opens a tutor with the text, centred on the parent; while one is open the
    /// text waits its turn and the open one is answered.
    static WTutor* open(WWindow* parent, const String& text);
    /// How many texts wait for the open tutor to be closed.
    static std::size_t waitingCount();
    /// The open tutor, or null.
    static WTutor* openTutor();

    ~WTutor() override;

    const String& text() const { return text_; }

    void tick() override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;
    void onClose() override;
    void onDone(ButtonPressEvent* event);
    /// The timer's callback: reads out the debrief line at speechIndex.
    void playNextLine(Event* event);

    /// Run after a Return closed the tutor, where the note tells the player
    /// that Return does more than close it; empty for a plain note.
    std::function<void()> afterReturn;
    /// The next debrief line to read out; -1 for none.
    std::int32_t speechIndex = -1;
    RepeatTimer speechTimer;

private:
    WTutor(WWindow* parent, const String& text);
    /// Runs once: at the close, or at the deletion of a tutor never closed.
    void tearDown(bool closed);
    void centreOn(const Point& parentSize);

    String text_;
    WTextList* lines_ = nullptr;
    bool tornDown_ = false;
    WorldPauseHolder worldPause_;
};
