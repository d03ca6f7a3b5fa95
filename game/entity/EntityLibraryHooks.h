#pragma once
// The entity framework's answers to the libraries below it (the entity
// stream and the character rules).

/// Installs them; the first entity made calls it, and later calls do nothing.
void installEntityLibraryHooks();
