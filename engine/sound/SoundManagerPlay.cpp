// Playing voices: plain and positional requests, the choice of a sample slot,
// restarting and the once-a-second positional update.
#include <algorithm>
#include <cmath>

#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundManagerReport.h"
#include "platform/sound/Sound.h"

namespace {

/// 0.01 as a single-precision float (a hair below 0.01): 100 and 100 give 99.
const double kPercent = static_cast<double>(0.01f);
// Counts busy samples of one class in start2D and start3D, and playing ambient voices in update3D.
constexpr std::int32_t kClassLimit = 3;
/// Ambient emitters: never take over a busy sample; only the nearest three play.
constexpr std::int32_t kAmbientClass = 5;

struct Preset {
    float minDistance;
    float maxDistance;
};

/// The distance preset of a class, or null when the caller's distances stand.
const Preset* presetOf(std::int32_t soundClass) {
    // Indexed by class. Rows 0 and 5 only keep the places, as presetOf returns null for both.
    static const Preset kPresets[9] = {{0, 0}, {7, 20}, {15, 70}, {15, 50}, {7, 50},
                                       {0, 0}, {7, 20}, {24, 60}, {5, 20}};
    if (soundClass < 1 || soundClass > 8 || soundClass == kAmbientClass) return nullptr;
    return &kPresets[soundClass];
}

float distanceBetween(const float a[3], const float b[3]) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

}  // namespace

// Keeps one record per nonzero key. The old voice is stopped before it is overwritten, since its
// link to the sample would be lost with it.
void SoundManager::storeVoice(const Voice& prepared) {
    // Key 0 is nobody: no operation ever finds its record, so none is kept.
    if (prepared.ownerKey == 0) return;
    if (Voice* old = find(prepared.ownerKey)) {
        if (old->playing) stopVoice(*old);
        *old = prepared;
        return;
    }
    voices_.push_back(prepared);
}

void SoundManager::play(std::int32_t owner, const String& name, bool loop, std::int32_t soundClass) {
    if (!driver_) return;
    Voice voice;
    voice.ownerKey = owner;
    voice.soundClass = soundClass;
    voice.baseVolume = voice.volume = classVolume(soundClass);
    // Without a key there is no record through which a loop could later be stopped.
    voice.loop = owner != 0 && loop;
    voice.onSoftSample = true;
    voice.fileName = name;
    Ref<Sound> sound = soundCache().get(name);
    if (!sound) {
        // Returning before storeVoice leaves an earlier voice of the same key as it was.
        if (soundWarnings_) reportWarning(soundmanager::kReportSource, 420, "File not found: %s", name.c_str());
        return;
    }
    voice.forced2D = sound->stereo();
    // Stored before the start because start2D looks the voice up by its key and writes the sample
    // into that record, not into this local copy.
    storeVoice(voice);
    start2D(owner, sound, voice.loop, soundClass);
}

void SoundManager::play3D(std::int32_t owner, const String& name, const float position[3], const float velocity[3],
                          float minDistance, float maxDistance, bool loop, std::int32_t soundClass) {
    if (!driver_) return;
    Voice voice;
    voice.ownerKey = owner;
    voice.positional = true;
    for (int i = 0; i < 3; ++i) {
        voice.position[i] = position[i];
        voice.velocity[i] = velocity[i];
    }
    // A preset replaces the caller's distances: class 1 gets 7 and 20 whatever was passed.
    const Preset* preset = presetOf(soundClass);
    voice.minDistance = preset != nullptr ? preset->minDistance : minDistance;
    voice.maxDistance = preset != nullptr ? preset->maxDistance : maxDistance;
    voice.soundClass = soundClass;
    voice.baseVolume = classVolume(soundClass);
    voice.loop = owner != 0 && loop;
    voice.fileName = name;
    voice.distance = distanceBetween(position, listener_);
    if (voice.distance > voice.maxDistance) {
        // Out of hearing: only a loop is worth remembering, silent until the listener comes near.
        if (!voice.loop) return;
        // Zero makes start3D return without taking a sample; update3D restores the base volume
        // when the loop comes into range.
        voice.volume = 0;
    } else if (voice.distance > voice.minDistance) {
        // Falls off with the inverse of the distance: with a minimum of 7, a distance of 14 and a
        // base volume of 80 the result is 40.
        voice.volume = static_cast<std::int32_t>(voice.minDistance / voice.distance * voice.baseVolume);
    } else {
        voice.volume = voice.baseVolume;
    }
    Ref<Sound> sound = soundCache().get(name);
    if (!sound) {
        if (soundWarnings_) reportWarning(soundmanager::kReportSource, 470, "File not found: %s", name.c_str());
        return;
    }
    voice.forced2D = sound->stereo();
    storeVoice(voice);
    if (voice.forced2D) {
        start2D(owner, sound, voice.loop, soundClass);
    } else {
        start3D(owner, sound, position, voice.minDistance, voice.maxDistance, voice.loop, soundClass);
    }
}

