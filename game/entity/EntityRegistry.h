#pragma once
// The registry of entity classes: every class's factory object in the order
// the classes were registered, looked up by exact class name, and the
// class-index form in which the World's entity chunk stores one entity
// (uint16 class index, 0xFFFF for none, then the entity's "<esh>" block).
//
// Classes register through an explicit call at start-up
// (registerEntityClasses), never from static initialisation, which the
// linker may drop from a static library.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"
#include "game/entity/Entity.h"

class BIStream;
class BOStream;

/// The class index of "no entity" in the class-index form.
inline constexpr std::uint16_t kNoEntityClass = 0xFFFF;

/// Appends the class; answers the new number of registered classes, or -1
/// (with a warning) when a class of the same name is registered already.
std::int32_t registerEntityClass(Entity::ClassType* type);
/// The registry index of the class with exactly this name; -1 when none.
std::int32_t findEntityClassIndex(const String& name);
/// The factory at a registry index; null outside.
Entity::ClassType* entityClassAt(std::int32_t index);
std::int32_t entityClassCount();

/// Sets the class-name table to the registered classes' names, in registry order.
void buildEntityClassNameTable();
/// The names by class index that the stored indexes mean.
std::vector<String>& entityClassNameTable();

/// Writes the entity's class index and block; 0xFFFF for a stale or null
/// handle. False for a class the registry does not know (nothing written)
/// or when the stream failed.
bool writeEntityByClassIndex(BOStream& out, EntityHandle handle);
/// Reads one entity in class-index form as an unregistered entity that
/// belongs in the given table slot. True with out null for "no entity";
/// false (out null, the stream past the block) for an unknown class or a
/// block that could not be read.
bool readEntityByClassIndex(BIStream& in, Entity*& out, std::uint16_t tableIndex);
/// readEntityByClassIndex after its class index (stored) was read by the caller.
bool readEntityOfStoredClass(BIStream& in, Entity*& out, std::uint16_t stored, std::uint16_t tableIndex);

/// Registers every entity class of the game once; later calls do nothing.
void registerEntityClasses();

/// Forgets every class and the name table (tests of registration order).
void resetEntityRegistryForTests();
