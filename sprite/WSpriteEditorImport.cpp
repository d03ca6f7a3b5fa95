// The sprite editor's imports: import configurations, animations from render
// folders or single frames, and the conversion of a folder of single-frame
// renders into sprite files.

#include <array>

#include "common/WQELStatus.h"
#include "engine/dictionary/ConfigValues.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WScroller.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/AnimLoader.h"
#include "sprite/ImportFolder.h"
#include "sprite/WSpriteBox.h"
#include "sprite/WSpriteEditor.h"

namespace {

// Brings rendered images and configuration files into the sprite held in sprite_. The menu
// handlers ask for a path, remember it for the next file box and pass it to import methods that
// change the current sprite directly. The folder import reuses those methods: for each
// configuration it shows a fresh sprite, fills it with one frame and then the configuration, and
// leaves asking, saving and putting the old sprite back to importAside.
const char* const kImportSource = "sprite/wsprite";

// importConfig hands the row number to setMaterial, so a moved or inserted row changes the number
// that names stand for: "concrete" is 0, "metal_thick" 3 and "glass" 18.
const std::array<const char*, 19> kSpriteMaterials = {
    "concrete",   "brick",    "metal_thin", "metal_thick", "ceramics", "grass", "plant_hard",
    "plant_soft", "dirt",     "gravel",     "rock",        "mud",      "swamp", "water",
    "rubber",     "ethereal", "carpet",     "plastic",     "glass",
};
// The row of "metal_thick", used when a configuration's material can't be read at all; it must
// follow that row if the table changes.
constexpr std::uint16_t kFallbackMaterial = 3;

/// The row of the name, letter case counting; an unknown name is the first row.
std::uint16_t spriteMaterialIndex(const String& name) {
    for (std::size_t i = 0; i < kSpriteMaterials.size(); ++i)
        if (name == kSpriteMaterials[i]) return static_cast<std::uint16_t>(i);
    return 0;
}

}  // namespace

// Both required fields are read before the first setter runs, so a configuration that lacks one
// leaves sprite and preview as they were. Material is optional: unreadable, it becomes row 3;
// readable but unknown, such as "Glass" with a capital, it becomes row 0.
bool WSpriteEditor::importConfig(const String& path) {
    Dictionary config;
    config.Load(path);
    Integer3 box;
    if (!configvalues::readInteger3(config.Find(String("bounding_box_size")), box)) {
        reportWarning(kImportSource, __LINE__, "Failed to parse bounding box, aborting load");
        return false;
    }
    Point foot;
    if (!configvalues::readPoint(config.Find(String("foot_position")), foot)) {
        reportWarning(kImportSource, __LINE__, "Failed to parse foot position, aborting load");
        return false;
    }
    std::uint16_t material = kFallbackMaterial;
    String materialName;
    if (configvalues::readName(config.Find(String("material")), materialName)) {
        material = spriteMaterialIndex(materialName);
    } else {
        reportWarning(kImportSource, __LINE__, "Failed to parse material, using metal_thick");
    }
    // The sprite keeps a byte per axis: larger values keep their low byte.
    const auto x = static_cast<std::uint8_t>(box.x);
    // A size of 300 is kept as 44 (300 - 256).
    const auto y = static_cast<std::uint8_t>(box.y);
    const auto z = static_cast<std::uint8_t>(box.z);
    sprite_->setBoundingBox(x, y, z);
    sprite_->setMaterial(material);
    sprite_->setValue(Sprite::kDefaultValue);
    sprite_->setFootPosition(foot);
    // The preview is told separately, with the same narrowed bytes, so that it agrees with the
    // sprite.
    spriteBox_->setBoundingBox(x, y, z);
    spriteBox_->setFootPosition(foot);
    markModified();
    return true;
}

Ref<SpriteAnimation> WSpriteEditor::loadAnimation(const String& path, bool singleFile) {
    AnimLoader loader;
    bool loaded = false;
    {
        // The inner block ends the wait screen before the error box below can open.
        WQELStatus progress(this);
        loaded = loader.load(path, progress, singleFile);
    }
    if (!loaded || !loader.animation()) {
        errorBox(this, String("failed load"));
        return Ref<SpriteAnimation>();
    }
    return loader.animation();
}

