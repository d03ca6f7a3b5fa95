#pragma once
// What the entity fuzz targets share: a fresh World per input as theWorld,
// a registered entity class that runs Entity's field list alone, and a data
// tree in memory that serves every sprite an input names.

#include <memory>
#include <string>
#include <string_view>

#include "engine/file/FileDevice.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/World.h"

namespace entityfuzz {

class PlainEntity : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override {
            return setUpNewEntity(new PlainEntity(), *this, registered);
        }
        String getClassName() override { return String("PlainEntity"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
};

inline void registerClasses() {
    registerEntityClasses();
    if (findEntityClassIndex(String("PlainEntity")) < 0) registerEntityClass(&PlainEntity::type());
    buildEntityClassNameTable();
}

/// The bytes of a sprite file: one animation of three frames with the given
/// number of directions, and a "default" sequence over the frames.
inline std::string spriteBytes(std::int32_t directions) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(8, 12, 4);
    sprite->setFootPosition(Point(5, 18));
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("anim"));
    animation->resize(3, directions);
    for (std::int32_t f = 0; f < 3; ++f) {
        for (std::int32_t d = 0; d < directions; ++d) animation->cell(f, d)->extents = Rect(f, d, f + 10, d + 20);
    }
    sprite->addAnimation(animation.get());
    SpriteSequence sequence;
    sequence.name = "default";
    sequence.frames = {0, 1, 2};
    sequence.steps.assign(sequence.frames.size(), 0.0f);
    sprite->addSequence(sequence);
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    sprite->write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// Serves every ".spr" path from memory: a sprite whose frames hold no
/// direction when the name holds "nodir", else one of eight directions. So a
/// sprite path in an input reaches the sprite code of the entities.
class SpriteTree : public FileDevice {
public:
    File* open(const String& path, std::int32_t mode) override {
        const std::string* bytes = sprite(path);
        if (mode != 1 || bytes == nullptr) return nullptr;
        auto* file = new RamFile();
        file->openReadOnly(bytes->data(), static_cast<std::int32_t>(bytes->size()));
        return file;
    }
    bool exists(const String& path) override { return sprite(path) != nullptr; }

    /// Puts the tree in front of the file manager's devices, once per process.
    static void install() {
        static bool installed = false;
        if (installed) return;
        installed = true;
        Ref<SpriteTree> tree = makeRef<SpriteTree>();
        fileManager().addDevice(tree.get());
    }

private:
    static const std::string* sprite(const String& path) {
        static const std::string eight = spriteBytes(8);
        static const std::string none = spriteBytes(0);
        const std::string_view name(path.c_str(), path.length());
        if (name.size() < 4 || name.substr(name.size() - 4) != ".spr") return nullptr;
        return name.find("nodir") != std::string_view::npos ? &none : &eight;
    }
};

/// A reset World with a small map, installed as theWorld for a scope.
class ScopedWorld {
public:
    ScopedWorld() : previous_(theWorld), world_(std::make_unique<World>()) {
        theWorld = world_.get();
        world_->reset();
        world_->map.createGrid(Box3(0, 0, 0, 64, 64, 64));
        world_->map.setReady(true);
    }
    ~ScopedWorld() {
        world_.reset();
        theWorld = previous_;
    }
    ScopedWorld(const ScopedWorld&) = delete;
    ScopedWorld& operator=(const ScopedWorld&) = delete;
    World* operator->() { return world_.get(); }

private:
    World* previous_;
    std::unique_ptr<World> world_;
};

using fuzzinput::bytesOf;

}  // namespace entityfuzz
