// The World's lights on the drawn map: a generated map drawn by the software
// render with the World as the map's light manager, with and without lights
// placed in the mission, and against lights that compute the colour they cast
// straight from the rules, handed to the map by a light manager of the test.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapLightManager.h"
#include "engine/render/RenderOptions.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/unusable/Light.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDir.h"

namespace {

/// A point light as the rules spell it out, written apart from the entity.
class ReferenceLight : public MapEntity, public LightSource {
public:
    ReferenceLight(Vector3 at, float radius, ColorVector colour) : radius_(radius), colour_(colour) {
        setWorldPosition(at);
    }
    float reachSquared() const override { return radius_ * radius_; }
    // Light fades with the square of the distance: with radius 9 and d2 20.25, half the radius
    // away, f is 1 - 20.25 / 81 = 0.75, so a red of 0.9 arrives as 0.675. Beyond the radius the
    // result is black.
    ColorVector emittedLight(const Vector3& point, float d2) const override {
        const float r2 = radius_ * radius_;
        if (d2 > r2) return ColorVector();
        // An arc is the full opening in degrees of a cone around the +z axis, so half of it is
        // compared: 100 keeps points up to 50 degrees off the axis. An arc of 0 means no cone, and
        // the light shines all round.
        if (arc > 0) {
            const Vector3 v = (point - worldPosition()).normalised();
            const Vector3 a(0.0f, 0.0f, 1.0f);
            const float q = v.dot(a) / (a.length() * v.length());
            // acos is undefined outside -1..1, which rounding can just overstep, and a NaN fails
            // both comparisons. Either way the angle counts as 0, which puts the point inside the
            // cone.
            const float degrees = q >= -1.0f && q <= 1.0f ? std::acos(q) * 57.29578f : 0.0f;
            if (degrees > static_cast<float>(arc) * 0.5f) return ColorVector();
        }
        // The pictures are compared pixel for pixel, so the order of the float operations matters:
        // multiplying by 1 / r2 can round differently from dividing by r2.
        const float f = 1.0f - d2 * (1.0f / r2);
        // Each letter after 'a' takes off 0.04: 'k' is ten letters on and gives 1 - 0.4 = 0.6.
        // Zero, for no letter, leaves the colour at full strength.
        const float k = letter == 0 ? 1.0f : 1.0f - static_cast<float>(letter - 'a') * 0.04f;
        const ColorVector c(colour_.r * k, colour_.g * k, colour_.b * k);
        return ColorVector(c.r * f, c.g * f, c.b * f);
    }
    std::int32_t arc = 0;
    char letter = 0;

private:
    float radius_;
    ColorVector colour_;
};

// Hands over its whole list as point lights, with no check of the view and no tints, so a picture
// drawn with it depends on the reference formula alone.
class ReferenceLights : public MapLightManager {
public:
    void collectLights(Render*, std::vector<MapEntity*>& points, std::vector<MapEntity*>& tints,
                       std::int32_t) override {
        points.clear();
        tints.clear();
        // Taken by reference because the map gets pointers to the elements themselves; the address
        // of a loop copy would dangle.
        for (ReferenceLight& light : lights) points.push_back(&light);
    }
    // Lights are held by value, so adding one may move the others. Fill the list before drawing,
    // while no collected pointers are in use.
    std::vector<ReferenceLight> lights;
};

// One description feeds both placeLight and the reference lights, so the two pictures start from
// the same numbers. Zero in arc or letter means no cone or no dimming.
struct LightSpec {
    Vector3 at;
    float radius;
    ColorVector colour;
    std::int32_t arc;
    char letter;
};

// Three lights over the generated map: a plain one, a cone, a dimmed one.
const LightSpec kLights[] = {
    {{30.0f, 2.0f, 30.0f}, 9.0f, {0.9f, 0.6f, 0.3f}, 0, 0},
    {{40.0f, 3.0f, 26.0f}, 12.0f, {0.2f, 0.5f, 1.0f}, 100, 0},
    {{24.0f, 1.0f, 40.0f}, 7.0f, {1.0f, 1.0f, 1.0f}, 0, 'k'},
};

class MapLightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        RenderOptions::resetForTests();
        MapDrawOptions::current().dynamicShadow = false;
        render = rendertest::patternMapRender(folder.path(), world->map, 1, 700);
        // With the light colour at black, the weak ambient light leaves room below full brightness
        // for the placed lights to show.
        world->map.setAmbientColor(ColorVector(0.15f, 0.15f, 0.15f));
        world->map.setLightColor(ColorVector(0.0f, 0.0f, 0.0f));
        const Point centre = world->map.projection().worldToScreen(Vector3(32.0f, 0.0f, 32.0f));
        // A window of 400 by 300 pixels around the point the three lights of kLights stand near.
        view = Rect(centre.x - 200, centre.y - 150, centre.x + 200, centre.y + 150);
    }
    void TearDown() override {
        // Members are destroyed in reverse order, the render before the world, so the map is
        // detached while both still exist.
        world->map.setRender(nullptr);
        MapDrawOptions::resetForTests();
        fileManager().resetForTests();
    }

    /// One frame of the map with the light manager, as the map window draws it.
    std::vector<Color> draw(MapLightManager* lights) {
        Image32 picture(Point(static_cast<std::int32_t>(view.width()), static_cast<std::int32_t>(view.height())));
        render->setViewAtOrigin(view);
        Status status;
        world->map.preRender(render.get(), nullptr, ++frameTick, lights, {}, status);
        DrawContext context(&picture, Rect(0, 0, picture.width(), picture.height()));
        render->setTarget(&context);
        render->beginTarget();
        world->map.render(render.get(), status);
        render->endTarget();
        // The context is local to this call, so the render must not keep it as its target.
        render->setTarget(nullptr);
        ImageLock lock(picture);
        // Pixels are stored row by row, so equal indices in two frames mean the same place on
        // screen.
        std::vector<Color> pixels;
        for (std::int32_t y = 0; y < picture.height(); ++y) {
            for (std::int32_t x = 0; x < picture.width(); ++x) pixels.push_back(picture.getPixel(Point(x, y)));
        }
        return pixels;
    }

    // A total can hide pixels that got darker, so it only serves to show that the reference lights
    // add something.
    static std::int64_t brightness(const std::vector<Color>& pixels) {
        std::int64_t sum = 0;
        for (const Color& c : pixels) sum += c.r + c.g + c.b;
        return sum;
    }

    Light* placeLight(const LightSpec& spec) {
        Light* light = Light::createRegistered();
        light->setWorldPosition(spec.at);
        light->radius = spec.radius;
        light->colour1 = spec.colour;
        light->useArc = spec.arc != 0;
        light->arc = spec.arc;
        if (spec.letter != 0) light->intensityString = String(std::string(1, spec.letter).c_str());
        // Runs after the fields are set and before start, so what it derives comes from the radius
        // and arc of the spec.
        light->deriveReach();
        light->start();
        return light;
    }

    testsupport::TempDir folder;
    worldtest::ScopedWorld world;
    Ref<SoftwareRender> render;
    Rect view;
    std::int32_t frameTick = 0;
};

