// Writes the starter data's natural weapon templates: one entity file per
// name of the starter rule table's "punch_entities" (into
// entities/weapons/Punches) and "kick_entities" (entities/weapons/Kicks).
// With --check, compares the files already there with what it would write.
//
//   make_starter_weapons <data folder>          writes the files
//   make_starter_weapons --check <data folder>  exit 0 when they are current
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EntityGenerator.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/collectable/Weapon.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

struct Template {
    const char* folder;
    const char* name;
};

/// The one firing mode of a natural weapon: an unarmed blow at hand range.
WeaponMode naturalMode(const Template& t) {
    const bool kick = std::strcmp(t.folder, "Kicks") == 0;
    WeaponMode mode;
    mode.enabled = 1;
    mode.displayName = kick ? "Kick" : "Punch";
    mode.weaponSkill = "unarmed";
    mode.rangeClass = "Hand2Hand";
    mode.spread = "None";
    mode.actionCostType = kick ? "H2H (Kick)" : "H2H (Punch)";
    return mode;
}

// The names of the starter table "tables/races.txt", in its order.
const Template kTemplates[] = {
    {"Punches", "punch"}, {"Punches", "strongPunch"}, {"Punches", "hammerFist"},
    {"Punches", "bite"},  {"Punches", "claw"},        {"Punches", "robotFist"},
    {"Kicks", "kick"},    {"Kicks", "strongKick"},    {"Kicks", "sweepKick"},
};

std::string templateBytes(World& world, const Template& t) {
    const CurrentWorld current(&world);
    Weapon* weapon = Weapon::createRegistered();
    if (weapon == nullptr) return std::string();
    weapon->displayName = t.name;
    weapon->modes[0] = naturalMode(t);
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    const bool written = writeEntityFile(out, weapon->getHandle());
    weapon->remove();
    world.flushDeletedEntities();
    if (!written) return std::string();
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<entitygenerator::GeneratedFile> files;
    for (const Template& t : kTemplates) {
        files.push_back({std::string("entities/weapons/") + t.folder + "/" + t.name + ".ent",
                         [&t](World& world) { return templateBytes(world, t); }});
    }
    return entitygenerator::generateFiles(argc, argv, "make_starter_weapons", files);
}
