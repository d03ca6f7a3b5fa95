#include "SkirmishArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

#include "ArtCanvas.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/map/TileData.h"
#include "engine/map/TileFlags.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"

namespace skirmishart {

namespace {

// ---- Tiles ---------------------------------------------------------------------------------

// The projection's pixels: a map unit is 6 across and 3 up on the ground,
// a unit of height 7.5 up.
constexpr float kAcross = 6.0f;
constexpr float kUp = 3.0f;
constexpr float kHeight = 7.5f;

/// Which face of a box a pixel shows, with the face's own coordinates in map units.
enum class Face { None, Top, Right, Left };

struct TileKindArt {
    const char* path;
    TileSize size;
    TileKind kind;
    TileMaterial material;
    std::uint16_t flags = 0;
};

const TileKindArt kTiles[] = {
    {kGroundTile, {kGroundSide, kGroundHeight, kGroundSide}, TileKind::Floor, TileMaterial::Gravel},
    {kWallXTile, {16, 24, 2}, TileKind::Wall, TileMaterial::Stone},
    {kWallZTile, {2, 24, 16}, TileKind::Wall, TileMaterial::Stone},
    {kDoorTile, {8, 24, 2}, TileKind::Wall, TileMaterial::Wood},
    {kStairTile, {kStairLength, kStairRise, kStairWidth}, TileKind::Stair, TileMaterial::Wood},
    {kLadderTile, {1, kLadderHeight, 4}, TileKind::Wall, TileMaterial::Wood, TileFlag::kClimbable},
    {kRoofTile, {kRoofSide, 2, kRoofDepth}, TileKind::Roof, TileMaterial::Wood},
    {kNoTile, {6, 1, 6}, TileKind::Floor, TileMaterial::Stone},
    {kCorruptTile, {6, 6, 6}, TileKind::Wall, TileMaterial::Stone},
    {kWallNE, {16, 24, 2}, TileKind::Wall, TileMaterial::Stone},
    {kWallSE, {2, 24, 16}, TileKind::Wall, TileMaterial::Stone},
    {kWallSW, {16, 24, 2}, TileKind::Wall, TileMaterial::Stone},
    {kWallNW, {2, 24, 16}, TileKind::Wall, TileMaterial::Stone},
    {kFloorEarth, {6, 1, 6}, TileKind::Floor, TileMaterial::Gravel},
    {kFloorGravel, {6, 1, 6}, TileKind::Floor, TileMaterial::Stone},
};

/// The editor's starter text files: tile sets of the tiles above and a clip of a wall corner.
std::vector<ArtFile> editorStarterFiles() {
    std::string floors = "SavedTileSetV1.0\n";
    for (const char* tile : {kFloorEarth, kFloorGravel}) floors += std::string(tile) + "\n";
    std::string walls = "SavedTileSetV1.0\n";
    for (const char* tile : {kWallNE, kWallSE, kWallSW, kWallNW}) walls += std::string(tile) + "\n";
    std::string clip = "SavedClipV1.4\r\n";
    clip += std::string("Integer3( 0, 128, 0 ) \"") + kWallNE + "\"\r\n";
    clip += std::string("Integer3( 16, 128, 2 ) \"") + kWallSE + "\"\r\n";
    return {{kFloorTileSet, floors}, {kWallTileSet, walls}, {kWallClip, clip}};
}

Point footOf(const TileSize& s) {
    return Point(static_cast<std::int32_t>(kAcross) * s.z,
                 static_cast<std::int32_t>(kUp * static_cast<float>(s.x + s.z) + kHeight * static_cast<float>(s.y)));
}

Point imageSizeOf(const TileSize& s) { return Point(static_cast<std::int32_t>(kAcross) * (s.x + s.z), footOf(s).y); }

Ref<Tile> makeTile(const TileKindArt& art) {
    Ref<Tile> tile =
        makeRef<Tile>(art.size, footOf(art.size), imageSizeOf(art.size), static_cast<std::uint8_t>(art.material));
    tile->kind = static_cast<std::uint8_t>(art.kind);
    tile->flags = art.flags;
    std::string name = art.path;
    name = name.substr(name.find('/') + 1);
    name.resize(name.size() - 4);
    tile->name = name.c_str();
    return tile;
}

/// The face under a pixel of the box's picture, and where on it (u across, v up, map units).
Face faceAt(const TileSize& s, const Point& foot, std::int32_t px, std::int32_t py, float& u, float& v) {
    const float sx = static_cast<float>(px - foot.x) + 0.5f;
    const float sy = static_cast<float>(py - foot.y) + 0.5f;
    const float top = kHeight * static_cast<float>(s.y);
    // The top face: x - z and x + z from the pixel.
    const float difference = sx / kAcross;
    const float sum = -(sy + top) / kUp;
    const float x = (sum + difference) * 0.5f;
    const float z = (sum - difference) * 0.5f;
    if (x >= 0.0f && z >= 0.0f && x <= s.x && z <= s.z) {
        u = x;
        v = z;
        return Face::Top;
    }
    if (sx >= 0.0f) {
        // The face at z = 0, on the right of the near corner.
        u = sx / kAcross;
        v = (-sy - kUp * u) / kHeight;
        if (u <= s.x && v >= 0.0f && v <= s.y) return Face::Right;
    } else {
        u = -sx / kAcross;
        v = (-sy - kUp * u) / kHeight;
        if (u <= s.z && v >= 0.0f && v <= s.y) return Face::Left;
    }
    return Face::None;
}

/// A painter's answer for a face point left clear: what lies behind shows through.
constexpr std::uint8_t kUnpainted = 0xFF;

/// Paints each pixel of a box's picture with the colour the painter gives its face point.
Canvas paintBox(const TileSize& s,
                const std::function<std::uint8_t(Face, float, float, std::int32_t, std::int32_t)>& painter) {
    const Point size = imageSizeOf(s);
    const Point foot = footOf(s);
    Canvas canvas(size.x, size.y);
    for (std::int32_t y = 0; y < size.y; ++y) {
        for (std::int32_t x = 0; x < size.x; ++x) {
            float u = 0.0f, v = 0.0f;
            const Face face = faceAt(s, foot, x, y, u, v);
            if (face == Face::None) continue;
            const std::uint8_t colour = painter(face, u, v, x, y);
            if (colour != kUnpainted) canvas.set(x, y, colour);
        }
    }
    return canvas;
}

/// Packed earth with speckles of grass and grit; darker sides.
Canvas groundPicture(const TileSize& s, Ref<Palette>& palette) {
    const std::vector<Color> top = groundTopColours();
    palette = paletteOf({Color(0, 0, 0, 0), top[0], top[1], top[2], top[3], rgb(72, 62, 44), rgb(58, 50, 36)});
    return paintBox(s, [](Face face, float u, float v, std::int32_t x, std::int32_t y) -> std::uint8_t {
        if (face == Face::Right) return 5;
        if (face == Face::Left) return 6;
        // The tile's rim stays plain so neighbours join without a seam of speckles.
        const std::uint32_t h = hash(static_cast<std::int32_t>(u * 4.0f), static_cast<std::int32_t>(v * 4.0f), 7u);
        if (u < 0.25f || v < 0.25f) return 2;
        if (h % 11 == 0) return 3;
        if (h % 13 == 0) return 4;
        return (x / 3 + y) % 7 == 0 ? 2 : 1;
    });
}

}  // namespace

std::vector<Color> groundTopColours() {
    return {rgb(112, 104, 72), rgb(96, 90, 60), rgb(86, 112, 58), rgb(132, 124, 92)};
}

namespace {

/// Courses of stone blocks on the sides, a flat cap on top.
Canvas wallPicture(const TileSize& s, Ref<Palette>& palette) {
    palette = paletteOf({Color(0, 0, 0, 0), rgb(150, 146, 138), rgb(120, 116, 110), rgb(96, 92, 88), rgb(70, 68, 64),
                         rgb(170, 166, 160)});
    return paintBox(s, [](Face face, float u, float v, std::int32_t, std::int32_t) -> std::uint8_t {
        if (face == Face::Top) return 5;
        const auto course = static_cast<std::int32_t>(v / 3.0f);
        const float shifted = u + (course % 2 == 0 ? 0.0f : 2.0f);
        const bool joint = std::fmod(v, 3.0f) < 0.35f || std::fmod(shifted, 4.0f) < 0.3f;
        if (joint) return 4;
        return face == Face::Right ? 2 : 3;
    });
}

/// Planks in a frame of stone, a handle on the near face; open, the frame alone.
Canvas doorPicture(const TileSize& s, Ref<Palette>& palette, bool shut = true) {
    palette = paletteOf({Color(0, 0, 0, 0), rgb(124, 84, 48), rgb(100, 66, 38), rgb(70, 46, 26), rgb(96, 92, 88),
                         rgb(200, 180, 90), rgb(170, 166, 160)});
    const float width = s.x;
    const float height = s.y;
    return paintBox(s, [width, height, shut](Face face, float u, float v, std::int32_t, std::int32_t) -> std::uint8_t {
        if (face == Face::Top) return 6;
        if (face == Face::Left) return 4;
        // The frame: a post on each side and a lintel.
        if (u < 1.0f || u > width - 1.0f || v > height - 4.0f) return 4;
        // Open, the doorway shows the room behind it, and a click there falls through to the ground.
        if (!shut) return kUnpainted;
        const float dx = u - (width - 2.2f);
        const float dy = v - 9.0f;
        if (dx * dx + dy * dy < 0.35f) return 5;
        if (std::fmod(u - 1.0f, 1.5f) < 0.2f) return 3;
        return static_cast<std::int32_t>((u - 1.0f) / 1.5f) % 2 == 0 ? 1 : 2;
    });
}

/// A door standing in a wall along x, as tall as the wall and drawn as the door
/// tile is: shut, its planks; open, only its frame. A door entity shows and is
/// picked through its sprite: without one it stood unseen and could not be used.
std::string doorSpriteBytes() {
    const TileSize size{kDoorWidth, kDoorHeight, kDoorDepth};
    Ref<Palette> palette;
    const Canvas shut = doorPicture(size, palette);
    const Canvas open = doorPicture(size, palette, false);
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(static_cast<std::uint8_t>(size.x), static_cast<std::uint8_t>(size.y),
                           static_cast<std::uint8_t>(size.z));
    sprite->setFootPosition(footOf(size));
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("door"));
    animation->resize(2, 1);
    animation->palette(0).colors() = palette->colors();
    for (std::int32_t frame = 0; frame < 2; ++frame) {
        const Canvas& picture = frame == 0 ? shut : open;
        SpriteCell* cell = animation->cell(frame, 0);
        cell->extents = Rect(0, 0, picture.width(), picture.height());
        cell->parts[0].image = picture.image(animation->paletteRef(0));
    }
    sprite->addAnimation(animation.get());
    const auto add = [&sprite](const char* name, std::vector<std::int16_t> frames) {
        SpriteSequence sequence;
        sequence.name = String(name);
        sequence.animation = 0;
        sequence.steps.assign(frames.size(), 0.0f);
        sequence.frames = std::move(frames);
        sprite->addSequence(sequence);
    };
    add("default", {0});
    add("Closed", {0});
    for (const char* side : {"In", "Out"}) {
        add((std::string("Opening") + side).c_str(), {0, 1});
        add((std::string("Opened") + side).c_str(), {1});
        add((std::string("Closing") + side).c_str(), {1, 0});
    }
    add("Death", {1});
    return spriteText(*sprite);
}

/// A plank step: boards across the tread, a darker riser.
Canvas stairPicture(const TileSize& s, Ref<Palette>& palette) {
    palette = paletteOf({Color(0, 0, 0, 0), rgb(150, 108, 64), rgb(128, 90, 52), rgb(92, 62, 34), rgb(76, 50, 28)});
    return paintBox(s, [](Face face, float, float v, std::int32_t, std::int32_t) -> std::uint8_t {
        if (face == Face::Right) return 3;
        if (face == Face::Left) return 4;
        return std::fmod(v, 2.0f) < 0.3f ? 3 : (static_cast<std::int32_t>(v / 2.0f) % 2 == 0 ? 1 : 2);
    });
}

/// Two rails and rungs on the west face, the rest open.
Canvas ladderPicture(const TileSize& s, Ref<Palette>& palette) {
    palette = paletteOf({Color(0, 0, 0, 0), rgb(140, 100, 58), rgb(104, 72, 40)});
    const float width = s.z;
    return paintBox(s, [width](Face face, float u, float v, std::int32_t, std::int32_t) -> std::uint8_t {
        if (face != Face::Left) return 0;
        if (u < 0.6f || u > width - 0.6f) return 1;
        return std::fmod(v, 1.5f) < 0.35f ? 2 : 0;
    });
}

/// Rows of shingles on top, a plain fascia round the edge.
Canvas roofPicture(const TileSize& s, Ref<Palette>& palette) {
    palette = paletteOf({Color(0, 0, 0, 0), rgb(150, 64, 48), rgb(124, 50, 38), rgb(96, 40, 30), rgb(80, 56, 36)});
    return paintBox(s, [](Face face, float u, float v, std::int32_t, std::int32_t) -> std::uint8_t {
        if (face != Face::Top) return 4;
        const auto row = static_cast<std::int32_t>(u / 2.0f);
        const float shifted = v + (row % 2 == 0 ? 0.0f : 1.0f);
        if (std::fmod(u, 2.0f) < 0.3f || std::fmod(shifted, 2.0f) < 0.2f) return 3;
        return row % 3 == 0 ? 2 : 1;
    });
}

std::string tileFileBytes(const TileKindArt& art) {
    Ref<Tile> tile = makeTile(art);
    Ref<Palette> palette;
    Canvas canvas(0, 0);
    if (std::strcmp(art.path, kGroundTile) == 0 || art.kind == TileKind::Floor) {
        canvas = groundPicture(art.size, palette);
    } else if (std::strcmp(art.path, kDoorTile) == 0) {
        canvas = doorPicture(art.size, palette);
    } else if (art.kind == TileKind::Stair) {
        canvas = stairPicture(art.size, palette);
    } else if (art.kind == TileKind::Roof) {
        canvas = roofPicture(art.size, palette);
    } else if ((art.flags & TileFlag::kClimbable) != 0) {
        canvas = ladderPicture(art.size, palette);
    } else {
        canvas = wallPicture(art.size, palette);
    }
    TileData data;
    data.addFrame(canvas.image(palette).get(), TileFrameOffset{});
    data.setPalette(palette.get());
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        tile->write(out);
        data.write(out);
        if (!out.good()) return std::string();
    }
    const String& text = file->text();
    return std::string(text.c_str(), text.length());
}

