/*
 * Runs a map's ambient sound emitters, from their text table or stored form to the playing sound.
 * parse or read fills an emitter; setTimeOfDay and updateZones then decide through setActive
 * whether it may sound, update starts a file, and updateFade moves the volume and stops the sound
 * at 0. These steps share the active flag, the fade state, the current volume and the next play
 * time. Sound calls go through ambientSoundOutput, which passes them to the sound manager unless
 * another output is installed.
 */
#include "game/world/AmbientSound.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "engine/sound/SoundManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/world/VariableSet.h"
#include "game/world/World.h"
#include "game/world/Zone.h"

// ---- Output -------------------------------------------------------------------

void AmbientSoundOutput::play(std::int32_t owner, const String& file, bool loop, std::int32_t soundClass) {
    soundManager().play(owner, file, loop, soundClass);
}
void AmbientSoundOutput::play3D(std::int32_t owner, const String& file, const Vector3& position, float minDistance,
                                float maxDistance, bool loop, std::int32_t preset) {
    const float at[3] = {position.x, position.y, position.z};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    soundManager().play3D(owner, file, at, still, minDistance, maxDistance, loop, preset);
}
bool AmbientSoundOutput::isPlaying(std::int32_t owner) { return soundManager().isPlaying(owner); }
void AmbientSoundOutput::stop(std::int32_t owner) { soundManager().stop(owner); }
void AmbientSoundOutput::setVolume(std::int32_t owner, std::int32_t percent) {
    soundManager().setVolume(owner, percent);
}
void AmbientSoundOutput::setPlaybackRate(std::int32_t owner, std::int32_t hertz) {
    soundManager().setRate(owner, hertz);
}
std::int32_t AmbientSoundOutput::drawRandom() { return soundManager().drawRandom(); }
float AmbientSoundOutput::randomRange(float lo, float hi) { return soundManager().randomRange(lo, hi); }
void AmbientSoundOutput::playMusic(const String& name, std::int32_t loopCount, std::int32_t startMs) {
    soundManager().playMusic(name, loopCount, startMs);
}
void AmbientSoundOutput::stopMusic(bool fade) { soundManager().stopMusic(fade); }
bool AmbientSoundOutput::isMusicPlaying() { return soundManager().isMusicPlaying(); }
std::int32_t AmbientSoundOutput::getMusicPosition() { return soundManager().getMusicPosition(); }
bool AmbientSoundOutput::isRandomMp3On() { return soundManager().getRandomMp3(); }
// Music needs both: enabled in the sound manager and the manager started.
bool AmbientSoundOutput::musicAvailable() { return soundManager().musicEnabled() && soundManager().isStarted(); }

namespace {

// The pointer lives inside the function, so it is ready at the first call, even one made during
// static initialisation. Null means that no output is installed.
AmbientSoundOutput*& installedOutput() {
    static AmbientSoundOutput* output = nullptr;
    return output;
}

// The time of the World's next tick, or 0 without a World.
float worldTime() { return theWorld != nullptr ? theWorld->nextTickTime : 0.0f; }

// ---- Text values of the sound table -------------------------------------------

std::string keyText(const Dictionary& table, const String& name, const char* suffix) {
    // The key is the emitter's name with the suffix joined on: "wind" and "_volume" look up
    // "wind_volume".
    String key(name);
    key += String(suffix);
    const String value = table.Find(key);
    return std::string(value.c_str(), value.length());
}

// Reads leading digits and ignores what follows, so "12abc" gives 12. On failure out keeps its
// value, which lets a caller set a default first. The range check matters where long is wider than
// 32 bits.
bool parseInt(const std::string& text, std::int32_t& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno != 0 || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// As in parseInt, text after the number is ignored and a failure leaves out alone.
bool parseFloat(const std::string& text, float& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    if (end == begin) return false;
    out = value;
    return true;
}

/// "TRUE" or "FALSE" without regard to case; any other word leaves the field.
void parseTruth(const std::string& text, std::uint8_t& field) {
    // White space is dropped wherever it stands, so " True " counts as TRUE. Callers set the
    // field's default first.
    std::string upper;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper == "TRUE") field = 1;
    if (upper == "FALSE") field = 0;
}

void skipSpaces(const char*& p) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
}

bool expect(const char*& p, char c) {
    skipSpaces(p);
    if (*p != c) return false;
    ++p;
    return true;
}

// The cursor moves on only when a number was read.
bool readInteger(const char*& p, long& out) {
    skipSpaces(p);
    char* end = nullptr;
    out = std::strtol(p, &end, 10);
    if (end == p) return false;
    p = end;
    return true;
}

