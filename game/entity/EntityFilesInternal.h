#pragma once
// Helpers the entity and character file code of this module share, kept in one
// place so every reader and writer behaves alike.

#include <optional>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/EntityHandle.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/string/String.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"

namespace entityfiles {

/// Source name of the entity file code's reports.
inline constexpr const char* kRegistrySource = "game/entity/entity_registry";

/// The whole file in memory, or nothing when it cannot be opened.
inline std::optional<String> readWholeFile(const String& path) {
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return std::nullopt;
    Ref<StringFile> copy = makeRef<StringFile>();
    BIStream in(true, file.get());
    in.copyTo(copy.get());
    return copy->text();
}

/// A reference in the binary form: unnumbered writes carry only what the owner holds.
inline void writeReference(BOStream& out, const EntityBinaryStream& pair, EntityHandle handle) {
    if (pair.unnumbered) {
        Entity* owner = pair.owner.peek();
        if (owner == nullptr || !owner->isAttached(handle)) handle = EntityHandle();
    }
    writeEntityReference(out, handle, pair.unnumbered);
}

}  // namespace entityfiles
