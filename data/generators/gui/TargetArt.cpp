// Writes the aimed-shot picker's pictures: its background gui/back/target
// (500 x 290: a plate with a well under each row's number and name, a frame
// round the body in the middle and a well under the close button) and one
// body silhouette per physical type under gui/target/, drawn in the middle of
// a clear 364 x 232 picture so that it stands between the two row columns.
// With --check, compares the files already in the folder with what it would
// write.
//
//   make_target_art <data folder>          writes the files
//   make_target_art --check <data folder>  exit 0 when they are current
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace {

using starter::rgb;
using starter::zarBytes;
using Canvas = starter::ColourCanvas;

const Color kClear = rgb(0, 0, 0, 0);
const Color kBlack = rgb(0, 0, 0);
using starter::console::plate;
using starter::console::well;
const Color kBody = rgb(96, 128, 84);
const Color kBodyEdge = rgb(180, 220, 150);

/// The picker's plate: wells under the numbers (at x 30 and 452) and the
/// names, one round the body's place and one under the close button.
Canvas pickerBackground() {
    Canvas c = plate(500, 290);
    for (int row = 0; row < 4; ++row) {
        const int top = 64 * row;
        well(c, 27, 31 + top, 49, 48 + top);
        well(c, 67, 29 + top, 213, 45 + top);
        well(c, 289, 29 + top, 435, 45 + top);
        well(c, 449, 31 + top, 471, 48 + top);
    }
    well(c, 214, 26, 288, 256);
    well(c, 182, 257, 283, 286);
    return c;
}

// ---- Silhouettes: drawn round the centre column x 182 of a 364 x 232 picture ----

constexpr int kMiddle = 182;

void humanoid(Canvas& c, int build, bool squareHead) {
    const int shoulder = 22 + build;
    if (squareHead) {
        c.fill(kMiddle - 12, 6, kMiddle + 12, 32, kBody);
    } else {
        c.ellipse(kMiddle, 20, 12 + build / 3, 14, kBody);
    }
    c.fill(kMiddle - 5, 32, kMiddle + 5, 40, kBody);
    c.fill(kMiddle - shoulder, 40, kMiddle + shoulder, 118, kBody);
    c.fill(kMiddle - shoulder - 14, 42, kMiddle - shoulder - 2, 128, kBody);
    c.fill(kMiddle + shoulder + 2, 42, kMiddle + shoulder + 14, 128, kBody);
    c.fill(kMiddle - 20, 120, kMiddle - 3, 226, kBody);
    c.fill(kMiddle + 3, 120, kMiddle + 20, 226, kBody);
}

void quadruped(Canvas& c, int size) {
    // Seen from the front, sitting: ears, head, chest and front legs.
    c.ellipse(kMiddle, 50, 20 + size, 22, kBody);
    c.stroke(kMiddle - 16, 40, kMiddle - 26 - size, 14, 7, kBody);
    c.stroke(kMiddle + 16, 40, kMiddle + 26 + size, 14, 7, kBody);
    c.ellipse(kMiddle, 74, 9, 8, kBody);
    c.ellipse(kMiddle, 140, 30 + size, 50, kBody);
    c.fill(kMiddle - 24 - size, 150, kMiddle - 10, 226, kBody);
    c.fill(kMiddle + 10, 150, kMiddle + 24 + size, 226, kBody);
}

void insect(Canvas& c) {
    c.ellipse(kMiddle, 26, 14, 14, kBody);
    c.stroke(kMiddle - 6, 14, kMiddle - 22, 0, 3, kBody);
    c.stroke(kMiddle + 6, 14, kMiddle + 22, 0, 3, kBody);
    c.ellipse(kMiddle, 76, 22, 30, kBody);
    c.ellipse(kMiddle, 160, 28, 60, kBody);
    for (int leg = 0; leg < 3; ++leg) {
        const int y = 58 + 18 * leg;
        c.stroke(kMiddle - 20, y, kMiddle - 40, y + 30, 4, kBody);
        c.stroke(kMiddle + 20, y, kMiddle + 40, y + 30, 4, kBody);
    }
}

void robot(Canvas& c, int kind) {
    if (kind == 2) {
        // A low scuttling body on six legs.
        c.ellipse(kMiddle, 170, 34, 22, kBody);
        for (int leg = -1; leg <= 1; ++leg) {
            c.stroke(kMiddle + 12 * leg - 18, 180, kMiddle + 16 * leg - 38, 226, 4, kBody);
            c.stroke(kMiddle + 12 * leg + 18, 180, kMiddle + 16 * leg + 38, 226, 4, kBody);
        }
        return;
    }
    c.stroke(kMiddle, 2, kMiddle, 20, 3, kBody);
    c.fill(kMiddle - 16, 20, kMiddle + 16, 46, kBody);
    c.fill(kMiddle - 30, 50, kMiddle + 30, 170, kBody);
    c.fill(kMiddle - 34, 176, kMiddle + 34, 226, kBody);
    if (kind == 1) {
        // The lifter's two forks.
        c.fill(kMiddle - 40, 90, kMiddle - 30, 100, kBody);
        c.fill(kMiddle + 30, 90, kMiddle + 40, 100, kBody);
        c.fill(kMiddle - 40, 70, kMiddle - 34, 150, kBody);
        c.fill(kMiddle + 34, 70, kMiddle + 40, 150, kBody);
    }
}

void box(Canvas& c, bool wheels) {
    c.fill(kMiddle - 36, 90, kMiddle + 36, 200, kBody);
    if (wheels) {
        c.fill(kMiddle - 28, 60, kMiddle + 28, 90, kBody);
        c.ellipse(kMiddle - 26, 206, 10, 14, kBody);
        c.ellipse(kMiddle + 26, 206, 10, 14, kBody);
    }
}

Canvas silhouette(const std::string& type) {
    Canvas c(364, 232, kClear);
    if (type == "Humanoid") humanoid(c, 0, false);
    if (type == "Vorrak") humanoid(c, 8, false);
    if (type == "Hollox") humanoid(c, 4, false);
    if (type == "Gearframe") humanoid(c, 2, true);
    if (type == "Dog") quadruped(c, 0);
    if (type == "Critter") quadruped(c, -6);
    if (type == "Insect") insect(c);
    if (type == "Robot") robot(c, 0);
    if (type == "RobotLoadLifter") robot(c, 1);
    if (type == "RobotScurry") robot(c, 2);
    if (type == "Object") box(c, false);
    if (type == "Vehicle") box(c, true);
    c.outline(kBodyEdge);
    return c;
}

/// Every body the race table names (the lifter under the name the game asks for).
const char* const kPhysicalTypes[] = {"Humanoid", "Vorrak", "Hollox",          "Gearframe",   "Dog",    "Critter",
                                      "Insect",   "Robot",  "RobotLoadLifter", "RobotScurry", "Object", "Vehicle"};

std::vector<starter::Output> makeTargetArt() {
    std::vector<starter::Output> files;
    files.push_back({"gui/back/target.zar", zarBytes(pickerBackground())});
    for (const char* type : kPhysicalTypes)
        files.push_back({std::string("gui/target/") + type + ".zar", zarBytes(silhouette(type))});
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, makeTargetArt, "; run make_target_art <data folder>");
}
