// Speech: the speech list of missions and speech files, the mission text
// table, floating and windowed lines, click and random speech, the name lists
// of the editors, and the readable entries that windowed speech adds.

#include <algorithm>

#include "common/Language.h"
#include "common/Options.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/CombatText.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"
#include "game/world/WorldLog.h"

namespace {

struct Candidate {
    // Kept beside the text because the same index finds the line's voice key and its event.
    std::size_t slot;
    String text;
};

/// The slots with a key whose text is not empty, in slot order.
std::vector<Candidate> candidateLines(const SpeechNode& node, const Dictionary& texts) {
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < SpeechNode::kLineCount; ++i) {
        if (node.lines[i].empty()) continue;
        const String text = texts.Find(node.lines[i]);
        if (!text.empty()) out.push_back(Candidate{i, text});
    }
    return out;
}

bool canSpeak(Entity* speaker) { return speaker->isAlive() && speaker->isOnMap(); }

void appendOnce(std::vector<String>& out, const String& name) {
    // Names that differ only in case count as one, and the spelling met first is kept.
    const bool known =
        std::any_of(out.begin(), out.end(), [&name](const String& s) { return s.compareNoCase(name) == 0; });
    if (!known) out.push_back(name);
}

/// "folder/file" of a path's folder and a file name.
String voicePath(const String& speechFile, const String& file) {
    // Taking the later of the two separators handles both styles of path. "speech/town.txt" with
    // "hello" gives "speech/hello.mp3"; a path without a folder gives plain "hello.mp3".
    const std::int32_t slash = std::max(speechFile.rfind(String("/")), speechFile.rfind(String("\\")));
    String path = slash >= 0 ? speechFile.substr(0, static_cast<std::uint32_t>(slash) + 1) : String();
    path += file;
    path += String(".mp3");
    return path;
}

}  // namespace

// The old list is gone as soon as reading starts, so after a failure the list is empty or holds
// the nodes read up to then.
bool World::readSpeechList(BIStream& in) {
    speechNodes.clear();
    StreamHeader header;
    header.read(in);
    // Both spellings are accepted on reading; writeSpeechList writes the first.
    if (header.tag != "<speechList>" && header.tag != "<speachList>") return false;
    std::uint32_t count = 0;
    in.readUInt(count);
    // A node is at least its header and eight empty Strings.
    if (in.failed() || !streamlimits::countFits(in, count, 16, kMaxSpeechNodes)) {
        // Marks the stream as failed too, so whoever reads on from it notices the bad count.
        in.setState(Stream::kFail);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        SpeechNode node;
        if (!node.read(in)) return false;
        speechNodes.push_back(node);
    }
    return !in.failed();
}

bool World::writeSpeechList(BOStream& out) const {
    StreamHeader(String("<speechList>"), 1).write(out);
    out.writeUInt(static_cast<std::uint32_t>(speechNodes.size()));
    for (const SpeechNode& node : speechNodes) node.write(out);
    return !out.failed();
}

void World::loadSpeechFile(const String& path) {
    // An empty path keeps the current speech file and simply loads its texts again.
    if (!path.empty()) mplayerHeader.speechFilePath = path;
    speechTexts.clear();
    speechTexts.Load(String("locale/game/generic_mission.txt"));
    const String& speechFile = mplayerHeader.speechFilePath;
    // A level that names no speech file (a new one names only ".txt") has none to miss.
    String base;
    FileManager::splitPath(speechFile, nullptr, &base, nullptr);
    if (!base.empty() && !speechTexts.Load(speechFile)) worldLog("error loading speech file %s", speechFile.c_str());
    if (Options::instance().languageFilter) setTextFilter(&Language::badWords);
}

void World::setTextFilter(const Dictionary* table) { speechTexts.setSubstitution(table); }

bool World::sayRandomLine(const SpeechNode& node, EntityHandle speaker) {
    Entity* entity = speaker.resolve();
    if (!canSpeak(entity)) return false;
    const std::vector<Candidate> lines = candidateLines(node, speechTexts);
    // Machines with other text packs hold other lines, or none: the generator
    // moves the same on all of them, and only the choice of the line uses the draw.
    const auto pick = static_cast<std::size_t>(random.next());
    if (lines.empty()) return false;
    const Candidate& said = lines[pick % lines.size()];
    worldEntityHooks().sayText(*entity, said.text, Color::white);
    // A line's own event takes the place of the node's default event; the two are never fired
    // together.
    const String& event = node.lineEvents[said.slot].empty() ? node.defaultEvent : node.lineEvents[said.slot];
    if (!event.empty()) worldTriggerHooks().fireSpeechEvent(triggers, event);
    return true;
}