/// The text form of an Integer3: ["Integer3"] ["("] x, y, z ")".
bool parseInteger3(const std::string& text, long (&v)[3]) {
    // Both "Integer3(4, 8, 12)" and "4,8,12)" are accepted: the word and the opening bracket may
    // be absent, the closing one may not. A failure can leave the first numbers already filled in.
    const char* p = text.c_str();
    skipSpaces(p);
    if (std::string(p).rfind("Integer3", 0) == 0) p += 8;
    skipSpaces(p);
    if (*p == '(') ++p;
    return readInteger(p, v[0]) && expect(p, ',') && readInteger(p, v[1]) && expect(p, ',') && readInteger(p, v[2]) &&
           expect(p, ')');
}

// The match is exact and in lower case. Any other text gives 0, which isTimeAllowed takes as no
// limit on the time of day.
std::int32_t timeClassOf(const std::string& text) {
    if (text == "dawn") return 1;
    if (text == "day") return 2;
    if (text == "dusk") return 3;
    if (text == "night") return 4;
    return 0;
}

}  // namespace

// Returns the output installed before, so a caller can put it back later. The pointer is not
// owned: the object must outlive its use here, and null brings the sound manager back.
AmbientSoundOutput* setAmbientSoundOutput(AmbientSoundOutput* output) {
    AmbientSoundOutput* previous = installedOutput();
    installedOutput() = output;
    return previous;
}

AmbientSoundOutput& ambientSoundOutput() {
    static AmbientSoundOutput soundManagerOutput;
    AmbientSoundOutput* output = installedOutput();
    return output != nullptr ? *output : soundManagerOutput;
}

// ---- Parsing ------------------------------------------------------------------