// ---- The fighter ---------------------------------------------------------------------------

constexpr std::int32_t kDirections = 8;
constexpr std::int32_t kCellWidth = 64;
constexpr std::int32_t kCellHeight = 76;
/// The feet's pixel in every cell.
constexpr std::int32_t kFootX = 32;
constexpr std::int32_t kFootY = 60;
/// Pixels a unit of the figure's own frame spans across the screen.
constexpr float kFigureScale = 0.75f;
/// World units a walk frame moves.
constexpr float kStep = 0.5f;
/// The sprite frame list's code for an impact frame with a hot spot.
constexpr std::int16_t kImpactWithData = -43;
/// The frame list code that sounds the attack (the weapon's or the body's own).
constexpr std::int16_t kAttackSound = -44;
/// The frame list code that starts an action's own sound.
constexpr std::int16_t kSoundStart = -44;
/// The frame list code at which a reaching hand takes the item up.
constexpr std::int16_t kPickUpFrame = -45;

enum Colour : std::uint8_t {
    Outline = 1,
    Uniform,
    UniformDark,
    Skin,
    Helmet,
    Rifle,
    Boots,
    Flash,
    Blood,
    FlashCore,
    Trim,
    Visor,
    Hair
};

FigureLook fighterLook() {
    FigureLook look;
    look.colours = {0x181816, 0x587442, 0x3C542E, 0xDEB68C, 0x465C3A, 0x2C2C30, 0x382A1E, 0xFFDC50, 0x961614, 0xFFFFD2};
    return look;
}

