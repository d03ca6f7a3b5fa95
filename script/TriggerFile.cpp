/*
 * Turns a manager's trigger list into the bytes of a trigger file and back. Saving builds the
 * complete compressed image in memory before the target is opened, and loading fills a scratch
 * manager before the caller's list is touched, so a failure on either side leaves the existing
 * data in place. The file-level functions add only the opening, the commit and a numbered warning
 * to the two conversions.
 */
#include "script/TriggerFile.h"

#include <vector>

#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "script/TriggerManager.h"

namespace triggerfile {

namespace {

constexpr std::int32_t kTriggerFileBuffer = 64 * 1024;
constexpr const char* kTriggerEditorSource = "script/wtrigger_menu";

}  // namespace

// The manager is not const because writing a trigger also recomputes its event mask.
bool encode(TriggerManager& manager, String& bytes) {
    Ref<StringFile> list = makeRef<StringFile>();
    {
        BOStream out(true, list.get());
        if (!manager.write(out) || out.failed()) return false;
    }
    const String& body = list->text();
    // The same cap applies when reading, so a list that decode would refuse for its size is never
    // saved. It also keeps the length, at most 67108864, within the signed 32-bit casts below.
    if (body.length() > kMaxListBytes) return false;

    // Compressed in memory first: a failure here never reaches the file.
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream head(true, file.get());
        // This word goes in ahead of the compressed part and holds the uncompressed length, which
        // decode compares with the size the compressed part reports.
        head.writeUInt(static_cast<std::uint32_t>(body.length()));
        if (head.failed()) return false;
    }
    Ref<CompressFile> deflating = makeRef<CompressFile>();
    if (!deflating->open(file.get(), kTriggerFileBuffer)) return false;
    if (deflating->write(body.c_str(), static_cast<std::int32_t>(body.length())) !=
        static_cast<std::int32_t>(body.length())) {
        return false;
    }
    // The compressed file must be closed before the bytes are taken, since the end of the stream
    // may be written only then.
    if (!deflating->close()) return false;
    bytes = file->text();
    return true;
}

bool decode(File* source, TriggerManager& manager) {
    if (source == nullptr) return false;
    std::uint32_t length = 0;
    {
        BIStream head(true, source);
        head.readUInt(length);
        if (head.failed()) return false;
    }
    if (length > kMaxListBytes) return false;
    Ref<UncompressFile> inflating = makeRef<UncompressFile>();
    if (!inflating->open(source, kTriggerFileBuffer)) return false;
    // The body's own length word must agree before anything is allocated.
    if (static_cast<std::uint32_t>(inflating->size()) != length) return false;
    std::vector<std::uint8_t> list(length);
    std::uint32_t got = 0;
    // A read may return less than was asked for, so the loop continues from what has arrived. Zero
    // or a negative result before the full length means a short or damaged stream.
    while (got < length) {
        const std::int32_t n = inflating->read(list.data() + got, static_cast<std::int32_t>(length - got));
        if (n <= 0) return false;
        got += static_cast<std::uint32_t>(n);
    }
    inflating->close();

    Ref<RamFile> memory = makeRef<RamFile>();
    if (!memory->openReadOnly(list.data(), static_cast<std::int32_t>(length))) return false;
    TriggerManager scratch;
    {
        BIStream in(true, memory.get());
        if (!scratch.read(in) || in.failed()) return false;
    }
    // A separate list of pointers is taken because remove changes the scratch list while the loop
    // runs.
    const std::vector<Trigger*> read = scratch.getTriggers();
    // Nothing after this point can fail, so the old triggers are deleted only once their
    // replacements are complete.
    manager.clear();
    for (Trigger* trigger : read) {
        // remove gives up ownership without deleting, and add takes it over. Without this step the
        // scratch manager would delete the same triggers when it goes out of scope. Their order is
        // kept.
        scratch.remove(trigger);
        manager.add(trigger);
    }
    return true;
}

bool load(const String& path, TriggerManager& manager) {
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) {
        reportWarning(kTriggerEditorSource, 1, "Failed to open trigger file (%s) for read", path.c_str());
        return false;
    }
    if (!decode(file.get(), manager)) {
        reportWarning(kTriggerEditorSource, 2, "Trigger file (%s) is damaged or not a trigger file; the list is kept",
                      path.c_str());
        return false;
    }
    return true;
}

bool save(const String& path, TriggerManager& manager) {
    String bytes;
    // Encoding comes before the open, so a list that cannot be encoded never touches the file on
    // disk.
    if (!encode(manager, bytes)) {
        reportWarning(kTriggerEditorSource, 3, "Failed to compress trigger file (%s)", path.c_str());
        return false;
    }
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) {
        reportWarning(kTriggerEditorSource, 4, "Failed to open trigger file (%s) for write", path.c_str());
        return false;
    }
    // A short write skips the commit, and a failed commit counts as a failed save just the same.
    if (file->write(bytes.c_str(), static_cast<std::int32_t>(bytes.length())) !=
            static_cast<std::int32_t>(bytes.length()) ||
        !file->commit()) {
        reportWarning(kTriggerEditorSource, 5, "Failed to write trigger file (%s)", path.c_str());
        return false;
    }
    return true;
}

}  // namespace triggerfile
