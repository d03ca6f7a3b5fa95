/*
 * Gives tagged units their speech nodes, plays sounds and shows mission texts with a title and a
 * recorded voice. Waiting is done by state that start() leaves behind: a sound without a position
 * stores the World time at which it ends, and a text pop-up is waited on through the shared
 * textPopupClosed flag. isFinished() only reads that state, so start() must run first. The free
 * functions find a text's title and voice, open the pop-up and work out a sound file's length.
 */
#include "script/SpeechActions.h"

#include <vector>

#include "common/Options.h"
#include "common/SafeDataPath.h"
#include "common/TriggerActionState.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "game/entity/Entity.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"
#include "platform/sound/Sound.h"
#include "script/ActionHelpers.h"
#include "script/TaggedEntities.h"
#include "script/TriggerClock.h"
#include "script/TriggerManager.h"

namespace {

using actionhelpers::kShown;
using actionhelpers::listHeight;
using actionhelpers::listsChoices;
using triggerclock::worldSeconds;

constexpr const char* kSpeechActionsSource = "script/speech-actions";

/// The speech-node choices: "None", then the windowed and the floating nodes.
std::vector<String> speechNodeChoices(const EntityStream& stream, bool windowed) {
    std::vector<String> nodes;
    // A stream that shows no choices needs no node names, so the World is not searched for them.
    if (!listsChoices(stream)) return nodes;
    nodes.emplace_back("None");
    // Empty entries set the groups apart; they are real members of the list and add to its length.
    nodes.emplace_back();
    if (theWorld == nullptr) return nodes;
    if (windowed) {
        theWorld->collectSpeechNamesKind1(nodes);
        nodes.emplace_back();
    }
    theWorld->collectSpeechNamesKind0(nodes);
    return nodes;
}

/// Tall enough for every node, but no taller than the editor's open lists go.
std::int32_t speechListHeight(const EntityStream& stream, const std::vector<String>& nodes) {
    if (!listsChoices(stream)) return 0;
    const std::int32_t height = listHeight(nodes);
    // A list of height 280 keeps it, one of 420 is cut to 300.
    return height < 300 ? height : 300;
}

EntityHandleList unitsOrWarnSpeech(const String& tag) {
    return actionhelpers::taggedOrWarn(kSpeechActionsSource, tag, "script did not specify a unit - aborting");
}

String missionText(const String& key) { return theWorld != nullptr ? theWorld->speechTexts.lookup(key) : String(); }

// Changes only A to Z; other bytes stay as they are, so the result does not depend on the
// machine's locale.
String lowerCase(const String& text) {
    std::string lower(text.c_str(), text.length());
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return String(lower.c_str());
}

}  // namespace

InGameWindow* runningGameWindow() {
    return theWorld != nullptr && theWorld->handler != nullptr ? theWorld->handler->inGameWindow() : nullptr;
}

bool openTextPopup(const String& title, const String& text) {
    // The readable entry is the World's: filed here, in the tick, by every
    // machine and every replay alike, whether or not a window shows the text.
    if (theWorld != nullptr && title != "***") theWorld->addDataEntry(title, text);
    // Set before the window is tried, so the flag is the same whether or not a pop-up opens here.
    if (theWorld != nullptr) theWorld->triggers.shownToPlayerInPass = true;
    // Cleared before the pop-up is shown: clearing it afterwards could wipe out a close that had
    // already been noted, and the waiting action would never finish.
    textPopupClosed() = false;
    const bool opened =
        theWorld != nullptr && theWorld->handler != nullptr && theWorld->handler->showTextPopup(title, text);
    // With no pop-up there is nothing that could report a close, so the flag is set again here.
    if (!opened) textPopupClosed() = true;
    return opened;
}

bool waitsForTextPopup(bool opened) {
    return opened && theWorld != nullptr && theWorld->multiplayer == 0 && !theWorld->replaying;
}