Ref<Palette> lookPalette(const FigureLook& look) {
    Ref<Palette> palette = makeRef<Palette>();
    palette->colors().push_back(Color(0, 0, 0, 0));
    for (const std::uint32_t c : look.colours) {
        palette->colors().push_back(
            rgb(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)));
    }
    return palette;
}

/// A point of the figure's own frame: ahead, to its right and up.
struct Joint {
    float ahead = 0.0f;
    float right = 0.0f;
    float up = 0.0f;
};

Joint mix(const Joint& a, const Joint& b, float t) {
    return Joint{a.ahead + (b.ahead - a.ahead) * t, a.right + (b.right - a.right) * t, a.up + (b.up - a.up) * t};
}

/// Where the figure's parts are in one frame.
struct Pose {
    Joint footLeft, footRight, kneeLeft, kneeRight, hip, shoulder, head;
    Joint gripBack, handNear, muzzle;
    float headRadius = 5.0f;
    bool flash = false;
    bool blood = false;
};

Pose mix(const Pose& a, const Pose& b, float t) {
    Pose p;
    p.footLeft = mix(a.footLeft, b.footLeft, t);
    p.footRight = mix(a.footRight, b.footRight, t);
    p.kneeLeft = mix(a.kneeLeft, b.kneeLeft, t);
    p.kneeRight = mix(a.kneeRight, b.kneeRight, t);
    p.hip = mix(a.hip, b.hip, t);
    p.shoulder = mix(a.shoulder, b.shoulder, t);
    p.head = mix(a.head, b.head, t);
    p.gripBack = mix(a.gripBack, b.gripBack, t);
    p.handNear = mix(a.handNear, b.handNear, t);
    p.muzzle = mix(a.muzzle, b.muzzle, t);
    p.headRadius = a.headRadius + (b.headRadius - a.headRadius) * t;
    return p;
}

Pose standing() {
    Pose p;
    p.footLeft = {0, -3, 0};
    p.footRight = {0, 3, 0};
    p.kneeLeft = {1, -3, 12};
    p.kneeRight = {1, 3, 12};
    p.hip = {0, 0, 22};
    p.shoulder = {0, 0, 36};
    p.head = {1, 0, 43};
    p.gripBack = {2, 3, 32};
    p.handNear = {10, 2, 33};
    p.muzzle = {22, 2, 34};
    return p;
}

Pose crouching() {
    Pose p;
    p.footLeft = {4, -3, 0};
    p.footRight = {-4, 3, 0};
    p.kneeLeft = {9, -3, 9};
    p.kneeRight = {1, 3, 3};
    p.hip = {-3, 0, 13};
    p.shoulder = {1, 0, 26};
    p.head = {3, 0, 33};
    p.gripBack = {3, 3, 23};
    p.handNear = {11, 2, 24};
    p.muzzle = {23, 2, 25};
    return p;
}

