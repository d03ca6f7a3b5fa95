#pragma once
// A sound file read whole into memory, kept by the sound cache and played
// from memory on sample slots. A sound that is not plain PCM (ADPCM, mp3) is
// decoded once when loaded, so that no start decodes it again.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/file/File.h"
#include "engine/object/Object.h"
#include "engine/string/String.h"

class Sound : public Object {
public:
    Sound() = default;

    String className() const override;
    /// The bytes of the file and of its decoded form: what the cache counts
    /// against its budget.
    std::size_t memorySize() const override;

    /// Reads the file whole through the file manager; false (and no data
    /// kept) when it cannot be opened, is over 64 MiB or reads short.
    bool load(const String& name);
    /// As load, from a file already open.
    bool load(File& file, const String& name);
    /// Frees the data and clears what was learnt from it.
    void unload();

    const std::uint8_t* data() const { return data_.get(); }
    std::int32_t size() const { return size_; }
    const String& fileName() const { return fileName_; }
    /// The file is a plain PCM WAV.
    bool isPcmWav() const { return isPcmWav_; }
    /// The WAV format reports two channels; anything without one (mp3) is mono.
    bool stereo() const { return stereo_; }
    /// "." and the name's extension: the type hint for the sound layer.
    const String& getSuffix() const { return suffix_; }

    /// What the sound layer plays: the file itself when it is a PCM WAV, else
    /// its PCM WAV decoding; null when it does not decode (within the cap).
    const std::uint8_t* playableData() const;
    std::size_t playableSize() const;
    /// The type hint of the playable bytes: the suffix, or ".wav" once decoded.
    String playableSuffix() const;

    /// The longest sound kept decoded: effects and speech lines are short, and
    /// a longer one would hold hundreds of megabytes.
    static constexpr int kMaxDecodedSeconds = 180;

private:
    std::unique_ptr<std::uint8_t[]> data_;
    String fileName_;
    bool isPcmWav_ = false;
    bool stereo_ = false;
    std::int32_t size_ = 0;
    String suffix_;
    std::vector<std::uint8_t> decoded_;
};

/// A memory block holding a playable PCM WAV image of the file: PCM WAV as
/// it is, ADPCM and mp3 decoded; null for any other type, a file that
/// cannot be opened or read whole, or over 64 MiB. Nothing calls it yet.
std::unique_ptr<std::vector<std::uint8_t>> decodeSoundFile(const String& name);
