// Writing the message log goes through the file manager, so it lives apart
// from the log itself.

#include <algorithm>
#include <string>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/log/MessageLog.h"
#include "engine/object/Ref.h"
#include "engine/stream/TOStream.h"

void writeMessageLog() {
    const Ref<File> file = fileManager().openRef(String("/c:/qel_log.txt"), 2);
    if (!file) return;
    const std::string bytes = messageLogFileBytes(messageLog());
    TOStream out(true, file.get());
    // In pieces: a File counts its bytes in 32 bits.
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < bytes.size() && !out.failed(); at += kPiece) {
        const std::size_t n = std::min(kPiece, bytes.size() - at);
        out.write(bytes.data() + at, static_cast<std::int32_t>(n));
    }
    out.sync();
    if (!out.failed()) file->commit();
}
