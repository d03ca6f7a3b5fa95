// Writes the starter campaign's recruit templates under entities/recruits/:
// characters of a few races with their names, ranks and experience, whom the
// campaign's recruit rows put in its pool; and its premade characters under
// entities/premades/, made the same way. With --check, compares the files
// already there with what it would write.
//
//   make_starter_recruits <data folder>          writes the files
//   make_starter_recruits --check <data folder>  exit 0 when they are current
#include "StarterRecruits.h"

#include <string>
#include <vector>

#include "EntityGenerator.h"
#include "StarterKits.h"
#include "data/generators/art/SkirmishArt.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

// A nature the starter AI table lists: a brain whose nature it lacks builds
// no demeanours and says so every time it tries.
const String kRecruitNature("Guard");

std::string recruitBytes(World& world, const starterrecruits::Recruit& recruit) {
    const CurrentWorld current(&world);
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return std::string();
    actor->displayName = recruit.name;
    actor->itemType = recruit.race;
    actor->rank = recruit.rank;
    actor->sheet.base.traits[Traits::Experience] = recruit.experience;
    for (const char* tag : recruit.tags) {
        const int skill = tag != nullptr ? Skills::findIndex(String(tag)) : -1;
        if (skill >= 0) actor->sheet.base.skills.tags[static_cast<std::size_t>(skill)] = 1;
    }
    entitygenerator::fillCharacterSheet(*actor, recruit.stats, recruit.hitPoints);
    if (auto* brain = dynamic_cast<BaseAI*>(liveEntity(actor->attached))) {
        brain->nature = kRecruitNature;
        brain->nextEngineThink = 0.0f;
    }
    if (!starterkits::equip(*actor, recruit.kit)) {
        actor->remove();
        world.flushDeletedEntities();
        return std::string();
    }
    actor->spritePath = skirmishart::kFighterSprite;
    // A fresh entity's first think is spread at random, the kit's and its rounds' too; the file must not be.
    // A held weapon is written in its first mode and not yet applied, as the
    // template reads back when a recruit is made from it.
    for (const EntityTableSlot& slot : world.table()) {
        if (slot.entity == nullptr) continue;
        slot.entity->nextEngineThink = 0.0f;
        if (slot.entity->isWeapon()) {
            slot.entity->setMode(0);
            slot.entity->setBeenApplied(false);
        }
    }
    return entitygenerator::writtenAndRemoved(world, *actor, writeEntityFile);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<entitygenerator::GeneratedFile> files;
    for (const starterrecruits::Recruit& recruit : starterrecruits::kRecruits) {
        files.push_back({starterrecruits::templatePath(recruit),
                         [&recruit](World& world) { return recruitBytes(world, recruit); }});
    }
    for (const starterrecruits::Recruit& premade : starterrecruits::kPremades) {
        files.push_back(
            {starterrecruits::premadePath(premade), [&premade](World& world) { return recruitBytes(world, premade); }});
    }
    return entitygenerator::generateFiles(argc, argv, "make_starter_recruits", files);
}
