// The level editor's "Tools" commands: map-wide rebuilds, the tile list and
// the minimal tile set, the whole-map picture, the sound imports and export,
// the render flag steps and the actor dump.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/WQELStatus.h"
#include "editor/MinTileSet.h"
#include "editor/SoundZoneFile.h"
#include "editor/TileOperations.h"
#include "editor/WEditorGroupWindow.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorZoneWindow.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WPullDown.h"
#include "engine/image/Image32.h"
#include "engine/map/FallbackTiles.h"
#include "engine/render/Render.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/TOStream.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/world/World.h"

namespace {

// The source name given with this part's warnings.
constexpr const char* kToolsSource = "editor/tools";
constexpr std::int32_t kToolFileReadMode = 1;
constexpr std::int32_t kToolFileWriteMode = 2;
// A fixed place: dumpActors opens no file box.
constexpr const char* kActorDumpPath = "/c:/dump_actors.txt";
/// Team numbers from here on have no heading in the actor dump.
constexpr std::int32_t kDumpedTeams = 9;

/// Yes on a Yes/No box: the slow rebuilds go on only then.
bool confirmSlowRebuild(WWindow* parent, const char* text) {
    // Closing the box in another way than with Yes counts as No.
    return messageBox(parent, String("Warning this is really slow!"), String(text),
                      DialogResult::kYes | DialogResult::kNo) == DialogResult::kYes;
}

/// The render's idea of how opaque a tile's first frame is at a pixel: the
/// visibility sets are built from what the game will draw.
class RenderTileOpacity final : public TileOpacitySource {
public:
    // Keeps a reference and no ownership, so the render must outlive this object;
    // rebuildOcclusionData holds a Ref to it for that reason.
    explicit RenderTileOpacity(Render& render) : render_(render) {}
    float opacity(std::uint16_t tileId, std::int32_t x, std::int32_t y) override {
        return render_.tileAlphaAt(tileId, Point(x, y));
    }

private:
    Render& render_;
};

// The pattern must contain exactly one %s. The text is passed as a C string because a printf-style
// argument cannot be a String object.
String formatted(const char* pattern, const String& value) {
    String text;
    text.format(pattern, value.c_str());
    return text;
}

/// Whether every tile file the level uses lies inside the data tree; shows
/// the first that does not. Checked before the purge, which would put the
/// fallback tile in place of a name it cannot open.
bool tileNamesStayInTree(WWindow* parent, MapManager& map) {
    const auto count = static_cast<std::uint16_t>(map.getTileCount());
    // Indexed by tile id, so it tells which tile files at least one placed tile uses.
    std::vector<bool> used(count, false);
    map.forEachTile([&](MapObjectCore& tile) {
        // An id beyond the tile count is left out, as it would write past the end of the vector.
        if (tile.tileId < count) used[tile.tileId] = true;
    });
    // Starts at 1 because tile 0 stands for no tile.
    for (std::uint16_t i = 1; i < count; ++i) {
        const String name = map.getTileFileName(i);
        // A name outside the tree is accepted while no placed tile uses it, since the purge that
        // follows drops unused tiles anyway.
        if (!used[i] || mintileset::isTreeName(name)) continue;
        errorBox(parent, formatted("Failed to copy file %s", name));
        return false;
    }
    return true;
}

/// One actor of the dump with what sorts it.
struct DumpedActor {
    // A handle and not a pointer, so the entity is looked up again when its line is written.
    EntityHandle handle;
    // An actor without a valid player keeps team 0 and player -1, and so sorts ahead of the
    // players of team 0.
    std::int32_t team = 0;
    std::int32_t player = -1;
};

// The 29 characters wide line below a heading of the dump.
std::string dashes(char c) { return std::string(29, c); }

/// A render flag item of "Tools": its bit and whether it sets it.
struct ToolFlagItem {
    // Doubles as the key by which setSelectedTileFlag finds the row, so labels must differ.
    const char* label;
    std::uint16_t bit;
    // True sets the bit on the selected tiles, false clears it.
    bool set;
};

// The shadow and popping bits are negative: "Allow Shadow" clears 0x020 and "Dont Allow Shadow"
// sets it, while "Window" sets 0x004. The count must match the rows, because a larger one would
// leave rows with a null label.
constexpr std::array<ToolFlagItem, 14> kToolFlagItems{{
    {"Allow Shadow", 0x020, false},
    {"Dont Allow Shadow", 0x020, true},
    {"Allow Popping", 0x040, false},
    {"Dont Allow Popping", 0x040, true},
    {"Etherial", 0x001, true},
    {"Not Etherial", 0x001, false},
    {"Window", 0x004, true},
    {"Not Window", 0x004, false},
    {"Climbable", 0x010, true},
    {"Not Climbable", 0x010, false},
    {"Invisible", 0x080, true},
    {"Not Invisible", 0x080, false},
    {"Exit", 0x100, true},
    {"Not Exit", 0x100, false},
}};

// The same heights as the File, Edit and View lists use; change them together to keep the lists
// alike.
constexpr std::int32_t kToolsRowHeight = 18;
constexpr std::int32_t kToolsRuleHeight = 8;

void addToolsRule(WPullDown* menu) { menu->addEntry(new WPullDownSeperator(Point(0, kToolsRuleHeight))); }

void addToolsItem(WPullDown* menu, const char* label, const char* shortcut, const EventCallback& command) {
    menu->addEntry(new WPullDownItem(Point(0, kToolsRowHeight), nullptr, String(label), String(shortcut),
                                     EventCallback(), command, true));
}

}  // namespace

