// Lights and the time of day: the World's list of light entities, the lights
// the map's pre-render pass asks for, the light reaching a place, how well
// an entity is lit, and the sky of the game clock with the map's sun and
// ambient colours eased toward it.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/map/MapSearch.h"
#include "engine/profile/Profile.h"
#include "engine/render/Render.h"
#include "game/core/GameTime.h"
#include "game/entity/unusable/Light.h"
#include "game/world/CampaignServices.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace {

constexpr std::uint16_t kNight = 1u << 0;
constexpr std::uint16_t kDawn = 1u << 5;
constexpr std::uint16_t kDusk = 1u << 6;
constexpr std::uint16_t kOvercast = 1u << 7;
constexpr std::uint16_t kWeatherA = 1u << 8;
constexpr std::uint16_t kWeatherB = 1u << 9;

ColorVector skyColour(int red, int green, int blue) {
    return ColorVector(static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                       static_cast<float>(blue) / 255.0f);
}

ColorVector scaled(const ColorVector& c, float k) { return ColorVector(c.r * k, c.g * k, c.b * k); }

/// The light behind a list entry, or null when the entity is none.
Light* asLight(Entity* entity) {
    return entity != nullptr && !entity->deleted && entity->isLight() ? worldEntityHooks().asLight(entity) : nullptr;
}

/// One step of a colour toward its target.
ColorVector easeToward(const ColorVector& current, const ColorVector& target) {
    const float step = std::max(0.8f, 1.5f * (current.r + current.g + current.b)) * 0.01f;
    const float dr = target.r - current.r;
    const float dg = target.g - current.g;
    const float db = target.b - current.b;
    const float distanceSquared = dr * dr + dg * dg + db * db;
    if (step * step > distanceSquared) return target;
    const float k = step / std::sqrt(distanceSquared);
    return ColorVector(current.r + dr * k, current.g + dg * k, current.b + db * k);
}

GameTime calendarOf(std::int64_t clock) {
    GameTime time;
    time.fromMilliseconds(clock, true);
    time.toCalendar();
    return time;
}

}  // namespace

void World::addLight(EntityHandle handle) {
    // A light joins when made, read and started: listed twice it would light twice.
    if (handle.index == 0 || std::find(lights.begin(), lights.end(), handle) != lights.end()) return;
    lights.push_back(handle);
    ++lightCount;
}

void World::removeLight(EntityHandle handle) {
    const auto end = std::remove(lights.begin(), lights.end(), handle);
    lightCount -= static_cast<std::int32_t>(lights.end() - end);
    lights.erase(end, lights.end());
}

bool World::lightShines(Entity* entity) const {
    const Light* light = asLight(entity);
    return light != nullptr && worldEntityHooks().lightShinesIn(*light, skyState);
}

void World::collectLights(Render* render, std::vector<MapEntity*>& pointLights, std::vector<MapEntity*>& tintLights,
                          std::int32_t) {
    pointLights.clear();
    tintLights.clear();
    // The view is in the map's screen coordinates moved by the view's centre,
    // as the map's own culling compares them; the offset is the target's.
    const Rect view = render != nullptr ? render->view() : Rect();
    const Point offset = render != nullptr ? render->viewCentre() : Point();
    const MapProjection& projection = map.projection();
    for (std::size_t i = 0; i < lights.size();) {
        Light* light = asLight(lights[i].resolve());
        if (light == nullptr) {
            lights.erase(lights.begin() + static_cast<std::ptrdiff_t>(i));
            --lightCount;
            continue;
        }
        ++i;
        if (!lightShines(light)) continue;
        Vector3 lo;
        Vector3 hi;
        worldEntityHooks().lightBounds(*light, lo, hi);
        const Point left = projection.worldToScreen(Vector3(lo.x, lo.y, hi.z));
        const Point right = projection.worldToScreen(Vector3(hi.x, lo.y, lo.z));
        const Point top = projection.worldToScreen(hi);
        const Point bottom = projection.worldToScreen(lo);
        const std::int64_t l = std::int64_t{left.x} + offset.x;
        const std::int64_t r = std::int64_t{right.x} + offset.x;
        const std::int64_t t = std::int64_t{top.y} + offset.y;
        const std::int64_t b = std::int64_t{bottom.y} + offset.y;
        if (r > view.left && l < view.right && b > view.top && t < view.bottom) {
            (light->useFog ? tintLights : pointLights).push_back(light);
        }
    }
}

