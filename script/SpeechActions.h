#pragma once
// The actions that speak to the player: the speech node tagged units use when
// clicked or when idle, a sound on tagged units or without a position, and a
// mission text in a pop-up with its recorded voice.

#include <cstdint>

#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class ActionSetClickSpeech : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set Click Speech"); }
    TriggerProperty* clone() override { return new ActionSetClickSpeech(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    String unit;
    String node;
};

class ActionSetRandomSpeech : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set Random Speech"); }
    TriggerProperty* clone() override { return new ActionSetRandomSpeech(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    String unit;
    String node;
};

class ActionPlayWav : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Play Wav"); }
    TriggerProperty* clone() override { return new ActionPlayWav(); }
    /// On tagged units: at each unit, under its voice key. Else without a
    /// position under the sound id, waiting the file's length.
    void start() override;
    /// The sound's length has passed on the World's clock. A sound device on,
    /// off or busy must not change the tick the trigger goes on at.
    bool isFinished() override;

    String unit;
    String file;
    std::int32_t soundId = 1000;
    /// World seconds at which the sound without a position has played out.
    float expiry = 0.0f;
};

class ActionDisplayWorldText : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Display World Text"); }
    TriggerProperty* clone() override { return new ActionDisplayWorldText(); }
    /// Opens the game window's text pop-up, pauses the sounds while the game
    /// waits on it and plays the text's voice.
    void start() override;
    /// The pop-up has closed; at once where nobody waits on it here (see waitsForPopup).
    bool isFinished() override;

    String textKey;

private:
    bool waitsForPopup_ = false;
    /// This action silenced the sounds for its pop-up and owes their return.
    bool pausedSound_ = false;
};

class InGameWindow;

/// The in-game main window; null without one.
InGameWindow* runningGameWindow();

/// Shows the title and text in the game window's pop-up; textPopupClosed
/// stays clear while it is open. False when none opened (no window, or one
/// that opens none), and then nothing is left open to wait on. Unless the
/// title is "***" the pair becomes one of the World's readable entries, an
/// empty title included.
bool openTextPopup(const String& title, const String& text);

/// Whether a text pop-up just opened is waited for: only in a live
/// single-player game, the one case where the game window holds the ticks
/// while it is open, so every machine and the replay finish at the same tick.
bool waitsForTextPopup(bool opened);

/// The title of a mission text: its own "title_" entry, else "title_success"
/// or "title_failure" when the key speaks of either (success first).
String worldTextTitle(const String& key);

/// The voice of a mission text key beside the mission's speech file ("clean"
/// variant when the language filter asks for it and it exists); empty when
/// the mission has no speech file or the path would leave the data tree.
String worldTextVoice(const String& key);

/// The playing length of a sound file in whole milliseconds, from its
/// header: data bytes x 1000 / bytes per second; 0 when unknown.
std::int64_t soundFileMilliseconds(const String& path);