Pose lyingProne() {
    Pose p;
    p.footLeft = {-24, -4, 1};
    p.footRight = {-24, 4, 1};
    p.kneeLeft = {-15, -3, 1};
    p.kneeRight = {-15, 3, 1};
    p.hip = {-8, 0, 2};
    p.shoulder = {6, 0, 3};
    p.head = {12, 0, 5};
    p.headRadius = 4.5f;
    p.gripBack = {8, 3, 3};
    p.handNear = {14, 2, 3};
    p.muzzle = {28, 2, 3};
    return p;
}

/// Dead on the back, the rifle dropped beside.
Pose lyingDead() {
    Pose p;
    p.footLeft = {4, -4, 0};
    p.footRight = {4, 5, 0};
    p.kneeLeft = {-3, -3, 2};
    p.kneeRight = {-3, 4, 2};
    p.hip = {-9, 0, 2};
    p.shoulder = {-22, 0, 3};
    p.head = {-28, 1, 4};
    p.headRadius = 4.5f;
    p.gripBack = {0, 10, 1};
    p.handNear = {4, 10, 1};
    p.muzzle = {16, 11, 1};
    return p;
}

/// A walk frame of a pose: the feet and knees swing, the body bobs.
Pose stepping(Pose p, std::int32_t frame, float swing) {
    const float s = std::sin(static_cast<float>(frame) * kTwoPi / 4.0f) * swing;
    p.footLeft.ahead += s;
    p.footRight.ahead -= s;
    p.kneeLeft.ahead += s * 0.6f;
    p.kneeRight.ahead -= s * 0.6f;
    const float bob = frame % 2 == 1 ? -1.0f : 0.0f;
    for (Joint* j : {&p.hip, &p.shoulder, &p.head, &p.gripBack, &p.handNear, &p.muzzle}) j->up += bob;
    return p;
}

/// A crawl frame: the knees and elbows take turns.
Pose crawling(Pose p, std::int32_t frame) {
    const float s = std::sin(static_cast<float>(frame) * kTwoPi / 4.0f) * 3.0f;
    p.kneeLeft.ahead += s;
    p.kneeRight.ahead -= s;
    p.footLeft.ahead += s * 0.5f;
    p.footRight.ahead -= s * 0.5f;
    p.handNear.ahead += s * 0.5f;
    return p;
}

/// An attack frame: aim, fire (the muzzle flash), recoil.
Pose firing(Pose p, std::int32_t frame) {
    if (frame == 1) p.flash = true;
    if (frame == 2) {
        for (Joint* j : {&p.gripBack, &p.handNear, &p.muzzle}) {
            j->ahead -= 2.0f;
            j->up += 1.0f;
        }
        p.shoulder.ahead -= 1.0f;
        p.head.ahead -= 1.0f;
    }
    return p;
}

/// A reach with the near hand to a point, the rifle held on in the other.
Pose reaching(Pose p, const Joint& to, float t) {
    p.handNear = mix(p.handNear, to, t);
    return p;
}

/// A dodge: the body ducks aside, towards its right (side 1) or left (-1).
Pose dodging(Pose p, float side, std::int32_t frame) {
    const float lean = (frame == 1 ? 5.0f : 2.5f) * side;
    const float duck = frame == 1 ? 2.0f : 1.0f;
    for (Joint* j : {&p.shoulder, &p.head, &p.gripBack, &p.handNear, &p.muzzle}) {
        j->right += lean;
        j->up -= duck;
    }
    p.hip.right += lean * 0.4f;
    return p;
}

/// Screen pixels of a joint for a figure whose heading is direction
/// eighths of a turn: ahead is (sin, cos) on the map's x and z.
void project(const Joint& j, std::int32_t direction, float& sx, float& sy) {
    const float heading = static_cast<float>(direction) * kTwoPi / static_cast<float>(kDirections);
    const float s = std::sin(heading);
    const float c = std::cos(heading);
    const float x = j.ahead * s + j.right * c;
    const float z = j.ahead * c - j.right * s;
    sx = static_cast<float>(kFootX) + (x - z) * kFigureScale;
    sy = static_cast<float>(kFootY) - (x + z) * kFigureScale * 0.5f - j.up;
}

/// How near the viewer a joint is: nearer ones are drawn later.
float nearness(const Joint& j, std::int32_t direction) {
    const float heading = static_cast<float>(direction) * kTwoPi / static_cast<float>(kDirections);
    const float s = std::sin(heading);
    const float c = std::cos(heading);
    return -((j.ahead * s + j.right * c) + (j.ahead * c - j.right * s));
}

/// A joint moved in the figure's own frame.
Joint moved(const Joint& j, float ahead, float right, float up) {
    return Joint{j.ahead + ahead, j.right + right, j.up + up};
}

/// One stroke of a figure, from a to b, and how near the viewer it lies.
struct FigurePart {
    Joint a, b;
    float radius;
    std::uint8_t colour;
    float depth;
};

FigurePart figurePart(const Joint& a, const Joint& b, float radius, std::uint8_t colour, float bias,
                      std::int32_t direction) {
    return FigurePart{a, b, radius, colour, (nearness(a, direction) + nearness(b, direction)) * 0.5f + bias};
}

/// The parts from the farthest to the nearest: the silhouette's outline
/// first, then every part over it.
void paintParts(Canvas& canvas, std::vector<FigurePart>& parts, std::int32_t direction) {
    std::stable_sort(parts.begin(), parts.end(),
                     [](const FigurePart& l, const FigurePart& r) { return l.depth < r.depth; });
    for (const bool outline : {true, false}) {
        for (const FigurePart& p : parts) {
            float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
            project(p.a, direction, x0, y0);
            project(p.b, direction, x1, y1);
            canvas.stroke(x0, y0, x1, y1, outline ? p.radius + 1.0f : p.radius,
                          outline ? std::uint8_t{Outline} : p.colour);
        }
    }
}

// A beast's poses use the same joints: hip and shoulder are the back's two
// ends, the knees and feet its hind legs, gripBack and handNear its fore
// feet and muzzle the tip of its tail.

Pose beastStanding() {
    Pose p;
    p.hip = {-9, 0, 14};
    p.shoulder = {8, 0, 15};
    p.head = {15, 0, 21};
    p.headRadius = 4.0f;
    p.kneeLeft = {-11, -3, 7};
    p.kneeRight = {-11, 3, 7};
    p.footLeft = {-9, -3, 0};
    p.footRight = {-9, 3, 0};
    p.gripBack = {8, -3, 0};
    p.handNear = {8, 3, 0};
    p.muzzle = {-18, 0, 19};
    return p;
}