// Adds at the end and selects the new entry. It does not call markModified itself; the menu
// handlers do so after it succeeds.
bool WSpriteEditor::importAnimation(const String& path, bool singleFile) {
    const Ref<SpriteAnimation> animation = loadAnimation(path, singleFile);
    if (!animation) return false;
    sprite_->addAnimation(animation.get());
    selectAnimation(sprite_->getAnimationCount() - 1);
    // Counted from animation 0, not from the one just added; 8 directions give a maximum of 18.
    rotationScroller_->setMaximum(sprite_->getDirectionCount(0) + 10);
    return true;
}

bool WSpriteEditor::replaceAnimation(const String& path, std::int32_t index) {
    const Ref<SpriteAnimation> animation = loadAnimation(path, false);
    if (!animation) return false;
    sprite_->setAnimation(animation.get(), static_cast<std::uint16_t>(index));
    return true;
}

bool WSpriteEditor::importFolder(const String& path, Status& status) {
    // Kept outside importOne so that an answer given for all files holds for the configurations
    // still to come.
    bool yesToAll = false;
    bool noToAll = false;
    const auto importOne = [&](const String& folder, const String& config, std::int32_t, std::int32_t) {
        String name;
        FileManager::splitPath(config, nullptr, &name, nullptr);
        // A configuration named "crate" becomes "crate.spr" in its own folder, built from
        // "crate_BASE_0_0000.png" beside it.
        const String spritePath = FileManager::makePath(folder, name, String("spr"));
        // Taken before showSprite replaces the sprite on view, so that showAgain can return to it.
        const Shown before = shown();
        const auto import = [&] {
            // Built into a fresh sprite: the one in the editor stays as it was
            // until the import is saved.
            Ref<Sprite> fresh = makeRef<Sprite>();
            fresh->setBoundingBox(1, 1, 1);
            // Must come before the two imports: they write to sprite_, which has to be the fresh
            // sprite by then.
            showSprite(fresh);
            String frame = name;
            frame += String("_BASE_0_0000");
            if (!importAnimation(FileManager::makePath(folder, frame, String("png")), true)) {
                errorBox(this, String("error loading a file"));
                return false;
            }
            if (!importConfig(FileManager::makePath(folder, config, String()))) {
                errorBox(this, String("error loading a config"));
                return false;
            }
            // "default" is the sequence name that the entity editor's preview looks for.
            sprite_->setSequenceFrame(0, 0, 0, String("default"));
            return true;
        };
        return importfolder::importAside(
            import, [&] { return importfolder::mayWrite(this, spritePath, name, yesToAll, noToAll); },
            [&] { return saveSprite(spritePath); }, [&] { showAgain(before); });
    };
    const bool imported =
        importfolder::importEach(this, path, status, kImportSource, __LINE__, "load sprites", nullptr, importOne);
    // The first entries are selected without counting as a change.
    const bool wasModified = modified;
    selectAnimation(0);
    selectSequence(0, 0);
    if (!wasModified) clearModified();
    return imported;
}

// The remembered path changes before the load, so a file that fails to load is still where the
// next box starts; a cancelled box leaves it alone.
void WSpriteEditor::onImportAnimation(Event* event) {
    (void)event;
    String path = animationPath;
    if (!openFileBox(this, path, String("Import an animation"))) return;
    animationPath = path;
    if (!importAnimation(animationPath, false)) return;
    markModified();
    refreshBounds();
}

void WSpriteEditor::onImportSingleFrame(Event* event) {
    (void)event;
    String path = animationPath;
    if (!openFileBox(this, path, String("Import an animation"))) return;
    animationPath = path;
    if (!importAnimation(animationPath, true)) return;
    markModified();
    refreshBounds();
}

// importConfig marks the sprite as modified itself, so nothing is marked here, unlike in the
// animation handlers.
void WSpriteEditor::onImportConfig(Event* event) {
    (void)event;
    String path = configPath;
    if (openFileBox(this, path, String("Import a sprite config"))) {
        configPath = path;
        importConfig(configPath);
    }
    refreshBounds();
}

void WSpriteEditor::onImportFolder(Event* event) {
    (void)event;
    // A saved import replaces the sprite in the editor: its changes are saved or let go first.
    if (modified && !askSaveChanges()) return;
    String path = configPath;
    if (!openFileBox(this, path, String("Import an directory"))) return;
    configPath = path;
    {
        WQELStatus progress(this);
        importFolder(configPath, progress);
    }
    refreshBounds();
}