// Chooses its line as sayRandomLine does, but shows it in a dialogue, plays its voice file and
// keeps the text as a data entry.
bool World::playSpeech(const SpeechNode& node, EntityHandle listener, EntityHandle speaker) {
    Entity* entity = speaker.resolve();
    if (!canSpeak(entity)) return false;
    const std::vector<Candidate> lines = candidateLines(node, speechTexts);
    // Drawn before the test for empty lines, for the same reason as in sayRandomLine: the
    // generator must not depend on the installed texts.
    const auto pick = static_cast<std::size_t>(random.next());
    if (lines.empty()) return false;
    const Candidate& said = lines[pick % lines.size()];
    if (handler != nullptr) handler->openDialogue(listener, speaker, said.text);
    soundManager().setPaused(true);
    const String& speechFile = mplayerHeader.speechFilePath;
    if (!speechFile.empty()) {
        const String& key = node.lines[said.slot];
        String cleanKey(key);
        cleanKey += String("clean");
        const String clean = voicePath(speechFile, cleanKey);
        // For the key "hello" the filtered voice is "helloclean.mp3". It is used only when the
        // filter is on and the file exists; otherwise the ordinary voice plays.
        const bool useClean = Options::instance().languageFilter && fileManager().exists(clean);
        soundManager().play(SoundManager::kSpeechKey, useClean ? clean : voicePath(speechFile, key), false, 1);
    }
    addDataEntry(worldEntityHooks().displayName(entity), said.text);
    const String& event = node.lineEvents[said.slot].empty() ? node.defaultEvent : node.lineEvents[said.slot];
    if (!event.empty()) worldTriggerHooks().fireSpeechEvent(triggers, event);
    return true;
}

void World::sayClickSpeech(EntityHandle listener, EntityHandle speaker) {
    Entity* entity = speaker.resolve();
    if (!canSpeak(entity)) return;
    Entity* brain = entity->attached.resolve();
    if (brain->isSleeping()) brain->setSleeping(false);
    if (!entity->isActor()) return;
    Entity* other = listener.resolve();
    // The speaker turns only toward a real listener standing elsewhere, since from the same spot
    // there is no direction to look in.
    if (listener.index != 0 && other != nullEntity && other->worldPosition() != entity->worldPosition()) {
        const Vector3 along = other->worldPosition() - entity->worldPosition();
        const float length = along.length();
        entity->orientation.setLookAlong(length != 0.0f ? along * (1.0f / length) : Vector3());
        worldEntityHooks().updateDirectionFrame(*entity);
    }
    const String clickSpeech = entity->getClickSpeech();
    // Several nodes may share the name. They are tried in list order until one speaks, so a node
    // without usable text gives way to the next.
    for (const SpeechNode& node : speechNodes) {
        if (node.name.compare(clickSpeech) != 0) continue;
        const bool said = node.kind == SpeechNode::Windowed   ? playSpeech(node, listener, speaker)
                          : node.kind == SpeechNode::Floating ? sayRandomLine(node, speaker)
                                                              : false;
        if (said) return;
    }
}

// Returns true only when a line was really said. A sleeper shows its "ZZzzz" but still returns
// false, and takes no random draw.
bool World::sayRandomSpeech(EntityHandle speaker) {
    Entity* entity = speaker.resolve();
    if (!canSpeak(entity) || !entity->isActor()) return false;
    Entity* brain = entity->attached.resolve();
    if (brain->isInCombat()) return false;
    if (brain->isSleeping()) {
        worldEntityHooks().sayText(*entity, String("ZZzzz"), Color::white);
        return false;
    }
    const String randomSpeech = entity->getRandomSpeech();
    for (const SpeechNode& node : speechNodes) {
        if (node.kind == SpeechNode::Floating && node.name.compare(randomSpeech) == 0) {
            // Unlike click speech, the first matching node decides: if it has nothing to say, no
            // further node is tried.
            return sayRandomLine(node, speaker);
        }
    }
    return false;
}

// Adds to out without clearing it, so names from other sources can be gathered in the same list
// without doubles.
void World::collectSpeechEventNames(std::vector<String>& out) const {
    for (const SpeechNode& node : speechNodes) {
        if (!node.defaultEvent.empty()) appendOnce(out, node.defaultEvent);
        for (const String& event : node.lineEvents) {
            if (!event.empty()) appendOnce(out, event);
        }
    }
}

// Kind 1 stands for the windowed nodes; the floating ones are collected by the function below.
void World::collectSpeechNamesKind1(std::vector<String>& out) const {
    for (const SpeechNode& node : speechNodes) {
        if (node.kind == SpeechNode::Windowed) appendOnce(out, node.name);
    }
}

void World::collectSpeechNamesKind0(std::vector<String>& out) const {
    for (const SpeechNode& node : speechNodes) {
        if (node.kind == SpeechNode::Floating) appendOnce(out, node.name);
    }
}