/// Stalking: the body low, the head forward and down.
Pose beastCrouching() {
    Pose p = beastStanding();
    p.hip.up = 10;
    p.shoulder.up = 9;
    p.head = {15, 0, 12};
    p.kneeLeft = {-12, -3, 4};
    p.kneeRight = {-12, 3, 4};
    p.gripBack.ahead = 10;
    p.handNear.ahead = 10;
    p.muzzle = {-18, 0, 10};
    return p;
}

/// Lying down, the hind legs tucked in and the fore paws stretched out.
Pose beastLying() {
    Pose p;
    p.hip = {-9, 0, 4};
    p.shoulder = {7, 0, 5};
    p.head = {13, 0, 9};
    p.headRadius = 4.0f;
    p.kneeLeft = {-4, -4, 2};
    p.kneeRight = {-4, 4, 2};
    p.footLeft = {-1, -4, 1};
    p.footRight = {-1, 4, 1};
    p.gripBack = {15, -2, 1};
    p.handNear = {15, 2, 1};
    p.muzzle = {-18, 3, 1};
    return p;
}

/// Dead on its side, the legs stiff.
Pose beastDead() {
    Pose p;
    p.hip = {-9, 0, 3};
    p.shoulder = {7, 0, 3};
    p.head = {14, 2, 3};
    p.headRadius = 4.0f;
    p.kneeLeft = {-10, 6, 3};
    p.kneeRight = {-8, 7, 2};
    p.footLeft = {-10, 11, 2};
    p.footRight = {-7, 12, 1};
    p.gripBack = {7, 11, 2};
    p.handNear = {9, 12, 1};
    p.muzzle = {-18, 4, 1};
    return p;
}

/// A pace: the legs move in diagonal pairs, shorter than a fighter's strides,
/// the back bobs and the tail swings.
Pose beastStepping(Pose p, std::int32_t frame, float swing) {
    const float s = std::sin(static_cast<float>(frame) * kTwoPi / 4.0f) * (swing * 0.8f);
    p.footLeft.ahead += s;
    p.kneeLeft.ahead += s * 0.6f;
    p.handNear.ahead += s;
    p.footRight.ahead -= s;
    p.kneeRight.ahead -= s * 0.6f;
    p.gripBack.ahead -= s;
    p.muzzle.right += s * 0.4f;
    const float bob = frame % 2 == 1 ? -1.0f : 0.0f;
    for (Joint* j : {&p.hip, &p.shoulder, &p.head, &p.muzzle}) j->up += bob;
    return p;
}

/// Creeping on the belly: the fore paws take turns.
Pose beastCreeping(Pose p, std::int32_t frame) {
    const float s = std::sin(static_cast<float>(frame) * kTwoPi / 4.0f) * 2.0f;
    p.gripBack.ahead += s;
    p.handNear.ahead -= s;
    p.head.ahead += s * 0.3f;
    return p;
}

/// A bite: the head lunges forward and down, then comes back.
Pose beastBiting(Pose p, std::int32_t frame) {
    if (frame == 1) {
        p.head = moved(p.head, 4.0f, 0.0f, -3.0f);
        p.shoulder.ahead += 1.5f;
    } else if (frame == 2) {
        p.head.ahead -= 1.0f;
    }
    return p;
}

/// Sniffing: the head down to the ground in front, wherever a hand would reach.
Pose beastSniffing(Pose p, const Joint&, float t) {
    p.head = mix(p.head, Joint{p.head.ahead + 3.0f, p.head.right, 3.0f}, t);
    return p;
}

/// A dodge: the front of the body leaps aside.
Pose beastDodging(Pose p, float side, std::int32_t frame) {
    const float lean = (frame == 1 ? 5.0f : 2.5f) * side;
    for (Joint* j : {&p.shoulder, &p.head, &p.gripBack, &p.handNear}) j->right += lean;
    p.hip.right += lean * 0.4f;
    p.muzzle.right -= lean * 0.5f;
    return p;
}

/// The poses a figure's sequences are drawn from: a fighter's or a beast's.
struct Moves {
    Pose (*stand)();
    Pose (*crouch)();
    Pose (*prone)();
    Pose (*dead)();
    Pose (*step)(Pose, std::int32_t, float);
    Pose (*crawl)(Pose, std::int32_t);
    Pose (*fire)(Pose, std::int32_t);
    Pose (*reach)(Pose, const Joint&, float);
    Pose (*dodge)(Pose, float, std::int32_t);
};

constexpr Moves kFighterMoves = {standing, crouching, lyingProne, lyingDead, stepping,
                                 crawling, firing,    reaching,   dodging};
constexpr Moves kBeastMoves = {beastStanding, beastCrouching, beastLying,    beastDead,   beastStepping,
                               beastCreeping, beastBiting,    beastSniffing, beastDodging};

