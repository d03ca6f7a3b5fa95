// Pictures of the starter items as they lie on the map (one frame, seen from
// above at the view's slant), the selection circle drawn under selected
// characters and the mark the level editor shows for a light.

#include "ArtCanvas.h"
#include "SkirmishArt.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"

namespace skirmishart {

namespace {

enum ItemInk : std::uint8_t { Ink = 1, Steel, Shine, Wood, Olive, Crimson, Paper, Brass, Azure, Leaf };

Ref<Palette> itemPalette() {
    return paletteOf({Color(0, 0, 0, 0), rgb(30, 30, 34), rgb(110, 114, 120), rgb(190, 195, 200), rgb(120, 80, 45),
                      rgb(95, 110, 60), rgb(190, 40, 35), rgb(235, 232, 220), rgb(215, 175, 60), rgb(60, 110, 200),
                      rgb(70, 160, 60)});
}

constexpr std::int32_t kItemSide = 24;

/// A filled rectangle of the canvas, corners included.
void block(Canvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t ink) {
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x) canvas.set(x, y, ink);
}

using ItemDrawing = void (*)(Canvas&);

void drawLongGun(Canvas& c) {
    c.stroke(3, 15, 21, 9, 1.2f, Steel);
    c.stroke(3, 16, 9, 14, 1.8f, Wood);
    c.stroke(12, 13, 13, 16, 0.8f, Ink);
}
void drawBurstGun(Canvas& c) {
    c.stroke(4, 15, 19, 10, 1.4f, Ink);
    c.stroke(11, 13, 12, 18, 1.0f, Steel);
    c.stroke(4, 15, 7, 16, 1.5f, Steel);
}
void drawScatterGun(Canvas& c) {
    c.stroke(3, 14, 21, 10, 1.6f, Steel);
    c.stroke(3, 15, 10, 14, 2.0f, Wood);
}
void drawPistol(Canvas& c) {
    c.stroke(8, 11, 16, 10, 1.3f, Ink);
    c.stroke(9, 12, 8, 16, 1.3f, Steel);
}
void drawBlade(Canvas& c) {
    c.stroke(6, 17, 17, 7, 0.9f, Shine);
    c.stroke(5, 18, 8, 15, 1.2f, Wood);
}
void drawGrenade(Canvas& c) {
    c.disc(12, 13, 4.0f, Olive);
    c.stroke(12, 9, 14, 7, 0.8f, Steel);
}
void drawAmmo(Canvas& c) {
    block(c, 7, 10, 17, 16, Olive);
    block(c, 8, 9, 16, 10, Brass);
}
void drawArmour(Canvas& c) {
    block(c, 7, 7, 17, 18, Olive);
    block(c, 10, 7, 14, 9, 0);
    c.stroke(8, 12, 16, 12, 0.6f, Ink);
}
void drawHelmet(Canvas& c) {
    c.disc(12, 13, 5.0f, Olive);
    block(c, 6, 14, 18, 18, 0);
    block(c, 6, 13, 18, 14, Ink);
}
void drawBoots(Canvas& c) {
    block(c, 6, 10, 9, 17, Wood);
    block(c, 14, 10, 17, 17, Wood);
}
void drawMedicalKit(Canvas& c) {
    block(c, 6, 8, 18, 17, Paper);
    block(c, 11, 9, 13, 16, Crimson);
    block(c, 8, 11, 16, 13, Crimson);
}
void drawToolKit(Canvas& c) {
    block(c, 6, 10, 18, 17, Crimson);
    c.stroke(10, 9, 14, 9, 0.8f, Ink);
}
void drawBottle(Canvas& c) {
    block(c, 10, 9, 14, 18, Azure);
    block(c, 11, 6, 13, 9, Steel);
}
void drawPills(Canvas& c) {
    block(c, 9, 9, 15, 17, Paper);
    block(c, 9, 9, 15, 10, Crimson);
}
void drawBook(Canvas& c) {
    block(c, 7, 8, 17, 17, Crimson);
    block(c, 16, 8, 17, 17, Paper);
}
/// Scrip: a note and two coins, bright on the darkest ground where a dark square was lost.
void drawScrip(Canvas& c) {
    block(c, 4, 7, 15, 13, Paper);
    block(c, 6, 9, 13, 11, Leaf);
    c.disc(15, 15, 4.0f, Brass);
    c.disc(9, 16, 4.0f, Brass);
    c.disc(15, 15, 1.5f, Shine);
    c.disc(9, 16, 1.5f, Shine);
}
void drawCounter(Canvas& c) {
    block(c, 7, 9, 17, 17, Brass);
    block(c, 9, 11, 13, 14, Ink);
    c.stroke(16, 9, 19, 5, 0.7f, Ink);
}
void drawKey(Canvas& c) {
    c.disc(8, 12, 3.0f, Brass);
    c.disc(8, 12, 1.0f, 0);
    c.stroke(11, 12, 19, 12, 0.8f, Brass);
    c.stroke(17, 12, 17, 15, 0.6f, Brass);
}
void drawLockpick(Canvas& c) {
    c.stroke(5, 12, 18, 12, 0.6f, Steel);
    c.stroke(18, 12, 19, 14, 0.6f, Steel);
    block(c, 4, 11, 7, 13, Ink);
}
void drawFlag(Canvas& c) {
    c.stroke(8, 19, 8, 4, 0.7f, Wood);
    block(c, 9, 4, 17, 10, Crimson);
}
/// A mine's round olive casing, nearly as wide as the cell, with a dark rim.
void mineCasing(Canvas& c) {
    c.disc(12, 13, 9.0f, Ink);
    c.disc(12, 13, 8.0f, Olive);
}
/// The other traps: a casing and a red fuse.
void drawMine(Canvas& c) {
    mineCasing(c);
    c.disc(12, 13, 2.5f, Crimson);
}
/// A wide steel plate that gives under a foot.
void drawPressureMine(Canvas& c) {
    mineCasing(c);
    c.disc(12, 13, 5.0f, Ink);
    c.disc(12, 13, 4.0f, Steel);
    c.disc(11, 12, 1.5f, Shine);
}
/// A clock face with its two hands.
void drawTimerMine(Canvas& c) {
    mineCasing(c);
    c.disc(12, 13, 5.0f, Paper);
    c.stroke(12, 13, 12, 9, 0.6f, Ink);
    c.stroke(12, 13, 15, 14, 0.6f, Ink);
    c.disc(19, 7, 1.5f, Crimson);
}
/// A receiver box with an aerial that listens for the trigger.
void drawTriggerMine(Canvas& c) {
    mineCasing(c);
    block(c, 9, 11, 15, 16, Ink);
    block(c, 10, 12, 14, 15, Brass);
    c.stroke(14, 11, 20, 2, 0.6f, Steel);
    c.disc(20, 2, 1.2f, Crimson);
}
/// Three ring pulls with their tongues, loose change of bright metal.
void drawPullTabs(Canvas& c) {
    const float tabs[3][2] = {{7.0f, 9.0f}, {16.0f, 11.0f}, {10.0f, 17.0f}};
    for (const auto& tab : tabs) {
        c.stroke(tab[0], tab[1], tab[0] + 4.0f, tab[1] + 1.0f, 1.6f, Steel);
        c.disc(tab[0], tab[1], 2.8f, Shine);
        c.disc(tab[0], tab[1], 1.2f, 0);
    }
}
void drawTriggerBox(Canvas& c) {
    block(c, 8, 10, 16, 16, Ink);
    c.stroke(14, 10, 18, 5, 0.6f, Steel);
    c.disc(18, 5, 1.0f, Crimson);
}
void drawFruit(Canvas& c) {
    c.disc(12, 13, 4.0f, Crimson);
    c.stroke(12, 9, 14, 6, 0.6f, Leaf);
}
void drawControls(Canvas& c) {
    block(c, 6, 9, 18, 17, Steel);
    c.disc(12, 13, 3.0f, Ink);
}
void drawTurretGun(Canvas& c) {
    c.disc(10, 14, 4.0f, Olive);
    c.stroke(12, 13, 21, 9, 1.2f, Ink);
}

struct ItemPicture {
    const char* path;
    ItemDrawing draw;
};

const ItemPicture kItemPictures[] = {
    {kRifleSprite, drawLongGun},
    {kSmgSprite, drawBurstGun},
    {kShotgunSprite, drawScatterGun},
    {kPistolSprite, drawPistol},
    {kKnifeSprite, drawBlade},
    {kGrenadeSprite, drawGrenade},
    {kAmmoSprite, drawAmmo},
    {kVestSprite, drawArmour},
    {kHelmetSprite, drawHelmet},
    {kBootsSprite, drawBoots},
    {kMedicalKitSprite, drawMedicalKit},
    {kToolKitSprite, drawToolKit},
    {kBottleSprite, drawBottle},
    {kPillsSprite, drawPills},
    {kBookSprite, drawBook},
    {kDiskSprite, drawScrip},
    {kCounterSprite, drawCounter},
    {kKeySprite, drawKey},
    {kLockpickSprite, drawLockpick},
    {kFlagSprite, drawFlag},
    {kMineSprite, drawMine},
    {kPressureMineSprite, drawPressureMine},
    {kTimerMineSprite, drawTimerMine},
    {kTriggerMineSprite, drawTriggerMine},
    {kPullTabsSprite, drawPullTabs},
    {kTrapTriggerSprite, drawTriggerBox},
    {kFruitSprite, drawFruit},
    {kControlsSprite, drawControls},
    {kTurretGunSprite, drawTurretGun},
};

/// A sprite of one direction and one frame; each of the names is a sequence showing it.
std::string stillSprite(const Canvas& picture, const Ref<Palette>& palette, std::initializer_list<const char*> names,
                        std::uint8_t height, std::uint8_t side = 4) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(side, height, side);
    sprite->setFootPosition(Point(picture.width() / 2, picture.height() / 2 + 2));
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("still"));
    animation->resize(1, 1);
    animation->palette(0).colors() = palette->colors();
    SpriteCell* cell = animation->cell(0, 0);
    cell->extents = Rect(0, 0, picture.width(), picture.height());
    cell->parts[0].image = picture.image(animation->paletteRef(0));
    sprite->addAnimation(animation.get());
    for (const char* name : names) {
        SpriteSequence sequence;
        sequence.name = String(name);
        sequence.animation = 0;
        sequence.frames.push_back(0);
        sequence.steps.assign(1, 0.0f);
        sprite->addSequence(sequence);
    }
    return spriteText(*sprite);
}