ColorVector World::lightAt(const Vector3& point) {
    ColorVector sum;
    for (std::size_t i = 0; i < lights.size();) {
        Light* light = asLight(lights[i].resolve());
        if (light == nullptr) {
            lights.erase(lights.begin() + static_cast<std::ptrdiff_t>(i));
            --lightCount;
            continue;
        }
        ++i;
        if (!lightShines(light)) continue;
        Vector3 lo;
        Vector3 hi;
        worldEntityHooks().lightBounds(*light, lo, hi);
        if (!(lo.x <= point.x && point.x < hi.x && lo.y <= point.y && point.y < hi.y && lo.z <= point.z &&
              point.z < hi.z)) {
            continue;
        }
        const ColorVector emitted = light->emittedLight(point, (light->worldPosition() - point).lengthSquared());
        sum = ColorVector(sum.r + emitted.r, sum.g + emitted.g, sum.b + emitted.b);
    }
    return sum;
}

float World::getLightIndex(Entity* entity) {
    static Profile section("getLightIndex");
    ProfileScope scope(&section);
    if (entity->deleted || entity->footprint.isZero()) return 1.0f;
    const Vector3 p = entity->worldPosition();
    const Vector3& d = map.getLightDirection();
    const Vector3 from = p - d * 60.0f;
    const Vector3 to = p - d * 0.25f;
    Box3 ray(MapProjection::truncate(from.x * 4.0f), MapProjection::truncate(from.y * 4.0f),
             MapProjection::truncate(from.z * 4.0f), MapProjection::truncate(to.x * 4.0f),
             MapProjection::truncate(to.y * 4.0f), MapProjection::truncate(to.z * 4.0f));
    // The endpoints in the order the line-of-sight test uses.
    const bool swap = ray.x0 != ray.x1 ? ray.x0 < ray.x1 : ray.z0 != ray.z1 ? ray.z0 < ray.z1 : ray.y0 < ray.y1;
    if (swap) ray = Box3(ray.x1, ray.y1, ray.z1, ray.x0, ray.y0, ray.z0);
    LineSearch search;
    search.includeEthereal = 0;
    search.includeTrellis = 0;
    search.stopAtEntities = 0;
    search.setSegment(ray);
    entity->searchStamp = search.stamp;
    map.runSearch(search);
    const ColorVector& sun = map.getLightColor();
    const ColorVector& ambient = map.getAmbientColor();
    ColorVector lit = sun;
    if (search.result != nullptr) {
        lit = ColorVector((2.0f * ambient.r + sun.r) / 3.0f, (2.0f * ambient.g + sun.g) / 3.0f,
                          (2.0f * ambient.b + sun.b) / 3.0f);
    }
    const ColorVector extra = lightAt(p);
    const float index = std::clamp((lit.r + extra.r + lit.g + extra.g + lit.b + extra.b) * 0.5f, 0.0f, 1.0f);
    entity->lightLevel = index;
    return index;
}