/// A beast's picture: its joints grown by its size, legs and tail behind
/// the body where they are farther than it, the head over everything.
Canvas drawBeast(const Pose& given, std::int32_t direction, const FigureLook& look) {
    Canvas canvas(kCellWidth, kCellHeight);
    const float k = look.size;
    const auto grown = [k](const Joint& j) { return Joint{j.ahead * k, j.right * k, j.up * k}; };
    Pose pose = given;
    for (Joint* j : {&pose.footLeft, &pose.footRight, &pose.kneeLeft, &pose.kneeRight, &pose.hip, &pose.shoulder,
                     &pose.head, &pose.gripBack, &pose.handNear, &pose.muzzle})
        *j = grown(*j);
    const auto part = [direction](const Joint& a, const Joint& b, float radius, std::uint8_t colour, float bias) {
        return figurePart(a, b, radius, colour, bias, direction);
    };
    const float bulk = look.bulk * k;
    const float head = pose.headRadius * look.headScale * k;
    // The snout points the way the head looks from the neck.
    const Joint neck = mix(pose.shoulder, pose.head, 0.5f);
    const Joint nose = moved(pose.head, (pose.head.ahead - neck.ahead) * 0.35f + head * 0.6f, 0.0f,
                             (pose.head.up - neck.up) * 0.15f - head * 0.3f);
    std::vector<FigurePart> parts = {
        part(pose.footLeft, pose.kneeLeft, 1.6f * bulk, UniformDark, 0.0f),
        part(pose.kneeLeft, pose.hip, 2.4f * bulk, UniformDark, 0.0f),
        part(pose.footRight, pose.kneeRight, 1.6f * bulk, UniformDark, 0.0f),
        part(pose.kneeRight, pose.hip, 2.4f * bulk, UniformDark, 0.0f),
        part(pose.shoulder, pose.gripBack, 1.8f * bulk, UniformDark, 0.0f),
        part(pose.shoulder, pose.handNear, 1.8f * bulk, UniformDark, 0.0f),
        part(pose.footLeft, pose.footLeft, 1.8f * bulk, Boots, 0.1f),
        part(pose.footRight, pose.footRight, 1.8f * bulk, Boots, 0.1f),
        part(pose.gripBack, pose.gripBack, 1.8f * bulk, Boots, 0.1f),
        part(pose.handNear, pose.handNear, 1.8f * bulk, Boots, 0.1f),
        part(pose.hip, pose.muzzle, 0.9f * bulk, Hair, 0.2f),
        part(pose.hip, pose.shoulder, 4.6f * bulk, Uniform, 0.5f),
        part(pose.shoulder, pose.head, 2.8f * bulk, Uniform, 0.55f),
        part(pose.head, pose.head, head, Uniform, 0.6f),
        part(pose.head, nose, head * 0.55f, Skin, 0.65f),
    };
    for (const float side : {-1.0f, 1.0f}) {
        const Joint ear = moved(pose.head, -head * 0.3f, side * head * 0.6f, head * 0.9f);
        parts.push_back(part(ear, ear, head * 0.35f, Trim, 0.62f));
    }
    if (look.head == FigureLook::Head::Crest) {
        // Spines along the back, from the neck to the hips.
        for (int i = 0; i < 4; ++i) {
            const Joint root = mix(pose.shoulder, pose.hip, static_cast<float>(i) / 3.0f);
            parts.push_back(part(root, moved(root, -1.5f * k, 0.0f, 4.5f * bulk), 0.8f * k, Helmet, 0.58f));
        }
    }
    if (pose.blood) {
        const Joint ground{pose.shoulder.ahead * 0.5f + pose.hip.ahead * 0.5f, pose.shoulder.right + 3.0f, 0.0f};
        float x = 0.0f, y = 0.0f;
        project(ground, direction, x, y);
        canvas.disc(x, y, 4.0f * k + 1.0f, Blood);
        canvas.disc(x + 3.0f, y + 1.0f, 3.0f * k + 1.0f, Blood);
    }
    paintParts(canvas, parts, direction);
    return canvas;
}

Canvas drawFigure(const Pose& pose, std::int32_t direction, const FigureLook& look) {
    if (look.fourLegged) return drawBeast(pose, direction, look);
    Canvas canvas(kCellWidth, kCellHeight);
    const auto part = [direction](const Joint& a, const Joint& b, float radius, std::uint8_t colour, float bias) {
        return figurePart(a, b, radius, colour, bias, direction);
    };
    const float bulk = look.bulk;
    const float head = pose.headRadius * look.headScale;
    const std::uint8_t legs = look.bareLegs ? std::uint8_t{Skin} : std::uint8_t{UniformDark};
    const std::uint8_t arms = look.bareArms ? std::uint8_t{Skin} : std::uint8_t{Uniform};
    const bool covered = look.head == FigureLook::Head::Sealed || look.head == FigureLook::Head::Sensor;
    std::vector<FigurePart> parts = {
        part(pose.footLeft, pose.kneeLeft, 2.4f * bulk, legs, 0.0f),
        part(pose.kneeLeft, pose.hip, 2.6f * bulk, legs, 0.0f),
        part(pose.footRight, pose.kneeRight, 2.4f * bulk, legs, 0.0f),
        part(pose.kneeRight, pose.hip, 2.6f * bulk, legs, 0.0f),
        part(pose.footLeft, pose.footLeft, 2.6f * bulk, Boots, 0.1f),
        part(pose.footRight, pose.footRight, 2.6f * bulk, Boots, 0.1f),
        part(pose.hip, pose.shoulder, 4.6f * bulk, Uniform, 0.5f),
        part(pose.head, pose.head, head, covered ? std::uint8_t{Helmet} : std::uint8_t{Skin}, 0.6f),
    };
    const Joint crown = moved(pose.head, -0.8f, 0.0f, 1.6f);
    if (look.hair != FigureLook::Hair::None) {
        const Joint nape = moved(pose.head, -1.2f, 0.0f, 0.6f);
        parts.push_back(part(nape, nape, head * 0.85f, Hair, 0.65f));
    }
    if (look.hair == FigureLook::Hair::Long) {
        parts.push_back(
            part(moved(pose.head, -2.0f, 0.0f, 0.0f), moved(pose.head, -2.6f, 0.0f, -6.0f), head * 0.6f, Hair, 0.55f));
    }
    switch (look.head) {
        case FigureLook::Head::Helmet:
            parts.push_back(part(crown, crown, head * 0.85f, Helmet, 0.7f));
            break;
        case FigureLook::Head::Crest:
            parts.push_back(part(moved(pose.head, 1.0f, 0.0f, head * 0.8f), moved(pose.head, -3.0f, 0.0f, head + 1.5f),
                                 1.4f, Helmet, 0.7f));
            break;
        case FigureLook::Head::Sealed: {
            const Joint visor = moved(pose.head, 2.6f, 0.0f, 0.6f);
            parts.push_back(part(visor, visor, head * 0.6f, Visor, 0.65f));
            break;
        }
        case FigureLook::Head::Sensor: {
            const Joint eye = moved(pose.head, 2.8f, 0.0f, 0.3f);
            parts.push_back(part(eye, eye, 1.5f, Visor, 0.65f));
            parts.push_back(part(pose.head, moved(pose.head, -1.0f, 0.0f, head + 3.5f), 0.6f, Trim, 0.55f));
            break;
        }
        case FigureLook::Head::Bare:
            break;
    }
    parts.push_back(part(pose.shoulder, pose.handNear, 2.0f * bulk, arms, 0.2f));
    parts.push_back(part(pose.gripBack, pose.muzzle, 1.3f, Rifle, 0.3f));
    if (look.shoulderPads) {
        for (const float side : {-1.0f, 1.0f}) {
            const Joint pad = moved(pose.shoulder, 0.0f, side * 4.0f * bulk, -0.5f);
            parts.push_back(part(pad, pad, 2.4f * bulk, Trim, 0.55f));
        }
    }
    if (look.chestPlate) {
        parts.push_back(part(moved(mix(pose.hip, pose.shoulder, 0.35f), 2.0f, 0.0f, 0.0f),
                             moved(mix(pose.hip, pose.shoulder, 0.85f), 2.0f, 0.0f, 0.0f), 3.2f * bulk, Trim, 0.5f));
    }
    if (look.belt) {
        parts.push_back(part(pose.hip, mix(pose.hip, pose.shoulder, 0.12f), 4.6f * bulk, Trim, 0.52f));
    }
    if (look.airTank) {
        parts.push_back(part(moved(mix(pose.hip, pose.shoulder, 0.45f), -4.5f, 0.0f, 0.0f),
                             moved(mix(pose.hip, pose.shoulder, 0.95f), -4.5f, 0.0f, 0.0f), 2.6f, Trim, 0.45f));
    }
    if (pose.blood) {
        for (const Joint& at : {pose.shoulder, pose.hip, mix(pose.shoulder, pose.hip, 0.5f)}) {
            const Joint ground{at.ahead, at.right + 2.0f, 0.0f};
            float x = 0.0f, y = 0.0f;
            project(ground, direction, x, y);
            canvas.disc(x, y, 4.5f, Blood);
            canvas.disc(x + 3.0f, y + 1.0f, 3.5f, Blood);
        }
    }
    paintParts(canvas, parts, direction);
    if (pose.flash) {
        float x = 0.0f, y = 0.0f;
        project(pose.muzzle, direction, x, y);
        canvas.disc(x, y, 4.0f, Flash);
        canvas.disc(x, y, 2.0f, FlashCore);
    }
    return canvas;
}