void WEditorMain::showToolsMenu(ButtonPressEvent* event) {
    (void)event;
    // newMenu closes a list that is still open before it makes this one.
    WPullDown* menu = newMenu(160, 240);
    // The shortcut is only shown: Ctrl+O opens a level.
    addToolsItem(menu, "New Occlusion Data", "Ctrl+O", EventCallback(this, &WEditorMain::rebuildOcclusionData));
    addToolsItem(menu, "New Group Data", "", EventCallback(this, &WEditorMain::rebuildGroupData));
    addToolsItem(menu, "Re-Sort tiles", "", EventCallback(this, &WEditorMain::resortTiles));
    addToolsRule(menu);
    addToolsItem(menu, "Output Tile List", "", EventCallback(this, &WEditorMain::outputTileList));
    addToolsItem(menu, "Copy Min Tile Set", "", EventCallback(this, &WEditorMain::copyMinTileSet));
    addToolsItem(menu, "Make picture", "", EventCallback(this, &WEditorMain::makePicture));
    addToolsItem(menu, "Import Sounds File", "", EventCallback(this, &WEditorMain::importSoundsFile));
    addToolsItem(menu, "Import Sound Zones", "", EventCallback(this, &WEditorMain::importSoundZones));
    addToolsItem(menu, "Export Sound Zones", "", EventCallback(this, &WEditorMain::exportSoundZones));
    addToolsRule(menu);
    addToolsItem(menu, "Update Tiles Used", "", EventCallback(this, &WEditorMain::updateTilesUsed));
    addToolsItem(menu, "Refresh Border/Grids", "", EventCallback(this, &WEditorMain::refreshBorders));
    addToolsRule(menu);
    // All the flag rows share one handler, which tells them apart by their label.
    for (const ToolFlagItem& flag : kToolFlagItems)
        addToolsItem(menu, flag.label, "", EventCallback(this, &WEditorMain::setSelectedTileFlag));
    addToolsItem(menu, "Dump Actors", "", EventCallback(this, &WEditorMain::dumpActors));
}

// ---- Rebuilds ------------------------------------------------------------------------

void WEditorMain::rebuildOcclusionData(WindowEvent* event) {
    (void)event;
    // The world is tested first, so no question is asked when there is nothing to rebuild.
    if (theWorld == nullptr || !confirmSlowRebuild(this, "Do yo want to rebuild PVS?")) return;
    // The render reads the tiles' pictures; it stays the map's while the build runs.
    const Ref<Render> render = Ref<Render>::share(theWorld->map.getRender());
    // Without a render the opacity of the tiles cannot be read, so the build is given up before
    // the map is touched.
    if (!render) {
        reportWarning(kToolsSource, __LINE__, "No render to read the tiles' pictures with");
        return;
    }
    // The wait screen lasts as long as this object, that is to the end of the method.
    WQELStatus progress(this);
    theWorld->map.sortRegions(progress);
    // Lets the build ask for pixel opacity without knowing the render; it lives just for this
    // call.
    RenderTileOpacity opacity(*render);
    theWorld->map.buildVisibilitySets(progress, opacity);
    // The window pointer is null while there is no group window; an open one would go on showing
    // the list from before the rebuild.
    if (autoGroupWindow_ != nullptr) autoGroupWindow_->refreshList();
    mapView()->invalidate();
}