/// A ring lying on the ground, wide as a character's footprint.
Canvas selectionRing() {
    Canvas ring(32, 16);
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - 16.0f) / 15.0f;
            const float dy = (static_cast<float>(y) + 0.5f - 8.0f) / 7.0f;
            const float r = dx * dx + dy * dy;
            if (r <= 1.0f && r >= 0.6f) ring.set(x, y, Paper);
        }
    }
    return ring;
}

/// A bulb with rays, marking where a light hangs.
Canvas lightMark() {
    Canvas mark(16, 16);
    constexpr float kDiagonal = 0.7071f;
    const float rays[8][2] = {{1.0f, 0.0f},  {kDiagonal, kDiagonal},   {0.0f, 1.0f},  {-kDiagonal, kDiagonal},
                              {-1.0f, 0.0f}, {-kDiagonal, -kDiagonal}, {0.0f, -1.0f}, {kDiagonal, -kDiagonal}};
    for (const auto& ray : rays) {
        mark.stroke(8.0f + 4.5f * ray[0], 8.0f + 4.5f * ray[1], 8.0f + 7.0f * ray[0], 8.0f + 7.0f * ray[1], 0.5f,
                    Brass);
    }
    mark.disc(8.0f, 8.0f, 3.5f, Brass);
    mark.disc(7.0f, 7.0f, 1.5f, Paper);
    return mark;
}

}  // namespace

std::vector<ArtFile> itemArtFiles() {
    const Ref<Palette> palette = itemPalette();
    std::vector<ArtFile> files;
    for (const ItemPicture& item : kItemPictures) {
        Canvas picture(kItemSide, kItemSide);
        item.draw(picture);
        // A vehicle's gun turns with its turret: parked is how it lies. Carried
        // items show the same picture in the inventory cells.
        const bool turret = item.path == std::string(kTurretGunSprite);
        files.push_back({item.path, turret ? stillSprite(picture, palette, {"default", "Parked"}, 4)
                                           : stillSprite(picture, palette, {"default", "guibig", "guismall"}, 1)});
    }
    files.push_back({kSelectionCircleSprite, stillSprite(selectionRing(), palette, {"default"}, 1)});
    // The box a light is placed with: loading it keeps the cells the light takes.
    files.push_back({kLightSprite, stillSprite(lightMark(), palette, {"default"}, 1, 1)});
    return files;
}

}  // namespace skirmishart