// Plays on a plain sample. The search ends at the first finished slot or at the third busy slot of
// the same class, whichever comes first in the list, so a free slot further on may go unused.
void SoundManager::start2D(std::int32_t owner, const Ref<Sound>& sound, bool loop, std::int32_t soundClass) {
    Voice* voice = find(owner);
    if (owner == 0) loop = false;
    // A voice that already holds a sample is left alone, so a repeated start does no harm.
    if (voice != nullptr && (voice->playing || voice->sampleIndex != -1)) return;
    const std::int32_t volume = voice != nullptr ? voice->volume : 100;
    // The cast cuts off the fraction: a keyless sound in a class with volume 50 gets 49.
    const auto effective = static_cast<std::int32_t>(volume * (classVolume(soundClass) * kPercent));
    // An inaudible sound takes no sample; its voice stays unstarted.
    if (effective == 0) return;

    SampleSlot* taken = nullptr;
    SampleSlot* quietest = nullptr;
    std::int32_t sameClass = 0;
    for (const auto& slot : samples2D_) {
        if (slot->status() == platform::kSoundDone) {
            taken = slot.get();
            break;
        }
        if (slot->soundClass() != soundClass) continue;
        if (quietest == nullptr || slot->volume() < quietest->volume()) quietest = slot.get();
        if (++sameClass < kClassLimit) continue;
        if (soundClass == kAmbientClass) return;
        // Only a keyed sound at least as loud as the quietest of the three may replace it. Against
        // 80, 40 and 60, a new sound at 50 stops the 40, while one at 30 is refused.
        if (quietest->volume() <= effective && owner != 0) {
            quietest->stop();
            taken = quietest;
            break;
        }
        reportWarning(soundmanager::kReportSource, 540, "Too many sounds playing and this one has a low priority");
        return;
    }
    // No slot was finished and fewer than three were of this class: the sound is dropped without a
    // warning.
    if (taken == nullptr) return;

    finishVoicesOn(taken);
    taken->initSample();
    // The voice is tied to the slot only after this succeeds, so a failure leaves it unstarted and
    // a loop can be tried again by update3D.
    if (!taken->attach(sound)) return;
    taken->setSoundClass(soundClass);
    if (voice != nullptr) {
        voice->playing = true;
        voice->sampleIndex = taken->index();
        voice->sample = taken;
        voice->onSoftSample = true;
    }
    taken->setVolume(effective);
    if (loop) taken->setLoop(true);
    taken->start();
}

// Plays on a 3D sample and falls back to start2D when there is no provider, no slot or the sound
// cannot be attached. Each fallback comes before the voice is marked as playing; otherwise start2D
// would return at its first check.
void SoundManager::start3D(std::int32_t owner, const Ref<Sound>& sound, const float position[3], float minDistance,
                           float maxDistance, bool loop, std::int32_t soundClass) {
    Voice* voice = find(owner);
    std::int32_t volume = classVolume(soundClass);
    if (owner == 0) {
        loop = false;
    } else if (voice != nullptr) {
        // Volume 0 marks a loop that play3D found out of hearing; it waits for update3D.
        if (voice->playing || voice->sampleIndex != -1 || voice->volume == 0) return;
        // Class 1 keeps the full class volume instead of the value play3D reduced by distance.
        if (soundClass != 1) volume = voice->volume;
    }
    if (openProvider_ == 0) {
        if (voice != nullptr) voice->onSoftSample = true;
        start2D(owner, sound, loop, soundClass);
        return;
    }

    SampleSlot* taken = nullptr;
    SampleSlot* farthest = nullptr;
    float farthestDistance = -1;
    std::int32_t sameClass = 0;
    for (const auto& slot : samples3D_) {
        if (slot->status() == platform::kSoundDone) {
            taken = slot.get();
            break;
        }
        if (slot->soundClass() != soundClass) continue;
        // The one to give way here is the farthest, not the quietest. With busy samples of the
        // class at distances 5, 30 and 12, a keyed sound takes the one at 30 without comparing its
        // own distance.
        const float distance = distanceBetween(slot->position(), listener_);
        if (farthest == nullptr || distance > farthestDistance) {
            farthest = slot.get();
            farthestDistance = distance;
        }
        if (++sameClass < kClassLimit) continue;
        if (owner == 0) {
            reportWarning(soundmanager::kReportSource, 600, "Too many sounds playing and this one has a low priority");
            return;
        }
        farthest->stop();
        taken = farthest;
        break;
    }
    if (taken == nullptr) {
        reportWarning(soundmanager::kReportSource, 610, "No 3d sound samples available");
        if (voice != nullptr) voice->onSoftSample = true;
        start2D(owner, sound, loop, soundClass);
        return;
    }

    finishVoicesOn(taken);
    taken->initSample();
    if (!sound || sound->data() == nullptr) {
        reportWarning(soundmanager::kReportSource, 620, "Couldn't load 3d sound file");
        return;
    }
    if (!taken->attach(sound)) {
        reportWarning(soundmanager::kReportSource, 625, "couldn't link 3d sound %s to 3d sample",
                      sound->fileName().c_str());
        if (voice != nullptr) voice->onSoftSample = true;
        start2D(owner, sound, loop, soundClass);
        return;
    }
    taken->setSoundClass(soundClass);
    if (voice != nullptr) {
        voice->playing = true;
        voice->sampleIndex = taken->index();
        voice->sample = taken;
        voice->onSoftSample = false;
    }
    taken->setVolume(volume);
    // The slot takes the maximum first, the reverse of this method's parameter order.
    if (voice != nullptr) taken->setDistances(maxDistance, minDistance);
    const float still[3] = {0, 0, 0};
    taken->setPosition(position, still);
    taken->setAutoUpdate(true);
    if (loop) taken->setLoop(true);
    taken->start();
}