void WEditorMain::rebuildGroupData(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr || !confirmSlowRebuild(this, "Do yo want to rebuild group data")) return;
    WQELStatus progress(this);
    // Builds the groups alone, without the region sort and visibility sets of
    // rebuildOcclusionData.
    theWorld->map.buildGroups(progress);
    if (autoGroupWindow_ != nullptr) autoGroupWindow_->refreshList();
    mapView()->invalidate();
}

void WEditorMain::resortTiles(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    WQELStatus progress(this);
    // The first pass of rebuildOcclusionData on its own, which asks no question beforehand.
    theWorld->map.sortRegions(progress);
    mapView()->invalidate();
}

// ---- Tile files ------------------------------------------------------------------------

void WEditorMain::outputTileList(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    String path;
    // A false answer means that no path was chosen, and nothing is written.
    if (!saveFileBox(this, path, String("Save As"))) return;
    // The callback writes into the file it is given, and its result tells whether that worked. It
    // needs no capture because theWorld is global.
    saveFileBytes(this, path, [](File& file) {
        TOStream out(true, &file);
        const MapManager& map = theWorld->map;
        const auto count = static_cast<std::uint16_t>(map.getTileCount());
        // Declared outside the loop because it serves as index and as total: with 3 tiles it lists
        // 0, 1 and 2 and ends at 3. Unlike the copying below, this list includes tile 0.
        std::int32_t lines = 0;
        for (; lines < count; ++lines)
            out.writeText(map.getTileFileName(static_cast<std::uint16_t>(lines))).writeText("\r\n");
        out.writeText("The total number of tiles listed is: ").writeInt(lines).writeText("\r\n");
        // The stream is asked once after the last write, so a failure at an earlier line is
        // reported as well.
        return !out.failed();
    });
}

void WEditorMain::copyMinTileSet(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    if (messageBox(this, String("Copy Min Tile Set - Warning!!!"), String("This operation is slow, continue?"),
                   DialogResult::kYes | DialogResult::kNo) == DialogResult::kNo)
        return;
    MapManager& map = theWorld->map;
    if (!tileNamesStayInTree(this, map)) return;
    // The purge comes before the copying so that tiles no longer used by the map do not get into
    // the set. It cannot be undone, hence the reset after it.
    map.purgeUnusedTiles();
    undoManager.resetDirty();
    mapView()->invalidate();

    // Declared outside the block so that the failure can be reported once the wait screen is gone.
    mintileset::CopyResult result;
    {
        WQELStatus progress(this);
        progress.setText(String("Copying min tile set"));
        // Counted again after the purge, which may have changed the number.
        const auto count = static_cast<std::uint16_t>(map.getTileCount());
        // Tile 0 stands for no tile.
        for (std::int32_t i = 1; i < count && result.failure == mintileset::CopyFailure::None; ++i) {
            const String name = map.getTileFileName(static_cast<std::uint16_t>(i));
            // A tile slot without a name has no file to copy.
            if (name.empty()) continue;
            // Passing true lets a newer copy replace one from an earlier run. The loop ends at the
            // first failure, and result still describes it.
            result = mintileset::copyIntoSet(name, true);
            progress.setProgress(i, count);
        }
        // Never overwritten: a set that holds them already keeps its own.
        for (const char* special : {fallbacktiles::kCorruptTilePath, fallbacktiles::kNoTilePath}) {
            // Stops before result is overwritten, so the first failure is the one reported.
            if (result.failure != mintileset::CopyFailure::None) break;
            result = mintileset::copyIntoSet(String(special), false);
        }
    }
    // The wait screen is gone before the box: the copies made so far stay.
    if (result.failure == mintileset::CopyFailure::Write)
        failedWriteBox(this, result.failedPath, result.why);
    else if (result.failure == mintileset::CopyFailure::File)
        errorBox(this, formatted("Failed to copy file %s", result.failedPath));
}

void WEditorMain::updateTilesUsed(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    // The same purge that copyMinTileSet runs, without copying files.
    theWorld->map.purgeUnusedTiles();
    undoManager.resetDirty();
    mapView()->invalidate();
}

void WEditorMain::refreshBorders(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    // The same pass that saveWithBorder runs before saving, here without writing the file.
    theWorld->map.flagTilesOutsideArea();
    undoManager.resetDirty();
    mapView()->invalidate();
}

