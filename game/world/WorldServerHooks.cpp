/*
 * Keeps one hook table for the process, built on first use; installing hooks overwrites every
 * member together.
 */
#include "game/world/WorldServerHooks.h"

namespace {

WorldServerHooks& installedWorldServerHooks() {
    static WorldServerHooks hooks;
    return hooks;
}

}  // namespace

const WorldServerHooks& worldServerHooks() { return installedWorldServerHooks(); }

void setWorldServerHooks(const WorldServerHooks& hooks) { installedWorldServerHooks() = hooks; }