// Fetches the sound again by file name. If that fails the voice stays as it is, and a loop gets
// another try at the next update.
void SoundManager::restart(Voice& voice) {
    if (voice.playing || voice.sample != nullptr) return;
    Ref<Sound> sound = soundCache().get(voice.fileName);
    if (!sound) return;
    if (voice.forced2D) {
        start2D(voice.ownerKey, sound, voice.loop, voice.soundClass);
    } else {
        start3D(voice.ownerKey, sound, voice.position, voice.minDistance, voice.maxDistance, voice.loop,
                voice.soundClass);
    }
}

// Works in passes whose order matters: measure distances and drop finished voices, sort by
// distance, restart or stop loops and ambient voices, then set volume and pan on plain samples.
void SoundManager::update3D(float x, float y, float z) {
    if (voices_.empty()) return;
    const float listener[3] = {x, y, z};
    // Scales the axis (1, -1, -1) to unit length. Its product with the direction to the voice lies
    // in -1..1, so pan stays within 32..96: an offset of (10, 0, 0) gives about 82.5.
    const double right = 1.0 / std::sqrt(3.0);
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& voice = *it;
        const double dx = voice.position[0] - x, dy = voice.position[1] - y, dz = voice.position[2] - z;
        voice.distance = distanceBetween(voice.position, listener);
        // On the listener the direction is undefined: centre.
        voice.pan =
            voice.distance > 0 ? static_cast<float>(64.0 + 32.0 * ((dx - dy - dz) * right) / voice.distance) : 64.0f;
        if (voice.playing && voice.positional && voice.distance > voice.maxDistance) stopVoice(voice);
        // A silent loop stays in the list to be restarted later; other voices that no longer play
        // are removed.
        if (!voice.loop && !voice.playing) {
            it = voices_.erase(it);
            continue;
        }
        ++it;
    }
    // Nearest first, so the ambient count below favours the closest emitters.
    voices_.sort([](const Voice& a, const Voice& b) { return a.distance < b.distance; });
    std::int32_t ambient = 0;
    for (Voice& voice : voices_) {
        if (!voice.playing && voice.positional && voice.loop && voice.distance < voice.maxDistance &&
            ambient < kClassLimit) {
            // play3D may have left 0 here, which start3D would refuse.
            voice.volume = voice.baseVolume;
            restart(voice);
        } else if (voice.playing && voice.soundClass == kAmbientClass) {
            // With ambient voices playing at 5, 9, 12 and 30, the fourth is stopped. While the
            // nearer three play they are counted first, which also keeps it from being restarted.
            if (++ambient > kClassLimit) stopVoice(voice);
        }
    }
    for (Voice& voice : voices_) {
        // Voices on 3D samples are skipped; only plain samples need their volume and pan worked
        // out here.
        if (!voice.playing || !voice.positional || !voice.onSoftSample || voice.sample == nullptr) continue;
        // The second test avoids a division by zero when both the distance and the minimum are 0.
        voice.volume = voice.distance < voice.minDistance || voice.distance <= 0
                           ? voice.baseVolume
                           : static_cast<std::int32_t>(voice.minDistance / voice.distance * voice.baseVolume);
        voice.sample->setVolume(voice.volume);
        voice.pan = std::trunc(voice.pan);
        voice.sample->setPan(static_cast<std::int32_t>(voice.pan));
    }
}