// ---- Picture -------------------------------------------------------------------------------

void WEditorMain::makePicture(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    // The picture and the reason live outside the block, which exists to end the wait screen
    // before a box opens.
    Ref<Image32> picture;
    String whyNot;
    {
        WQELStatus progress(this);
        picture = theWorld->map.renderWholeMapImage(theWorld, progress, &whyNot);
    }
    // Redraws on failure as well, since it comes before the result is tested.
    mapView()->invalidate();
    // The wait screen is gone before a box.
    if (!picture) {
        errorBox(this, String("No picture of the map could be made:\n") + whyNot);
        return;
    }
    // The picture's path is derived from the level's path, so no file box is shown.
    const String target = MapManager::wholeMapImagePath(missionPath);
    Status quiet;
    // The writer gets a Status of its own because the wait screen has already closed. If saving
    // fails, the success message is left out.
    if (!saveFileBytes(this, target, [&](File& file) { return MapManager::writeWholeMapImage(*picture, file, quiet); }))
        return;
    messageBox(this, String("Make picture"), String("The picture went to\n") + savedPlace(target), DialogResult::kOk);
}

// ---- Sounds --------------------------------------------------------------------------------

void WEditorMain::importSoundsFile(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    String path;
    if (!openFileBox(this, path, String("Open"))) return;
    // The file is loaded before the ambient table and the music are read, so both come from the
    // new file.
    theWorld->loadMissionSoundFile(path);
    theWorld->readAmbientSoundTable();
    theWorld->readAmbientMusic();
    // The import is not a step, so the undo list is reset after it.
    undoManager.resetDirty();
}

void WEditorMain::importSoundZones(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    String path;
    if (!openFileBox(this, path, String("Open"))) return;
    Ref<File> file = fileManager().openRef(path, kToolFileReadMode);
    if (!file) return;
    BIStream in(true, file.get());
    // Read into a separate list first, so a file that proves to be of another kind or damaged
    // leaves the level's zones untouched.
    ZoneList read;
    const soundzonefile::ReadResult result = soundzonefile::readSoundZones(in, read);
    // A file with another tag ends the import without a message; a damaged one is reported with
    // its path.
    if (result == soundzonefile::ReadResult::OtherTag) return;
    if (result == soundzonefile::ReadResult::Damaged) {
        reportWarning(kToolsSource, __LINE__, "Sound zone file (%s) is damaged: no zone was imported", path.c_str());
        return;
    }
    // The file's zones take the place of the level's sound zones, so a second
    // import replaces rather than doubles them.
    theWorld->removeSoundZones();
    // The zones are copied to the end of the list, behind the level's zones of other kinds.
    for (const Zone& zone : read) theWorld->zones.push_back(zone);
    // The zone steps address zones by position, which have just moved.
    undoManager.resetDirty();
    // An open zone window would otherwise still list the removed zones.
    if (zoneWindow_ != nullptr) zoneWindow_->refresh();
    mapView()->invalidate();
}

void WEditorMain::exportSoundZones(WindowEvent* event) {
    (void)event;
    // The output path is built from browsePath, so without one there is nowhere to write.
    if (theWorld == nullptr || browsePath.empty()) return;
    String folder;
    String name;
    FileManager::splitPath(browsePath, &folder, &name, nullptr);
    // Keeps the folder and name and replaces the extension, so the zones land beside the browsed
    // file.
    const String path = FileManager::makePath(folder, name, String(soundzonefile::kExtension));
    std::vector<String> names;
    // Collected as names and then looked up one by one, so the export holds just the sound zones
    // and not the other zones of the level.
    theWorld->collectSoundZoneNames(names);
    ZoneList zones;
    for (const String& zoneName : names) zones.push_back(theWorld->findZone(zoneName));
    saveFileBytes(this, path, [&zones](File& file) {
        BOStream out(true, &file);
        // Both must hold: the writer reports success and the stream has no failed write.
        return soundzonefile::writeSoundZones(out, zones) && !out.failed();
    });
}

// ---- Render flags --------------------------------------------------------------------------

void WEditorMain::setSelectedTileFlag(WindowEvent* event) {
    // As in onViewItem, the pressed item comes from the event, and a null event or other window
    // does nothing.
    const auto* item = dynamic_cast<const WPullDownItem*>(event != nullptr ? event->window : nullptr);
    if (item == nullptr) return;
    for (const ToolFlagItem& flag : kToolFlagItems) {
        if (item->itemText() != String(flag.label)) continue;
        // Goes through pushStep, so unlike the purge and the imports this change can be undone.
        pushStep(std::make_unique<OperationSetRenderObjectFlag>(flag.bit, flag.set));
        return;
    }
}