void World::computeSky(std::int64_t clock, ColorVector& sun, ColorVector& ambient) {
    if (alwaysDark != 0) {
        skyState = kNight;
        sun = ColorVector();
        ambient = ColorVector();
        return;
    }
    GameTime t;
    t.fromMilliseconds(clock, true);
    const std::int64_t n = t.days % 65536;
    t.toCalendar();
    std::uint16_t state = 0;
    const std::int64_t w = (std::int64_t{t.month} * t.year * t.days) % 7;
    if (w == 1 && t.hours > 20) state |= kWeatherB;
    if (w == 2 && t.hours < 7) state |= kWeatherB;
    if (w == 3) state |= kWeatherA;
    if ((w == 5 || w == 6) && (t.hours % 2 == 0 || t.hours % 3 == 0 || t.hours % 5 == 0)) state |= kOvercast;
    const bool night = t.isNight();
    if (night) {
        state |= kNight;
        state &= static_cast<std::uint16_t>(~kWeatherA);
    }
    if (t.isDawn()) {
        state |= kDawn;
    } else if (t.isDusk()) {
        state |= kDusk;
    }
    const std::int64_t m = ((t.hours < 12 ? n : n + 1) % 29) - 14;
    const auto moon = static_cast<std::int32_t>(std::trunc(static_cast<float>(std::llabs(m)) * 2.0f / 7.0f + 0.5f));
    state |= static_cast<std::uint16_t>((moon & 0xF) << 1);
    skyState = state;

    const float f = (state & kOvercast) != 0 ? 0.7f : 1.0f;
    if ((state & kDawn) != 0) {
        sun = skyColour(124, 124, 115);
    } else if ((state & kDusk) != 0) {
        sun = skyColour(134, 115, 70);
    } else if ((state & kNight) != 0) {
        sun = scaled(skyColour(55, 60, 96), (static_cast<float>(moon) / 11.0f + 1.0f) * f);
    } else {
        sun = scaled(skyColour(250, 250, 250), f);
    }
    float k = 0.45f;
    if (night) {
        k = static_cast<float>(4 - moon) * 0.1f + 0.5f;
    } else if ((state & (kOvercast | kWeatherA | kWeatherB)) != 0) {
        k = 0.65f;
    }
    ambient = scaled(sun, k);
}

void World::updateTimeOfDay(std::int64_t clock, MapManager& target) {
    ColorVector sun;
    ColorVector ambient;
    computeSky(clock, sun, ambient);
    target.setLightColor(easeToward(target.getLightColor(), sun));
    target.setAmbientColor(easeToward(target.getAmbientColor(), ambient));
}

void World::initTimeOfDay() {
    if (editorOpen != 0) gameClock = 0;
    // A saved game that carried its continuation state has the clock-derived
    // fields (periodic update, countdown end, early-campaign flag, sky state
    // and the eased colours) as the running game had them: working them out
    // again from the clock would let a reload light the map differently.
    const bool continuing = saveGameMode && continuationRestored_;
    continuationRestored_ = false;
    if (multiplayer != 0 && !continuing) lastPeriodicUpdate = gameClock;
    if (forceStartHour != 0) {
        if (startHour < 0) alwaysDark = 1;
        if (!saveGameMode) {
            const std::int32_t target = std::clamp(startHour, 0, 23);
            const std::int32_t hour = calendarOf(gameClock).hours;
            gameClock =
                GameTime::advanceClock(gameClock, GameTime::gameHoursToClock(target - hour + (hour > target ? 24 : 0)));
        }
    }
    if (continuing) {
        missionHasLightColours = false;
        return;
    }
    if (multiplayer != 0 && gameSettings.gameTimeLimit > 0.0f) {
        countdownEnd = gameClock + static_cast<std::int64_t>(gameSettings.gameTimeLimit * 1000.0f);
    }
    // Three days of the game's calendar, not of the clock's milliseconds: the
    // clock runs at a third of game time, so this is a day of clock time.
    earlyCampaign = multiplayer == 0 && gameClock < GameTime::gameHoursToClock(3 * 24) ? 1 : 0;
    // A single-player mission with its own colours keeps them while it is
    // continued from a saved game, unless the world map has just entered it.
    const bool keepColours =
        multiplayer == 0 && missionHasLightColours && !CampaignServices::get().missionEntered() && saveGameMode;
    if (!keepColours) {
        ColorVector sun;
        ColorVector ambient;
        computeSky(gameClock, sun, ambient);
        map.setLightColor(sun);
        map.setAmbientColor(ambient);
        updateTimeOfDay(gameClock, map);
    }
    missionHasLightColours = false;
}
