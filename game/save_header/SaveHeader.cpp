/*
 * Turns a saved game's header into bytes and back, and makes the pictures it carries. read and
 * write walk the same fields in the same order with nothing in the stream to name them, so a
 * change to one needs the same change in the other. The picture setters build their results in
 * local references and store them only once every step has succeeded. Pictures pass through a
 * full-colour image for resampling and are then encoded again for storage.
 */
#include "game/save_header/SaveHeader.h"

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image32.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"

namespace {

// Each read makes a new image, so another holder of the slot's old one keeps it unchanged.
void readImage(BIStream& in, Ref<ImageZAR>& slot) {
    slot = makeRef<ImageZAR>();
    slot->read(in);
}

void writeImage(BOStream& out, Ref<ImageZAR>& slot) {
    // The record has no mark for a missing picture, so an empty slot must still write an image to
    // keep later fields in place.
    if (!slot) slot = makeRef<ImageZAR>();
    slot->write(out);
}

/// The picture resampled to the size, encoded as the header stores it; null
/// when resampling fails.
Ref<ImageZAR> encodeResampled(Image32& source, Point size, Ref<Image32>* resampled = nullptr) {
    Ref<Image32> target = makeRef<Image32>(size);
    if (!source.resample(*target, String("triangle"), 1.0f)) return nullptr;
    Ref<ImageZAR> encoded = makeRef<ImageZAR>();
    if (!encoded->encode(*target, false)) return nullptr;
    // Handed out only after encoding has succeeded too, so a caller never gets an image from a
    // failed call.
    if (resampled != nullptr) *resampled = target;
    return encoded;
}

}  // namespace

bool SaveHeader::setThumbnails(Image32& picture) {
    Ref<Image32> large;
    Ref<ImageZAR> largeEncoded = encodeResampled(picture, Point(280, 165), &large);
    if (!largeEncoded) return false;
    // The small one comes from the large one, not from the picture.
    Ref<ImageZAR> smallEncoded = encodeResampled(*large, Point(128, 76));
    if (!smallEncoded) return false;
    thumbnail = largeEncoded;
    smallThumbnail = smallEncoded;
    return true;
}

bool SaveHeader::setPortrait(std::size_t slot, const String& imageName) {
    if (slot >= kPortraits) return false;
    const Ref<Image> image = imageFormatManager().getImage(imageName, false);
    // The cast also gives null for a null image, so one test covers a missing image and one of
    // another kind.
    auto* zar = dynamic_cast<ImageZAR*>(image.get());
    if (zar == nullptr || zar->width() <= 0 || zar->height() <= 0) return false;
    const Ref<Image32> decoded = zar->createImage32(Rect(0, 0, zar->width(), zar->height()));
    if (!decoded) return false;
    Ref<ImageZAR> portrait = encodeResampled(*decoded, Point(25, 33));
    if (!portrait) return false;
    portraits[slot] = portrait;
    return true;
}

bool SaveHeader::read(BIStream& in) {
    // This is the size of the whole file, not of the header, and 0 for a stream without a file.
    // Whole-number division rounds down: 2,047 bytes give "1K".
    const std::int32_t bytes = in.file() != nullptr ? in.file()->size() : 0;
    sizeText.format("%dK", static_cast<int>(bytes > 0 ? bytes / 1024 : 0));
    StreamHeader header;
    header.read(in);
    if (header.tag != "<saveh>" || header.version < 1 || header.version > kVersion) {
        // The save and load screens list every ".sav": a plain mission save is told apart here.
        reportWarning("game/gui/wsaveload", 1, "Unknown file type");
        // Failing the stream lets a caller that looks only at its state see the refusal.
        in.setState(Stream::kFail);
        return false;
    }
    in.readByte(campaignSave);
    // Version 1 holds no such string, so speechFile keeps whatever it had before the call.
    if (header.version > 1) in.readString(speechFile);
    in.readString(description);
    in.readString(leaderName);
    in.readString(location);
    in.readString(dateText);
    readImage(in, thumbnail);
    readImage(in, smallThumbnail);
    for (Ref<ImageZAR>& portrait : portraits) readImage(in, portrait);
    for (float& value : portraitValues) in.readFloat(value);
    // Fields are filled as they arrive, so a stream that fails part-way has already replaced some
    // of them.
    return !in.failed();
}

bool SaveHeader::write(BOStream& out) {
    StreamHeader(String("<saveh>"), kVersion).write(out);
    out.writeByte(campaignSave);
    out.writeString(speechFile);
    out.writeString(description);
    out.writeString(leaderName);
    out.writeString(location);
    out.writeString(dateText);
    writeImage(out, thumbnail);
    writeImage(out, smallThumbnail);
    for (Ref<ImageZAR>& portrait : portraits) writeImage(out, portrait);
    for (float value : portraitValues) out.writeFloat(value);
    return !out.failed();
}

bool SaveHeader::readFromFile(const String& path) {
    const Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return false;
    BIStream in(true, file.get());
    return read(in);
}