String worldTextTitle(const String& key) {
    String title = missionText("title_" + key);
    if (!title.empty()) return title;
    // The search words are lower case, so the key is lowered first: "Mission_FAILED" contains
    // "fail" and gets "title_failure". The "title_" lookup above uses the key as written.
    const String lower = lowerCase(key);
    if (lower.find(String("success")) >= 0) return missionText(String("title_success"));
    if (lower.find(String("fail")) >= 0) return missionText(String("title_failure"));
    // Empty here: the key has no title of its own and contains neither word.
    return title;
}

String worldTextVoice(const String& key) {
    if (theWorld == nullptr) return String();
    const String& speechFile = theWorld->mplayerHeader.speechFilePath;
    if (speechFile.empty()) return String();
    String folder;
    // Only the folder of the speech file is used. For the key "intro" the candidates in it are
    // "intro.mp3" and "introclean.mp3".
    FileManager::splitPath(speechFile, &folder, nullptr, nullptr);
    const String voice = FileManager::makePath(folder, key, String("mp3"));
    const String clean = FileManager::makePath(folder, key + "clean", String("mp3"));
    // The key and the speech file come from the mission: neither may lead out of the data.
    if (!isSafeDataPath(voice) || !isSafeDataPath(clean)) return String();
    // Only the clean variant is checked for existence; the plain path is returned without that
    // check.
    return Options::instance().languageFilter && fileManager().exists(clean) ? clean : voice;
}

std::int64_t soundFileMilliseconds(const String& path) {
    if (path.empty() || !isSafeDataPath(path)) return 0;
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return 0;
    const std::int32_t size = file->size();
    // Checked before the buffer is made: a negative size would turn into a huge unsigned one, and
    // the upper limit bounds the memory used.
    if (size <= 0 || static_cast<std::size_t>(size) > platform::kMaxSoundFileBytes) return 0;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A short read counts as unknown, so the header is never judged from a partly filled buffer.
    if (file->read(bytes.data(), size) != size) return 0;
    const platform::SoundFileInfo info = platform::sniffSoundFile(bytes.data(), bytes.size());
    std::int64_t perSecond = 0;
    // Widened before multiplying, so the product cannot overflow 32 bits. A rate of 22050 with a
    // block of 2 bytes gives 44100 bytes per second.
    if (info.type == 1) perSecond = static_cast<std::int64_t>(info.sampleRate) * info.blockAlign;
    if (info.type == 2) perSecond = info.bytesPerSecond;
    // Other types leave the rate at 0 and end here, as does a header with a zero rate, which would
    // otherwise divide by zero.
    if (perSecond <= 0) return 0;
    // Multiplying first keeps the part of a second: 66150 bytes at 44100 per second give 1500,
    // where dividing first would give 1000.
    return static_cast<std::int64_t>(info.dataBytes) * 1000 / perSecond;
}

// ---- Set Click Speech and Set Random Speech -------------------------------------------------------

void ActionSetClickSpeech::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Set Click Speech for Unit", unit, "", kShown);
    // Click speech offers both kinds of node; random speech below passes false and leaves out the
    // windowed ones.
    const std::vector<String> nodes = speechNodeChoices(stream, true);
    stream.transferChoice("to", node, "None", nodes, speechListHeight(stream, nodes), kShown);
}

String ActionSetClickSpeech::getDescription() { return "Set Click Speech for unit '" + unit + "' to '" + node + "'"; }

void ActionSetClickSpeech::start() {
    // A handle that no longer resolves is skipped; the other units still get the node.
    for (EntityHandle handle : unitsOrWarnSpeech(unit))
        if (Entity* entity = handle.resolve()) entity->setClickSpeech(node);
}

void ActionSetRandomSpeech::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Set Random Speech for Unit", unit, "", kShown);
    const std::vector<String> nodes = speechNodeChoices(stream, false);
    stream.transferChoice("to", node, "None", nodes, speechListHeight(stream, nodes), kShown);
}

String ActionSetRandomSpeech::getDescription() { return "Set Random Speech for unit '" + unit + "' to '" + node + "'"; }

void ActionSetRandomSpeech::start() {
    for (EntityHandle handle : unitsOrWarnSpeech(unit))
        if (Entity* entity = handle.resolve()) entity->setRandomSpeech(node);
}

// ---- Play Wav ----------------------------------------------------------------------------------