// ---- Actor dump ----------------------------------------------------------------------------

namespace {

/// The level's actors by team and player, with their levels and experience.
bool writeActorDump(File& file) {
    TOStream out(true, &file);

    // Dereferenced without a test because dumpActors has already returned when there is no world.
    const World& world = *theWorld;
    std::vector<DumpedActor> actors;
    for (std::size_t i = 1; i < world.table().size(); ++i) {
        // Gives null for a slot without a live entity, so gaps in the table are passed over.
        Entity* entity = liveEntity(world.handleOfSlot(i));
        if (entity == nullptr || !entity->isActor()) continue;
        DumpedActor actor;
        actor.handle = entity->getHandle();
        const std::int32_t player = entity->playerIndex;
        // The index must lie within the player list before it is used; otherwise the actor keeps
        // player -1 and team 0.
        if (player >= 0 && static_cast<std::size_t>(player) < world.players.size()) {
            actor.player = player;
            actor.team = world.players[static_cast<std::size_t>(player)].info.team;
        }
        actors.push_back(actor);
    }
    // Stable, so that actors of one player keep the table's order.
    std::stable_sort(actors.begin(), actors.end(), [](const DumpedActor& a, const DumpedActor& b) {
        // Team first, then player: the pairs (1,0), (0,2) and (0,-1) come out as (0,-1), (0,2) and
        // (1,0). The headings below rely on equal values standing together.
        return a.team != b.team ? a.team < b.team : a.player < b.player;
    });

    // Starting at -1 makes the first actor of team 0 print its team heading, while a leading actor
    // without a player prints no player heading.
    std::int32_t previousTeam = -1;
    std::int32_t previousPlayer = -1;
    // 64 bits wide, so that many 32-bit rewards can be added without overflow.
    std::int64_t experience = 0;
    for (const DumpedActor& actor : actors) {
        Entity* entity = liveEntity(actor.handle);
        if (entity == nullptr) continue;
        if (actor.team != previousTeam) {
            previousTeam = actor.team;
            // Teams outside this range still update previousTeam, and their actors are listed
            // without a heading. The limit must not exceed the length of world.teams, which is
            // indexed next.
            if (actor.team >= 0 && actor.team < kDumpedTeams) {
                out.writeText("\nTEAM(").writeText(world.teams[static_cast<std::size_t>(actor.team)].name);
                out.writeText(")\n").writeText(dashes('=').c_str()).writeText("\n");
            }
        }
        if (actor.player != previousPlayer) {
            previousPlayer = actor.player;
            if (actor.player >= 0 && static_cast<std::size_t>(actor.player) < world.players.size()) {
                out.writeText("\tPLAYER(").writeText(world.players[static_cast<std::size_t>(actor.player)].name);
                out.writeText(")\n\t").writeText(dashes('-').c_str()).writeText("\n");
            }
        }
        const std::int32_t xp = entity->getExperienceReward();
        // An actor with a zero footprint is marked as unbound. Its own line shows its experience,
        // but the total leaves it out: 50 bound and 30 unbound give a total of 50.
        const bool bound = !entity->footprint.isZero();
        out.writeText(bound ? "\t\tName(" : "\t\t**UNBOUND** Name(").writeText(entity->customName);
        out.writeText(")\t\tLevel(").writeInt(entity->getLevel()).writeText(")\tXP(").writeInt(xp).writeText(")\n");
        if (bound) experience += xp;
    }
    // Counts the unbound actors as well, unlike the experience total beside it.
    out.writeText("\n\n=====Total Actors: ").writeInt(static_cast<std::int32_t>(actors.size()));
    // The 64-bit sum is turned into text first, while the 32-bit numbers above go through
    // writeInt.
    out.writeText(", Total XP: ").writeText(std::to_string(experience).c_str()).writeText("=====\n");
    return !out.failed();
}

}  // namespace

void WEditorMain::dumpActors(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    // Goes to the fixed dump path, and the callback's result tells saveFileBytes whether the
    // writing worked.
    saveFileBytes(this, String(kActorDumpPath), [](File& file) { return writeActorDump(file); });
}