/// An animation of 8 directions whose frames are the poses; a turn shows
/// frame f of direction d facing f eighths further round.
Ref<SpriteAnimation> animationOf(const char* name, const std::vector<Pose>& poses, const FigureLook& look,
                                 bool turn = false) {
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String(name));
    animation->resize(static_cast<std::int32_t>(poses.size()), kDirections);
    animation->palette(0).colors() = lookPalette(look)->colors();
    for (std::int32_t f = 0; f < animation->frameCount(); ++f) {
        for (std::int32_t d = 0; d < kDirections; ++d) {
            SpriteCell* cell = animation->cell(f, d);
            cell->extents = Rect(0, 0, kCellWidth, kCellHeight);
            const std::int32_t facing = turn ? (d + f) % kDirections : d;
            cell->parts[0].image =
                drawFigure(poses[static_cast<std::size_t>(f)], facing, look).image(animation->paletteRef(0));
        }
    }
    return animation;
}

template <typename Make>
std::vector<Pose> frames(std::int32_t count, Make make) {
    std::vector<Pose> poses;
    for (std::int32_t f = 0; f < count; ++f) poses.push_back(make(f));
    return poses;
}

// The animations, in the sprite's order.
enum Animation : std::uint16_t {
    Stand,
    Walk,
    Crouch,
    CrouchWalk,
    Prone,
    Crawl,
    StandFire,
    CrouchFire,
    ProneFire,
    Dying,
    ReachHigh,
    ReachLow,
    CrouchReach,
    ProneReach,
    StandToCrouch,
    CrouchToProne,
    StandDodgeRight,
    StandDodgeLeft,
    CrouchDodgeRight,
    CrouchDodgeLeft,
    ProneDodgeRight,
    ProneDodgeLeft
};

}  // namespace

Ref<Tile> tileFor(const char* path) {
    for (const TileKindArt& art : kTiles) {
        if (std::strcmp(art.path, path) == 0) return makeTile(art);
    }
    return nullptr;
}

std::string spriteBytes() { return figureSpriteBytes(fighterLook()); }

