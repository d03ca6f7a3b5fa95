/*
 * Saves the map's clipboard as text and loads it again, turning tile ids into file names on the
 * way out and names into this map's ids on the way in. loadClip checks the version line before it
 * touches the clipboard, so a file with another first line leaves the clipboard as it was, while a
 * later failure empties it. A name that neither the tile table nor the file manager knows is
 * looked for from a folder the user picks through the installed dialog.
 */
#include "engine/map/ClipFile.h"

#include <utility>
#include <vector>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapFileConstants.h"
#include "engine/map/MapManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/TIStream.h"
#include "engine/stream/TOStream.h"

namespace {

/// Names in a version 1.3 file begin with this many characters to drop.
constexpr std::uint32_t kOldNamePrefix = 4;

// Built on first use, so a dialog can be installed even during another file's static
// initialisation.
ClipFile::OpenFileBox& installedBox() {
    static ClipFile::OpenFileBox box;
    return box;
}

/// The next character after white space must be the wanted one; otherwise
/// it is put back and the stream fails.
bool expectChar(TIStream& in, char wanted) {
    char c = 0;
    in.readChar(c);
    if (in.failed()) return false;
    if (c != wanted) {
        in.unget(c);
        in.setState(Stream::kFail);
        return false;
    }
    return true;
}

// Each character goes through expectChar, so white space between letters is accepted as well. On a
// mismatch only the wrong character is put back; those matched before it stay consumed.
bool expectText(TIStream& in, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (!expectChar(in, *c)) return false;
    }
    return true;
}

/// "Integer3( x, y, z )"; a failed stream when the text is not there.
void readPosition(TIStream& in, Integer3& position) {
    // The answers are ignored here because loadClip tests the stream's state once it has read the
    // name too.
    expectText(in, "Integer3");
    expectChar(in, '(');
    in.readLong(position.x);
    expectChar(in, ',');
    in.readLong(position.y);
    expectChar(in, ',');
    in.readLong(position.z);
    expectChar(in, ')');
}

}  // namespace

namespace ClipFile {

void setOpenFileBox(OpenFileBox box) { installedBox() = std::move(box); }

bool openFileBox(WWindow* parent, String& path, const String& title) {
    const OpenFileBox& box = installedBox();
    return box ? box(parent, path, title) : false;
}

void resetForTests() { installedBox() = OpenFileBox(); }

}  // namespace ClipFile

bool MapManager::saveClip(const String& path) {
    Ref<File> file = fileManager().openRef(path, mapfile::kWriteMode);
    if (!file) {
        reportWarning("map/map_file", 241, "Failed to open clip file (%s) for write", path.c_str());
        return false;
    }
    TOStream out(true, file.get());
    out.writeText(ClipFile::kVersionLine).writeText("\r\n");
    // Position and file name are all that is kept of a tile, as in: Integer3( 1, 2, 3 )
    // "tiles/a.til". loadClip starts from a default object, so other settings do not survive the
    // round trip.
    for (const MapObjectCore& tile : clipboard_) {
        out.writeText("Integer3( ").writeInt(tile.position.x);
        out.writeText(", ").writeInt(tile.position.y);
        out.writeText(", ").writeInt(tile.position.z);
        out.writeText(" )").writeText(" \"");
        out.writeText(getTileFileName(tile.tileId)).writeText("\"\r\n");
    }
    // A clip that did not reach the disk is not reported as saved.
    if (out.failed() || !file->commit()) {
        reportWarning("map/map_file", 252, "Failed to write clip file (%s)", path.c_str());
        return false;
    }
    return true;
}

bool MapManager::loadClip(const String& path, WWindow* parent) {
    Ref<File> file = fileManager().openRef(path, mapfile::kReadMode);
    if (!file) {
        reportWarning("map/map_file", 271, "Failed to open map file (%s) for read", path.c_str());
        return false;
    }
    TIStream in(true, file.get());
    String word;
    in.readString(word);
    bool oldNames = false;
    if (word == String(ClipFile::kOldVersionLine)) {
        oldNames = true;
    } else if (word != String(ClipFile::kVersionLine)) {
        return false;
    }

    clipboard_.clear();
    String baseFolder;
    bool askedForFolder = false;
    // The old clipboard is gone by now, so the failures below leave through here and no half-read
    // clip remains.
    const auto fail = [this] {
        clipboard_.clear();
        return false;
    };
    while (!in.atEnd()) {
        MapObjectCore tile;
        readPosition(in, tile.position);
        // White space after the last line can start one more round; a position read that meets the
        // end of the file is the normal way out, and its tile is not added.
        if (in.atEnd()) break;

        String name;
        in.readString(name);
        // "0123tiles/a.til" becomes "tiles/a.til"; a name of four characters or fewer becomes
        // empty and is refused below.
        if (oldNames) name = name.length() > kOldNamePrefix ? name.substr(kOldNamePrefix) : String();
        if (in.failed() || name.empty()) {
            // A line that does not parse names no file that could be found.
            reportWarning("map/map_file", 338, "failed to find file");
            return fail();
        }

        tile.manualGroup = 0;
        tile.tileId = findTileFile(name);
        // Id 0 means the tile table has no such name. A file that exists under that name needs no
        // search and goes straight on to addTileFile.
        if (tile.tileId == 0 && !fileManager().exists(name)) {
            if (!askedForFolder) {
                // The user is asked at most once per load: later names that cannot be found are
                // searched for from the same baseFolder.
                askedForFolder = true;
                String chosen("tiles/.til");
                if (!ClipFile::openFileBox(parent, chosen, String("Find base search directory"))) return fail();
                FileManager::splitPath(chosen, &baseFolder, nullptr, nullptr);
            }
            name = findFile(name, baseFolder);
            if (name.empty()) {
                reportWarning("map/map_file", 338, "failed to find file");
                return fail();
            }
        }
        // Still 0 for a file that exists but was not in the table, and for one just found by the
        // search, whose name may now differ from the one in the clip.
        if (tile.tileId == 0) tile.tileId = addTileFile(name);
        clipboard_.push_back(tile);
    }
    return true;
}
