/*
 * Turns a sound file into bytes in memory that can be played directly. Loading drops the old
 * contents, reads the file whole, sniffs its type and decodes a known type that cannot be played
 * as it stands. The playable accessors branch on the same flag, so pointer, size and suffix
 * describe the same buffer.
 */
#include "engine/sound/Sound.h"

#include <vector>

#include "engine/filemanager/FileManager.h"
#include "platform/sound/Sound.h"

namespace {

/// The whole file, or nothing: a short read or a file over the cap keeps nothing.
bool readWhole(File& file, std::unique_ptr<std::uint8_t[]>& data, std::int32_t& size) {
    size = file.size();
    if (size < 0 || static_cast<std::uint64_t>(size) > platform::kMaxSoundFileBytes) return false;
    // An empty file still gets a one-byte buffer, so a successful read leaves a non-null pointer
    // with size 0.
    data = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size > 0 ? size : 1));
    return file.read(data.get(), size) == size;
}

}  // namespace

String Sound::className() const { return String("Sound"); }

std::size_t Sound::memorySize() const { return static_cast<std::size_t>(size_) + decoded_.size(); }

const std::uint8_t* Sound::playableData() const {
    if (isPcmWav_) return data_.get();
    return decoded_.empty() ? nullptr : decoded_.data();
}

std::size_t Sound::playableSize() const { return isPcmWav_ ? static_cast<std::size_t>(size_) : decoded_.size(); }

String Sound::playableSuffix() const { return isPcmWav_ ? suffix_ : String(".wav"); }

bool Sound::load(const String& name) {
    unload();
    Ref<File> file = fileManager().openRef(name, 1);
    if (!file) return false;
    return load(*file, name);
}

bool Sound::load(File& file, const String& name) {
    unload();
    String extension;
    FileManager::splitPath(name, nullptr, nullptr, &extension);
    suffix_ = String(".") + extension;
    if (!readWhole(file, data_, size_)) {
        unload();
        return false;
    }
    const platform::SoundFileInfo info = platform::sniffSoundFile(data_.get(), static_cast<std::size_t>(size_));
    // A type 1 file with dataCut set is not played as it is; it goes to the decoder below like the
    // other known types.
    isPcmWav_ = info.type == 1 && !info.dataCut;
    stereo_ = info.wav && info.channels == 2;
    // Type 0 skips the decoder, yet load still returns true: the raw bytes are kept and
    // playableData gives null.
    if (info.type != 0 && !isPcmWav_) {
        decoded_ = platform::decodeToPcmWav(data_.get(), static_cast<std::size_t>(size_), kMaxDecodedSeconds);
        decoded_.shrink_to_fit();
    }
    fileName_ = name;
    return true;
}

void Sound::unload() {
    data_.reset();
    // Assigning a new vector gives up the old storage, which clear() would keep as capacity.
    decoded_ = std::vector<std::uint8_t>();
    isPcmWav_ = false;
    stereo_ = false;
    size_ = 0;
    suffix_ = String();
}

std::unique_ptr<std::vector<std::uint8_t>> decodeSoundFile(const String& name) {
    Ref<File> file = fileManager().openRef(name, 1);
    if (!file) return nullptr;
    std::unique_ptr<std::uint8_t[]> data;
    std::int32_t size = 0;
    if (!readWhole(*file, data, size)) return nullptr;
    std::vector<std::uint8_t> decoded = platform::decodeToPcmWav(data.get(), static_cast<std::size_t>(size));
    if (decoded.empty()) return nullptr;
    return std::make_unique<std::vector<std::uint8_t>>(std::move(decoded));
}
