/*
 * Builds and saves two kinds of collectable: one that adds no data to its base, and a key that
 * passes its use on to a target. Each class has one shared type object, whose create() picks
 * registered or unregistered building through createOfClass. Saving and loading run from the
 * derived class down to the base, and each level stops if its version check fails. Using a key
 * takes the target from the option, then runs the target's own action with the key's handle packed
 * into the option instead.
 */
#include "game/entity/collectable/GenericItem.h"

Entity* GenericItem::ClassTypeGenericItem::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String GenericItem::ClassTypeGenericItem::getClassName() { return String("GenericItem"); }
std::int32_t GenericItem::ClassTypeGenericItem::getClassFlags() { return kPlaceable; }

GenericItem::ClassTypeGenericItem& GenericItem::classType() {
    static ClassTypeGenericItem type;
    return type;
}

GenericItem* GenericItem::createUnregistered() { return createOfClass<GenericItem>(classType(), false); }
GenericItem* GenericItem::createRegistered() { return createOfClass<GenericItem>(classType(), true); }

GenericItem::GenericItem() { className = String("GenericItem"); }

void GenericItem::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
}

Entity* Keys::ClassTypeKeys::create(bool registered) { return registered ? createRegistered() : createUnregistered(); }
String Keys::ClassTypeKeys::getClassName() { return String("Keys"); }
std::int32_t Keys::ClassTypeKeys::getClassFlags() { return kPlaceable; }

Keys::ClassTypeKeys& Keys::classType() {
    static ClassTypeKeys type;
    return type;
}

Keys* Keys::createUnregistered() { return createOfClass<Keys>(classType(), false); }
Keys* Keys::createRegistered() { return createOfClass<Keys>(classType(), true); }

// Base constructors run first, so this replaces the "GenericItem" name that the base has just set.
Keys::Keys() { className = String("Keys"); }

void Keys::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    GenericItem::serialise(pair);
}

ActionResult Keys::getDefaultAction(EntityHandle user, std::int32_t option) {
    // The option carries the target's handle; one that resolves to nothing ends in an empty
    // result.
    Entity* target = optionHandle(option).resolve();
    // A key would hand a key's use straight back: the two would call each other without end.
    if (target == nullptr || target->isKey()) return ActionResult();
    return target->getDefaultAction(user, handleOption(ownHandle));
}