void ActionPlayWav::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferSoundPath("Filename", file, "", kShown);
    stream.transferInt("Sound Id", soundId, 1000, KindInt, kShown);
    stream.transferEntityName("Set Unit", unit, "", kShown);
    // Saved with a running action, so a loaded game waits as long.
    stream.transferFloat("Expire", expiry, 0.0f, KindFloat, 0);
}

String ActionPlayWav::getDescription() { return "Play Sound: " + file; }

void ActionPlayWav::start() {
    // The name comes from mission data: a path out of the data tree plays nothing and takes no time.
    if (!file.empty() && !isSafeDataPath(file)) {
        reportWarning(kSpeechActionsSource, __LINE__, "Play Sound: %s is not a path in the data tree", file.c_str());
        // An expiry of now lets isFinished() succeed at its next call, so the trigger is not held
        // up.
        expiry = worldSeconds();
        return;
    }
    // Looked up without a warning, since having no tagged unit is a normal case here: the sound
    // then plays without a position.
    const EntityHandleList units = taggedEntities(unit);
    std::int32_t played = 0;
    for (EntityHandle handle : units) {
        Entity* entity = handle.resolve();
        // Skipped units do not count as played. If none of the handles gives a real entity, the
        // sound falls through to the play without a position.
        if (entity == nullptr || (theWorld != nullptr && entity == theWorld->getNullEntity())) continue;
        const Vector3 at = entity->worldPosition();
        const float position[3] = {at.x, at.y, at.z};
        const float still[3] = {0.0f, 0.0f, 0.0f};
        // The unit's voice key: raw table indices would meet the sound id,
        // the text voice and the ambient keys.
        soundManager().play3D(entityVoiceKey(handle), file, position, still, 0.0f, 0.0f, false, 1);
        ++played;
    }
    // Sounds at units are not waited for, whatever their length.
    if (played > 0) {
        expiry = worldSeconds();
        return;
    }
    soundManager().play(soundId, file, false, 0);
    // A file of 1500 ms ends 1.5 seconds from now. An unknown length is 0, so the action is
    // finished at once.
    expiry = worldSeconds() + static_cast<float>(soundFileMilliseconds(file)) * 0.001f;
}

// Equality counts as finished, which the cases with an expiry of now rely on.
bool ActionPlayWav::isFinished() { return worldSeconds() >= expiry; }

// ---- Display World Text --------------------------------------------------------------------------

void ActionDisplayWorldText::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    std::vector<String> keys;
    if (listsChoices(stream) && theWorld != nullptr) theWorld->speechTexts.keys(keys);
    stream.transferChoice("Text Label", textKey, "", keys, listsChoices(stream) ? listHeight(keys) : 0, kShown);
}

String ActionDisplayWorldText::getDescription() { return "Display Text " + textKey; }

void ActionDisplayWorldText::start() {
    const String title = worldTextTitle(textKey);
    const String text = missionText(textKey);
    // The pop-up is opened first, because whether to wait depends on whether one really opened.
    waitsForPopup_ = waitsForTextPopup(openTextPopup(title, text));
    // The sounds rest only while the game rests on the pop-up, and this
    // action lets them go on when it closes: where nothing waits on it no
    // one would ever resume them.
    if (waitsForPopup_ && !pausedSound_) {
        soundManager().setPaused(true);
        // Remembered so that isFinished() lifts only a pause made here, and a second start()
        // before that does not pause again.
        pausedSound_ = true;
    }
    // The voice does not depend on the pop-up: it is played even where no window showed the text.
    const String voice = worldTextVoice(textKey);
    if (!voice.empty()) soundManager().play(SoundManager::kSpeechKey, voice, false, 1);
}

bool ActionDisplayWorldText::isFinished() {
    // The action's own flag is tested first, because textPopupClosed is shared and may speak of
    // another pop-up when this action waits on none.
    const bool finished = !waitsForPopup_ || textPopupClosed();
    if (finished && pausedSound_) {
        // Cleared with the resume, so a further call cannot lift a pause that something else has
        // made since.
        pausedSound_ = false;
        soundManager().setPaused(false);
    }
    return finished;
}
