// Writes the starter data's item templates that the run command's missions
// and tests use: a book, a data disk whose text is in the starter mission
// texts, a Geiger counter, a warm lamp that flickers now and then for the
// editors to place, and the fruit a character grows from radiation or
// poison. With --check, compares the files already there with what it would
// write.
//
//   make_starter_items <data folder>          writes the files
//   make_starter_items --check <data folder>  exit 0 when they are current
#include <functional>
#include <string>
#include <vector>

#include "EntityGenerator.h"
#include "data/generators/art/SkirmishArt.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/ReadableItem.h"
#include "game/entity/unusable/Light.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

std::string templateBytes(World& world, const std::function<Entity*()>& make) {
    const CurrentWorld current(&world);
    Entity* item = make();
    if (item == nullptr) return std::string();
    return entitygenerator::writtenAndRemoved(world, *item, writeEntityFile);
}

Entity* makeBook() {
    Book* book = Book::createRegistered();
    if (book == nullptr) return nullptr;
    book->displayName = "Field Medicine";
    book->spritePath = skirmishart::kBookSprite;
    book->skill = "firstAid";
    book->weight = 1.0f;
    book->valueBase = 60;
    return book;
}

Entity* makeDisk() {
    Datashard* disk = Datashard::createRegistered();
    if (disk == nullptr) return nullptr;
    disk->displayName = "Survey Disk";
    disk->spritePath = skirmishart::kDiskSprite;
    // Its title and text are "title_starter_disk" and "starter_disk" in locale/game/generic_mission.txt.
    disk->textLabel = "starter_disk";
    disk->weight = 0.1f;
    disk->valueBase = 5;
    return disk;
}

Entity* makeCounter() {
    Geiger* counter = Geiger::createRegistered();
    if (counter == nullptr) return nullptr;
    counter->displayName = "Geiger Counter";
    counter->spritePath = skirmishart::kCounterSprite;
    counter->weight = 2.0f;
    counter->valueBase = 150;
    return counter;
}

Entity* makeLamp() {
    Light* lamp = Light::createRegistered();
    if (lamp == nullptr) return nullptr;
    lamp->displayName = "Lamp";
    lamp->radius = 6.0f;
    lamp->colour1 = ColorVector(1.0f, 0.85f, 0.6f);
    lamp->intensityString = "aaaaaaaaaaaaaaaaaaaaaacfa";
    lamp->rate = 100;
    lamp->deriveReach();
    return lamp;
}

// The flash of a blown-up machine: bright, short, dying out once. Its reach
// stays at the size a changing light may have without being reported as large.
Entity* makeExplosionLight() {
    Light* flash = Light::createRegistered();
    if (flash == nullptr) return nullptr;
    flash->displayName = "Explosion Flash";
    flash->radius = 6.0f;
    flash->colour1 = ColorVector(1.0f, 0.7f, 0.3f);
    flash->intensityString = "zwspmjgda";
    // The quickest rate a light keeps once read.
    flash->rate = Light::kShortestRate;
    flash->repeating = false;
    flash->deriveReach();
    return flash;
}

Entity* makeFruit() {
    Consumable* fruit = Consumable::createRegistered();
    if (fruit == nullptr) return nullptr;
    fruit->displayName = "Thornberry";
    // The eating rule knows a fruit by its sprite's name.
    fruit->spritePath = skirmishart::kFruitSprite;
    fruit->category = "food";
    fruit->effectedAttribute = "hitPoints";
    fruit->minimum = 1;
    fruit->maximum = 3;
    // Only the first stage runs: the one a good fruit fills.
    for (Consumable::Stage& stage : fruit->stages) stage.enabled = false;
    fruit->stages[Consumable::Primary].enabled = true;
    fruit->weight = 0.2f;
    fruit->valueBase = 2;
    return fruit;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<entitygenerator::GeneratedFile> files = {
        {"entities/items/books/fieldMedicine.ent", [](World& world) { return templateBytes(world, makeBook); }},
        {"entities/items/misc/surveyDisk.ent", [](World& world) { return templateBytes(world, makeDisk); }},
        {"entities/items/misc/geigerCounter.ent", [](World& world) { return templateBytes(world, makeCounter); }},
        {"entities/lights/lamp.ent", [](World& world) { return templateBytes(world, makeLamp); }},
        {"entities/lights/weapons/SmallGrenade.ent",
         [](World& world) { return templateBytes(world, makeExplosionLight); }},
        {"entities/items/food/fruitFood.ent", [](World& world) { return templateBytes(world, makeFruit); }},
    };
    return entitygenerator::generateFiles(argc, argv, "make_starter_items", files);
}