TEST_F(MapLightingTest, aLightPlacedInTheMissionLightsTheMapAroundIt) {
    const std::vector<Color> dark = draw(&*world);
    // The light comes from a template file, as a placed light of a mission is read.
    Light* made = placeLight(kLights[0]);
    // Nothing is drawn with this light, so the new radius matters only through the bytes written
    // next.
    made->radius = 14.0f;
    const std::string bytes = [&] {
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        // EXPECT and not ASSERT: a fatal assertion does a bare return, which a lambda returning a
        // string cannot have.
        EXPECT_TRUE(writeEntityFile(out, made->getHandle()));
        return std::string(file->text().c_str(), file->text().length());
    }();
    made->remove();
    world->flushDeletedEntities();
    ASSERT_EQ(world->lightCount, 0);
    EXPECT_EQ(draw(&*world), dark) << "a removed light lights nothing";

    folder.write("entities/lamp.ent", bytes);
    const EntityHandle lamp = createEntityFromFile(String("entities/lamp.ent"), -1);
    ASSERT_NE(liveEntity(lamp), nullptr);
    ASSERT_EQ(world->lightCount, 1);
    const std::vector<Color> lit = draw(&*world);
    ASSERT_EQ(lit.size(), dark.size());
    std::size_t brighter = 0, darker = 0;
    // Compared pixel by pixel, because a sum would let brighter pixels cover up darker ones.
    for (std::size_t i = 0; i < lit.size(); ++i) {
        const int a = lit[i].r + lit[i].g + lit[i].b;
        const int b = dark[i].r + dark[i].g + dark[i].b;
        brighter += a > b ? 1 : 0;
        darker += a < b ? 1 : 0;
    }
    EXPECT_GT(brighter, 2000u) << "the light reaches many drawn pixels";
    EXPECT_EQ(darker, 0u) << "a light only adds";

    // Switched off it lights nothing again.
    liveEntity(lamp)->setActive(false);
    EXPECT_EQ(draw(&*world), dark);
    liveEntity(lamp)->remove();
}

TEST_F(MapLightingTest, theWorldHandsTheMapTheLitLightsInViewWithFogLightsAmongTheTints) {
    render->setViewAtOrigin(view);
    Light* near = placeLight(kLights[0]);
    Light* fog = placeLight(kLights[1]);
    fog->useFog = true;
    Light* far = placeLight({{300.0f, 0.0f, 300.0f}, 5.0f, {1.0f, 1.0f, 1.0f}, 0, 0});
    Light* off = placeLight(kLights[2]);
    off->setActive(false);
    // Both lists start with a light that belongs in neither, so the result also shows that
    // collectLights empties them first.
    std::vector<MapEntity*> points{far};
    std::vector<MapEntity*> tints{far};
    world->collectLights(render.get(), points, tints, 0);
    EXPECT_EQ(points, std::vector<MapEntity*>{near});
    EXPECT_EQ(tints, std::vector<MapEntity*>{fog});
    // The count takes in the light out of view and the one switched off, unlike the collected
    // lists.
    EXPECT_EQ(world->lightCount, 4);
    for (Light* light : {near, fog, far, off}) light->remove();
}

TEST_F(MapLightingTest, threeLightsOfTheWorldDrawTheSameAsLightsWrittenFromTheRules) {
    const std::vector<Color> dark = draw(&*world);
    ReferenceLights reference;
    for (const LightSpec& spec : kLights) {
        reference.lights.emplace_back(spec.at, spec.radius, spec.colour);
        reference.lights.back().arc = spec.arc;
        reference.lights.back().letter = spec.letter;
    }
    const std::vector<Color> expected = draw(&reference);
    // Without this check two equally dark pictures would pass the comparison below.
    ASSERT_GT(brightness(expected), brightness(dark)) << "the reference lights something";

    std::vector<EntityHandle> placed;
    for (const LightSpec& spec : kLights) placed.push_back(placeLight(spec)->getHandle());
    const std::vector<Color> got = draw(&*world);
    ASSERT_EQ(got.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) differing += got[i] == expected[i] ? 0 : 1;
    EXPECT_EQ(differing, 0u);
    for (EntityHandle handle : placed) liveEntity(handle)->remove();
}

}  // namespace
