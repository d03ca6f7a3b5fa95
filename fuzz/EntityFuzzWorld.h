#pragma once
// What the entity fuzz targets share: a fresh World per input as theWorld,
// and a registered entity class that runs Entity's field list alone.

#include <memory>
#include <string>

#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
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

/// What write puts on a binary stream, as bytes.
template <typename Write>
std::string bytesOf(Write write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    return std::string(file->text().c_str(), file->text().length());
}

}  // namespace entityfuzz