std::string figureSpriteBytes(const FigureLook& look) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(8, look.boxHeight, 8);
    sprite->setFootPosition(Point(kFootX, kFootY));
    // A beast plays the fighter's sequences with poses of its own.
    const Moves& moves = look.fourLegged ? kBeastMoves : kFighterMoves;
    const Pose stand = moves.stand();
    Pose breathing = stand;
    breathing.shoulder.up += 1.0f;
    breathing.head.up += 1.0f;
    const Pose crouch = moves.crouch();
    const Pose prone = moves.prone();
    const Pose dead = moves.dead();
    const std::vector<std::vector<Pose>> animations = {
        {stand, breathing},
        frames(4, [&](std::int32_t f) { return moves.step(stand, f, 7.0f); }),
        {crouch},
        frames(4, [&](std::int32_t f) { return moves.step(crouch, f, 4.0f); }),
        {prone},
        frames(4, [&](std::int32_t f) { return moves.crawl(prone, f); }),
        frames(3, [&](std::int32_t f) { return moves.fire(stand, f); }),
        frames(3, [&](std::int32_t f) { return moves.fire(crouch, f); }),
        frames(3, [&](std::int32_t f) { return moves.fire(prone, f); }),
        frames(4,
               [&](std::int32_t f) {
                   Pose p = mix(stand, dead, static_cast<float>(f) / 3.0f);
                   p.blood = f == 3;
                   return p;
               }),
        frames(3,
               [&](std::int32_t f) {
                   return moves.reach(stand, Joint{12, 3, 44}, static_cast<float>(f) / 2.0f);
               }),
        frames(3,
               [&](std::int32_t f) {
                   const float t = static_cast<float>(f) / 2.0f;
                   return moves.reach(mix(stand, crouch, t * 0.6f), Joint{13, 3, 4}, t);
               }),
        frames(3,
               [&](std::int32_t f) {
                   return moves.reach(crouch, Joint{14, 3, 3}, static_cast<float>(f) / 2.0f);
               }),
        frames(3,
               [&](std::int32_t f) {
                   return moves.reach(prone, Joint{20, 4, 2}, static_cast<float>(f) / 2.0f);
               }),
        frames(3, [&](std::int32_t f) { return mix(stand, crouch, static_cast<float>(f) / 2.0f); }),
        frames(3, [&](std::int32_t f) { return mix(crouch, prone, static_cast<float>(f) / 2.0f); }),
        frames(3, [&](std::int32_t f) { return moves.dodge(stand, 1.0f, f); }),
        frames(3, [&](std::int32_t f) { return moves.dodge(stand, -1.0f, f); }),
        frames(3, [&](std::int32_t f) { return moves.dodge(crouch, 1.0f, f); }),
        frames(3, [&](std::int32_t f) { return moves.dodge(crouch, -1.0f, f); }),
        frames(3, [&](std::int32_t f) { return moves.dodge(prone, 1.0f, f); }),
        frames(3, [&](std::int32_t f) { return moves.dodge(prone, -1.0f, f); }),
    };
    const char* names[] = {"stand",        "walk",         "crouch",      "crouchwalk",  "prone",       "crawl",
                           "standfire",    "crouchfire",   "pronefire",   "death",       "reachhigh",   "reachlow",
                           "crouchreach",  "pronereach",   "standcrouch", "crouchprone", "standdodger", "standdodgel",
                           "crouchdodger", "crouchdodgel", "pronedodger", "pronedodgel"};
    static_assert(std::size(names) == ProneDodgeLeft + 1);
    for (std::size_t a = 0; a < animations.size(); ++a)
        sprite->addAnimation(animationOf(names[a], animations[a], look).get());
    // The character window's preview steps through the default sequence's
    // frames: a body's default turns the figure round, its first frame the stand.
    const auto defaultAnimation = static_cast<std::uint16_t>(look.turning ? ProneDodgeLeft + 1 : Stand);
    if (look.turning)
        sprite->addAnimation(animationOf("turn", std::vector<Pose>(kDirections, stand), look, true).get());

    const auto add = [&](const String& name, std::uint16_t animation, const std::vector<std::int16_t>& list,
                         float step) {
        SpriteSequence sequence;
        sequence.name = name;
        sequence.animation = animation;
        sequence.frames = list;
        sequence.steps.assign(list.size(), step);
        sprite->addSequence(sequence);
    };
    const std::vector<std::int16_t> still = {0, 0, 0, 0};
    const std::vector<std::int16_t> walking = {0, 1, 2, 3};
    // A shot leaves with the flash: the attack's sound code before the flash
    // frame, the frame list's impact code with the muzzle's hot spot (map
    // units from the feet) after it.
    const std::vector<std::int16_t> shooting = {0, kAttackSound, 1, kImpactWithData, 0, 28, 4, 1, 2};
    add(String("default"), defaultAnimation, still, 0.0f);
    add(String("Death"), Dying, walking, 0.0f);
    // The death variants violent kills choose; drawn as the plain fall.
    for (const char* variant : {"Explode", "Electrify", "Fire", "Melt", "Cutinhalf", "Bighole", "Riddled"})
        add(String("Death") + variant, Dying, walking, 0.0f);
    // Changes of posture: down plays the move forwards, up backwards.
    const std::vector<std::int16_t> down = {0, 1, 2};
    const std::vector<std::int16_t> up = {2, 1, 0};
    add(String("StandCrouch"), StandToCrouch, down, 0.0f);
    add(String("CrouchStand"), StandToCrouch, up, 0.0f);
    add(String("CrouchProne"), CrouchToProne, down, 0.0f);
    add(String("ProneCrouch"), CrouchToProne, up, 0.0f);
    // Climbing is done standing, with the walk's moves.
    for (const char* action : {"Climb", "Climbup", "Climbdown"}) add(String("Stand") + action, Walk, walking, kStep);
    const std::vector<std::int16_t> reach = {0, 1, 2, 2, 1};
    add(String("StandMagichigh"), ReachHigh, reach, 0.0f);
    add(String("StandMagiclow"), ReachLow, reach, 0.0f);
    const std::vector<std::int16_t> dodge = {0, 1, 1, 2};
    struct Posture {
        const char* name;
        Animation idle, move, fire, reach, dodgeRight, dodgeLeft;
    };
    const Posture postures[] = {
        {"Stand", Stand, Walk, StandFire, ReachHigh, StandDodgeRight, StandDodgeLeft},
        {"Crouch", Crouch, CrouchWalk, CrouchFire, CrouchReach, CrouchDodgeRight, CrouchDodgeLeft},
        {"Prone", Prone, Crawl, ProneFire, ProneReach, ProneDodgeRight, ProneDodgeLeft}};
    for (const Posture& posture : postures) {
        const String name(posture.name);
        // An empty action with a firing mode the sprite has no name for falls back to the posture alone.
        add(name, posture.idle, still, 0.0f);
        add(name + "Magic", posture.reach, reach, 0.0f);
        if (posture.idle != Stand) {
            // A brain may ask for a low reach whatever the posture.
            add(name + "Magiclow", posture.reach, reach, 0.0f);
            add(name + "Magichigh", posture.reach, reach, 0.0f);
        }
        add(name + "DodgeOne", posture.dodgeRight, dodge, 0.0f);
        add(name + "DodgeTwo", posture.dodgeLeft, dodge, 0.0f);
        for (const char* action : {"Walk", "Run"}) add(name + action, posture.move, walking, kStep);
        for (const char* action : {"Attack", "Single", "Burst"}) add(name + action, posture.fire, shooting, 0.0f);
        add(name + "Breathe", posture.idle, posture.idle == Stand ? std::vector<std::int16_t>{0, 0, 1, 1} : still,
            0.0f);
        for (const char* action : {"Recoil", "Dodge", "Armed", "Unarmed", "Arming", "Unarming"})
            add(name + action, posture.idle, still, 0.0f);
        // The hand reaches down, its sound starts, and the item is taken at the lowest frame.
        add(name + "Pickup", posture.idle == Stand ? ReachLow : posture.reach,
            {0, kSoundStart, 1, 2, kPickUpFrame, 2, 1}, 0.0f);
        for (const char* action : {"Fallback", "Fallforward"}) add(name + action, Dying, {0, 1, 2, 3}, 0.0f);
        for (const char* action : {"Fallenback", "Fallenforward"}) add(name + action, Dying, {3, 3, 3, 3}, 0.0f);
        for (const char* action : {"Getupback", "Getupforward"}) add(name + action, Dying, {3, 2, 1, 0}, 0.0f);
        add(name + "Death", Dying, walking, 0.0f);
    }
    return spriteText(*sprite);
}

std::string spriteText(Sprite& sprite) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        sprite.write(out);
        if (!out.good()) return std::string();
    }
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

std::vector<ArtFile> artFiles() {
    std::vector<ArtFile> files;
    for (const TileKindArt& art : kTiles) files.push_back({art.path, tileFileBytes(art)});
    files.push_back({kFighterSprite, spriteBytes()});
    files.push_back({kDoorSprite, doorSpriteBytes()});
    for (ArtFile& body : bodyArtFiles()) files.push_back(std::move(body));
    for (ArtFile& effect : effectArtFiles()) files.push_back(std::move(effect));
    for (ArtFile& item : itemArtFiles()) files.push_back(std::move(item));
    for (ArtFile& editorFile : editorStarterFiles()) files.push_back(std::move(editorFile));
    return files;
}

}  // namespace skirmishart