bool AmbientSound::parse(const String& emitterName, const Dictionary& table) {
    name = emitterName;
    // One file is assumed when the table gives no readable count, as parseInt then leaves the
    // field alone.
    fileCount = 1;
    parseInt(keyText(table, name, "_numOfFiles"), fileCount);
    files.clear();
    for (std::int32_t i = 0; i < fileCount; ++i) {
        String key;
        key.format("%s_file_%d", name.c_str(), i);
        const String file = table.Find(key);
        if (file.empty()) {
            // Reading stops at the first missing index; the count becomes the
            // number read (without trying the same index once per missing file).
            fileCount = i;
            break;
        }
        files.push_back(file);
    }
    // An emitter without files is rejected here, with its name, count and file list already
    // changed and the other fields as they were.
    if (files.empty()) return false;

    randomOrder = 1;
    parseTruth(keyText(table, name, "_random"), randomOrder);
    useRadius = 0;
    parseTruth(keyText(table, name, "_useRadius"), useRadius);
    long mapUnits[3] = {0, 0, 0};
    // All three are zeroed again because a failed parse may have filled some of them.
    if (!parseInteger3(keyText(table, name, "_position"), mapUnits)) mapUnits[0] = mapUnits[1] = mapUnits[2] = 0;
    // The table's whole numbers are quarters of a world unit: 40, 8, 0 becomes 10.0, 2.0, 0.0.
    position = Vector3(static_cast<float>(mapUnits[0]) * 0.25f, static_cast<float>(mapUnits[1]) * 0.25f,
                       static_cast<float>(mapUnits[2]) * 0.25f);
    const struct {
        const char* suffix;
        std::int32_t* field;
        std::int32_t fallback;
    } integers[] = {{"_minDist", &minDistance, 5},
                    {"_maxDist", &maxDistance, 25},
                    {"_volume", &volume, 100},
                    {"_minTime", &minTime, 20},
                    {"_maxTime", &maxTime, 120}};
    // The fallback is written on every failure, so nothing from an earlier parse of the same
    // object remains.
    for (const auto& entry : integers) {
        if (!parseInt(keyText(table, name, entry.suffix), *entry.field)) *entry.field = entry.fallback;
    }
    if (!parseFloat(keyText(table, name, "_volumeVar"), volumeVariation)) volumeVariation = 0.0f;
    if (!parseFloat(keyText(table, name, "_pitchVar"), pitchVariation)) pitchVariation = 0.0f;
    looping = 1;
    parseTruth(keyText(table, name, "_looping"), looping);
    const std::string zoneText = keyText(table, name, "_zone");
    // The word "none" makes updateZones treat the emitter as heard everywhere outside its override
    // zones.
    zone = zoneText.empty() ? String("none") : String(zoneText.c_str());
    overrideZones.clear();
    const std::string overrides = keyText(table, name, "_overrideZone");
    if (!overrides.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = overrides.find(';', start);
            // For the last piece end is npos, and substr cuts the oversized length at the end of
            // the text. "a;b" gives "a" and "b"; "a;" gives "a" and an empty name.
            overrideZones.emplace_back(overrides.substr(start, end - start).c_str());
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    timeOfDay = timeClassOf(keyText(table, name, "_timeOfDay"));
    notTimeOfDay = 0;
    parseTruth(keyText(table, name, "_notTimeOfDay"), notTimeOfDay);
    return true;
}

// ---- Per-tick steps ---------------------------------------------------------------

bool AmbientSound::isTimeAllowed() const {
    // With timeOfDay 4 and notTimeOfDay set, class 4 is refused and the other classes are allowed;
    // with it clear, only class 4 is allowed.
    if (timeOfDay == 0) return true;
    if (timeOfDay == currentTimeClass) return notTimeOfDay == 0;
    return notTimeOfDay != 0;
}

void AmbientSound::setTimeOfDay(std::int32_t timeClass) {
    // An unchanged class must not reach setActive, which would start the fade again.
    if (timeClass == currentTimeClass) return;
    currentTimeClass = timeClass;
    setActive(isTimeAllowed());
}

void AmbientSound::updateZones(float x, float y, float z) {
    if (theWorld == nullptr) return;
    // Override zones come first: standing in one silences the emitter whatever its own zone says.
    for (const String& overrideName : overrideZones) {
        if (theWorld->findZone(overrideName).containsPoint(x, y, z)) {
            setActive(false);
            return;
        }
    }
    if (zone == "none") {
        setActive(true);
        return;
    }
    const float distance = (position - Vector3(x, y, z)).length();
    // The distance counts only with useRadius set, and the limit is exclusive: at maxDistance 25,
    // a point exactly 25 away is out of reach.
    const bool near = static_cast<float>(maxDistance) > distance || useRadius == 0;
    setActive(theWorld->findZone(zone).containsPoint(x, y, z) && near);
}

void AmbientSound::scheduleNextPlay(float now) {
    // At time 100 with the default 20 and 120, the next play falls between 120 and 220.
    nextPlayTime = now + ambientSoundOutput().randomRange(static_cast<float>(minTime), static_cast<float>(maxTime));
}

void AmbientSound::setActive(bool on) {
    // The caller's wish is not enough; the time of day can still refuse it.
    active = on && isTimeAllowed() ? 1 : 0;
    if (active != 0) {
        fadeState = FadingIn;
        // An active emitter that is silent keeps its elapsed play time, because update needs it to
        // start the sound. Drawing a new time here would put the play off again.
        if (!ambientSoundOutput().isPlaying(ownerKey)) return;
    } else {
        fadeState = FadingOut;
    }
    const float now = worldTime();
    // Reached while the sound plays or the emitter is off. An elapsed time is replaced, so a
    // one-shot sound waits for a new interval before it is heard again.
    if (looping == 0 && nextPlayTime < now) scheduleNextPlay(now);
}

void AmbientSound::update() {
    AmbientSoundOutput& output = ambientSoundOutput();
    if (looping == 0) {
        const float now = worldTime();
        // A play time of 0 means that none has been drawn yet.
        if (nextPlayTime == 0.0f) scheduleNextPlay(now);
        if (!(nextPlayTime < now)) return;
    }
    // A looping emitter has no schedule and starts as soon as it is active and silent.
    if (active == 0 || output.isPlaying(ownerKey) || files.empty()) return;
    const auto count = static_cast<std::int32_t>(files.size());
    if (count > 1) {
        // With three files, a random draw of 7 picks index 1, while playing in order goes from
        // index 2 to 3, which the next line wraps to 0.
        lastFile = randomOrder != 0 ? output.drawRandom() % count : lastFile + 1;
        if (lastFile >= count) lastFile = 0;
    }
    // Also covers a single file, where the step above is skipped and lastFile may still hold an
    // index from a longer list, and a negative index.
    if (lastFile < 0 || lastFile >= count) lastFile = 0;
    const String& file = files[static_cast<std::size_t>(lastFile)];
    if (useRadius != 0) {
        output.play3D(ownerKey, file, position, static_cast<float>(minDistance), static_cast<float>(maxDistance),
                      looping != 0, 5);
    } else {
        output.play(ownerKey, file, looping != 0, 5);
    }
    if (volumeVariation != 0.0f) {
        // Steady keeps updateFade from moving the volume drawn below. A volume of 80 with a draw
        // of 0.25 plays at 60.
        fadeState = Steady;
        const float t = output.randomRange(0.0f, volumeVariation);
        currentVolume = static_cast<std::int32_t>((1.0f - t) * static_cast<float>(volume));
        output.setVolume(ownerKey, currentVolume);
    }
    if (pitchVariation != 0.0f) {
        const float t = output.randomRange(-pitchVariation, pitchVariation);
        // A draw of 0.1 plays at 1.1 times the base rate, one of -0.1 at 0.9 times.
        output.setPlaybackRate(ownerKey, static_cast<std::int32_t>((t + 1.0f) * static_cast<float>(kBaseRate)));
    }
}

void AmbientSound::updateFade() {
    if (fadeState == FadingIn) {
        // The volume moves 3 per call. From 0 to a volume of 100, the 33rd call reaches 99 and the
        // 34th goes to 102, is cut to 100 and ends the fade.
        currentVolume += 3;
        if (volume < currentVolume) {
            currentVolume = volume;
            fadeState = Steady;
        }
    } else if (fadeState == FadingOut) {
        currentVolume -= 3;
        if (currentVolume < 0) {
            currentVolume = 0;
            fadeState = Steady;
        }
    }
    // An active one-shot sound without volume variation skips the fade-in and has its full volume
    // at once.
    if (looping == 0 && active != 0 && volumeVariation == 0.0f) {
        fadeState = Steady;
        currentVolume = volume;
    }
    AmbientSoundOutput& output = ambientSoundOutput();
    if (output.isPlaying(ownerKey) && currentVolume > 0) {
        output.setVolume(ownerKey, currentVolume);
    } else if (currentVolume < 1) {
        // This is where a fade-out ends the sound: setActive only starts the fade, and the sound
        // plays on until its volume reaches 0.
        output.stop(ownerKey);
    }
}

// ---- Stored form ------------------------------------------------------------------

bool AmbientSound::read(BIStream& in) {
    // The fields must be read in the order write puts them out, since nothing but the header marks
    // them. A false result can leave the emitter partly filled.
    StreamHeader header;
    header.read(in);
    if (header.tag != "<ambientSound>") return false;
    const std::int32_t version = header.version;
    files.clear();
    in.readString(name).readInt(ownerKey).readByte(randomOrder);
    if (!readStringList(in, files, kMaxListCount)) return false;
    // The count is not stored on its own; it follows from the list just read.
    fileCount = static_cast<std::int32_t>(files.size());
    in.readByte(useRadius).readFloat(position.x).readFloat(position.y).readFloat(position.z);
    in.readInt(minDistance).readInt(maxDistance).readInt(volume);
    in.readFloat(volumeVariation).readFloat(pitchVariation).readByte(looping);
    in.readInt(minTime).readInt(maxTime).readInt(timeOfDay).readInt(fadeState).readByte(active);
    in.readInt(currentVolume).readFloat(nextPlayTime).readInt(currentTimeClass).readByte(notTimeOfDay);
    in.readString(zone);
    // From version 3 on, a list of override zones closes the record. Version 2 has a single string
    // there, which is read only to move the stream past it; version 1 has nothing.
    if (version >= 3) {
        overrideZones.clear();
        if (!readStringList(in, overrideZones, kMaxListCount)) return false;
    } else if (version == 2) {
        String ignored;
        in.readString(ignored);
    }
    return !in.failed();
}

bool AmbientSound::write(BOStream& out) const {
    // The header's version tells read which form the end of the record has, so a change to the
    // fields below needs a new version and a matching branch there.
    StreamHeader(String("<ambientSound>"), kVersion).write(out);
    out.writeString(name).writeInt(ownerKey).writeByte(randomOrder);
    writeStringList(out, files);
    out.writeByte(useRadius).writeFloat(position.x).writeFloat(position.y).writeFloat(position.z);
    out.writeInt(minDistance).writeInt(maxDistance).writeInt(volume);
    out.writeFloat(volumeVariation).writeFloat(pitchVariation).writeByte(looping);
    out.writeInt(minTime).writeInt(maxTime).writeInt(timeOfDay).writeInt(fadeState).writeByte(active);
    out.writeInt(currentVolume).writeFloat(nextPlayTime).writeInt(currentTimeClass).writeByte(notTimeOfDay);
    out.writeString(zone);
    writeStringList(out, overrideZones);
    return !out.failed();
}
