/*
 * Shows the World's minimap picture with its markers and edits both in place. The one link between
 * the controls and the data is selected_, an index into the World's marker list; handlers look the
 * marker up through selectedMarker, write to it and call refresh, which copies its values back
 * into the controls. A press in the picture selects a marker and stores the grab offset, moves
 * write the new position, and a release ends the drag. Objectives carry running numbers, which a
 * change of type or a push to the back has to keep without gaps.
 */
#include "editor/WMinimapSetup.h"

#include <algorithm>

#include "editor/MissionTextKeys.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"
#include "game/world/World.h"

namespace {

// Ordered in pairs, plain then selected, by rising radius: drawMarker computes the index as 2 *
// radius + 1 for the selected marker, so large and selected gives 5, "larges".
constexpr const char* kMarkerImagePaths[6] = {"gui/misc/pmap/small",   "gui/misc/pmap/smalls", "gui/misc/pmap/medium",
                                              "gui/misc/pmap/mediums", "gui/misc/pmap/large",  "gui/misc/pmap/larges"};
// Both are exclusive edges in window coordinates: 30 + 510 = 540 and 30 + 330 = 360 are the first
// points past the picture.
constexpr std::int32_t kPictureRight = WMinimapSetup::kPictureLeft + WMinimapSetup::kPictureWidth;
constexpr std::int32_t kPictureBottom = WMinimapSetup::kPictureTop + WMinimapSetup::kPictureHeight;
constexpr std::int32_t kMediumRadius = 1;
const Color kOutlineGrey(120, 120, 120, 255);

// Points at the World's own list, so writes through it need no storing back. Adding or erasing a
// marker may invalidate pointers into it, which is why the selection is kept as an index.
std::vector<MinimapObjective>* worldMarkers() { return theWorld != nullptr ? &theWorld->minimapObjectives : nullptr; }

/// The mission text of the key; empty when missing.
String missionText(const String& key) { return theWorld != nullptr ? theWorld->speechTexts.Find(key) : String(); }

// The colour field of a marker holds its MarkerType, so this counts by type and ignores the
// numbers.
std::int32_t objectiveCount() {
    std::int32_t count = 0;
    if (const std::vector<MinimapObjective>* markers = worldMarkers())
        for (const MinimapObjective& marker : *markers)
            count += marker.colour == WMinimapSetup::ObjectiveMarker ? 1 : 0;
    return count;
}

/// Every objective numbered after the one given moves up one place.
void closeObjectiveGap(const MinimapObjective& leaving) {
    // The list is dereferenced unchecked: callers must already hold a marker of the World. With
    // objectives 1, 2, 3, 4 and number 2 leaving, 3 and 4 become 2 and 3; the leaving marker keeps
    // its number until the caller sets it.
    for (MinimapObjective& marker : *worldMarkers())
        if (&marker != &leaving && marker.colour == WMinimapSetup::ObjectiveMarker && marker.number > leaving.number)
            --marker.number;
}

}  // namespace

WMinimapSetup::WMinimapSetup(WWindow* parent) : WWindow(parent, Rect(0, 0, 800, 600)) {
    // A picture that comes back null leaves its slot empty; drawMarker then draws only the label.
    for (std::size_t i = 0; i < markerImages_.size(); ++i)
        markerImages_[i] = imageFormatManager().getImage(String(kMarkerImagePaths[i]), true);
    new WButton(this, Rect(550, 30, 750, 50), EventCallback(this, &WMinimapSetup::onChangeImage),
                String("Change Image..."));
    new WButton(this, Rect(550, 60, 750, 80), EventCallback(this, &WMinimapSetup::onAddObjective),
                String("Add Objective"));
    new WButton(this, Rect(550, 90, 750, 110), EventCallback(this, &WMinimapSetup::onRemoveObjective),
                String("Remove Objective"));
    keyLabel_ = new WText(this, Rect(550, 120, 750, 140), String("Text Key:"), 0);
    keyList_ = new WPullDownList(this, Rect(550, 140, 750, 160), EventCallback(this, &WMinimapSetup::onTextKey));
    keyList_->setEntries(missiondialogs::sortedTextKeys());
    radiusLabel_ = new WText(this, Rect(550, 170, 750, 190), String("Radius:"), 0);
    radiusList_ = new WPullDownList(this, Rect(550, 190, 750, 210), EventCallback(this, &WMinimapSetup::onRadius));
    // The list index is stored as the marker's size, so this order must match the values halfSize
    // and kMarkerImagePaths expect.
    radiusList_->setEntries({String("Small"), String("Medium"), String("Large")});
    typeLabel_ = new WText(this, Rect(550, 220, 750, 240), String("Type:"), 0);
    typeList_ = new WPullDownList(this, Rect(550, 240, 750, 260), EventCallback(this, &WMinimapSetup::onType));
    // The order must follow MarkerType, since onType stores the chosen index as the type.
    typeList_->setEntries({String("Info"), String("Objective"), String("Start Pos")});
    pushToBackButton_ = new WButton(this, Rect(550, 270, 750, 290), EventCallback(this, &WMinimapSetup::onPushToBack),
                                    String("Push To Back"));
    // Closing as a cancel loses nothing, because each edit is already in the World.
    new WButton(this, Rect(550, 340, 750, 360), EventCallback(this, &WWindow::closeCancel), String("Ok"));
    textPreview_ = new WTextList(this, Rect(30, 380, 540, 440), controls::styleOf(*this).font_normal);
    // Has to come last: it uses the controls created above. With selected_ still -1 it hides the
    // ones that belong to a marker.
    refresh();
}

WMinimapSetup::~WMinimapSetup() = default;

// ---- Markers ---------------------------------------------------------------------------

std::int32_t WMinimapSetup::halfSize(std::int32_t radius) {
    // Serves both as the drawing offset in drawMarker and as the grab radius in onMousePress, so a
    // change here moves both. The pictures are centred on their markers only while their sides are
    // twice these values: 20, 40 and 60.
    if (radius == 0) return 10;
    if (radius == 2) return 30;
    return 20;
}

ColorVector WMinimapSetup::tint(std::int32_t type) {
    if (type == InfoMarker) return ColorVector(0.0f, 0.0f, 1.0f);
    if (type == ObjectiveMarker) return ColorVector(1.0f, 0.0f, 0.0f);
    if (type == StartMarker) return ColorVector(0.0f, 1.0f, 0.0f);
    return ColorVector(1.0f, 1.0f, 1.0f);
}

// The check against the current size also covers an index left over from a longer list. Use the
// pointer only until the list next grows or shrinks.
MinimapObjective* WMinimapSetup::selectedMarker() const {
    std::vector<MinimapObjective>* markers = worldMarkers();
    if (markers == nullptr || selected_ < 0 || static_cast<std::size_t>(selected_) >= markers->size()) return nullptr;
    return &(*markers)[static_cast<std::size_t>(selected_)];
}

String WMinimapSetup::labelOf(std::int32_t index) const {
    const std::vector<MinimapObjective>* markers = worldMarkers();
    if (markers == nullptr || index < 0 || static_cast<std::size_t>(index) >= markers->size()) return String();
    const MinimapObjective& marker = (*markers)[static_cast<std::size_t>(index)];
    // Only the selected marker shows its title, looked up under "title_" plus its key. A selected
    // objective 2 titled "Bridge" reads "Bridge [2]", an unselected one just " [2]"; an unselected
    // information point has no label at all.
    String label = index == selected_ ? missionText(String("title_") + marker.titleKey) : String();
    if (marker.colour == ObjectiveMarker) {
        String numbered;
        numbered.format("%s [%d]", label.c_str(), static_cast<int>(marker.number));
        label = numbered;
    }
    return label;
}

// ---- Drawing ---------------------------------------------------------------------------

void WMinimapSetup::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    // The fill comes first because everything else is painted over it. Markers follow the picture
    // in list order, so later ones lie over earlier ones.
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_windowFill, true);
    const Rect& preview = textPreview_->rect();
    context.rect(Rect(preview.left - 2, preview.top + 1, preview.right + 2, preview.bottom - 1), kOutlineGrey, 0,
                 nullptr);
    // Runs two pixels outside the picture area, from (28, 28) to (542, 362), and is drawn even
    // when the mission has no picture.
    context.rect(Rect(kPictureLeft - 2, kPictureTop - 2, kPictureRight + 2, kPictureBottom + 2), kOutlineGrey, 0,
                 nullptr);
    if (theWorld != nullptr && theWorld->mplayerHeader.minimapImage) {
        // Holds the drawing to the marker area for a picture that did not pass the size check in
        // onChangeImage.
        const Rect part(0, 0, kPictureWidth, kPictureHeight);
        context.drawImage(theWorld->mplayerHeader.minimapImage.get(), Point(kPictureLeft, kPictureTop), &part, nullptr);
    }
    if (const std::vector<MinimapObjective>* markers = worldMarkers())
        for (std::size_t i = 0; i < markers->size(); ++i) drawMarker(context, static_cast<std::int32_t>(i));
}

// Expects an index inside the list and a World that exists; the loop in draw ensures both.
void WMinimapSetup::drawMarker(DrawContext& context, std::int32_t index) {
    const MinimapObjective& marker = (*worldMarkers())[static_cast<std::size_t>(index)];
    // Markers are stored by their centre, relative to the picture: one at (30, 30) is drawn around
    // window point (60, 60).
    const std::int32_t centreX = marker.x + kPictureLeft;
    const std::int32_t centreY = marker.y + kPictureTop;
    const std::int32_t r = halfSize(marker.size);
    // A radius a file holds outside 0..2 draws the medium picture.
    const std::int32_t radius = marker.size >= 0 && marker.size <= 2 ? marker.size : kMediumRadius;
    Image* picture = markerImages_[static_cast<std::size_t>(2 * radius + (index == selected_ ? 1 : 0))].get();
    if (picture != nullptr) {
        // Markers of one size share an image, so the tint is set anew before each draw; otherwise
        // a marker would take the colour of the one drawn before it.
        if (Palette* palette = picture->palette()) palette->setColorScale(tint(marker.colour));
        context.drawImage(picture, Point(centreX - r, centreY - r), nullptr, nullptr);
    }
    const String label = labelOf(index);
    if (label.empty()) return;
    Style& style = controls::styleOf(*this);
    Font* font = style.font_normal;
    const Point extent = font != nullptr ? font->textSize(label) : Point(0, 0);
    // Puts the label one font height above the marker's upper edge.
    const std::int32_t top = centreY - r - (font != nullptr ? font->getHeight() : 0);
    // Centred over the marker, then pushed back inside the picture. A label 100 wide at centre 530
    // would span 480 to 580, so it starts at 440 instead. The left edge is tested last and wins
    // when the text is wider than the picture.
    std::int32_t left = centreX - extent.x / 2;
    if (left + extent.x > kPictureRight) left = kPictureRight - extent.x;
    if (left <= kPictureLeft) left = kPictureLeft;
    style.drawText(context, font, ColorVector(1.0f, 1.0f, 1.0f),
                   Rect(left, top, left + extent.x, top + std::max(extent.y, 1)), label, 0, false);
}

// ---- Mouse -----------------------------------------------------------------------------

bool WMinimapSetup::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)button;
    (void)modifiers;
    const std::vector<MinimapObjective>* markers = worldMarkers();
    // A press outside the picture, or one that hits no marker, leaves the selection as it was.
    if (markers == nullptr || point.x < kPictureLeft || point.x >= kPictureRight || point.y < kPictureTop ||
        point.y >= kPictureBottom)
        return true;
    for (std::size_t i = 0; i < markers->size(); ++i) {
        const MinimapObjective& marker = (*markers)[i];
        // The offset from the pointer to the marker's centre keeps the marker from jumping under
        // the pointer. Grabbed at 65 with its centre at 60, it stores -5; a move to 100 then puts
        // the centre at 95, stored as x = 65.
        const std::int32_t grabX = marker.x + kPictureLeft - point.x;
        const std::int32_t grabY = marker.y + kPictureTop - point.y;
        const std::int32_t r = halfSize(marker.size);
        // Tests a circle, not the square picture, with its rim excluded. For a medium marker (20 *
        // 20 = 400), an offset of (12, 15) gives 369 and hits, while (12, 16) gives 400 and
        // misses. The first hit in list order is taken.
        if (grabX * grabX + grabY * grabY >= r * r) continue;
        grabX_ = grabX;
        grabY_ = grabY;
        dragging_ = 1;
        selected_ = static_cast<std::int32_t>(i);
        refresh();
        captureMouse();
        return true;
    }
    return true;
}

bool WMinimapSetup::onMouseMove(const Point& point, std::uint16_t modifiers) {
    (void)modifiers;
    MinimapObjective* marker = selectedMarker();
    // The capture flag is tested as well as dragging_, so a drag whose capture was lost stops
    // moving the marker.
    if (dragging_ == 0 || !hasWindowFlag(kCaptured) || marker == nullptr) return true;
    // The far edges are included: a centre may lie at 510 or 330, with part of its picture hanging
    // over the border.
    marker->x = std::max(std::min(grabX_ + point.x - kPictureLeft, kPictureWidth), 0);
    marker->y = std::max(std::min(grabY_ + point.y - kPictureTop, kPictureHeight), 0);
    // Redrawing is enough here, as no control shows the position.
    invalidate();
    return true;
}

bool WMinimapSetup::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)point;
    (void)button;
    (void)modifiers;
    dragging_ = 0;
    releaseMouse();
    return true;
}

// ---- Commands --------------------------------------------------------------------------

void WMinimapSetup::onChangeImage(ButtonPressEvent* event) {
    (void)event;
    String path(".zar");
    // Cancelling the file box leaves the current picture in place.
    if (!openFileBox(this, path, String("Open")) || theWorld == nullptr) return;
    Ref<ImageZAR>& picture = theWorld->mplayerHeader.minimapImage;
    // The reference is the World's own field, so from here on a failed load or a picture that is
    // too large leaves the mission without one.
    picture = Ref<ImageZAR>();
    const Ref<Image> loaded = imageFormatManager().getImage(path, true);
    if (!loaded) {
        errorBox(this, String("Image is invalid"));
        refresh();
        return;
    }
    // The mission stores its picture run-length encoded.
    Ref<ImageZAR> encoded = Ref<ImageZAR>::share(dynamic_cast<ImageZAR*>(loaded.get()));
    // An image that is already an ImageZAR is shared as it is; the cast gives null for other
    // kinds, which are converted into a new one.
    if (!encoded) encoded = makeRef<ImageZAR>(*loaded, false);
    // Exactly 510 x 330 still passes; one pixel more in either direction is refused.
    if (encoded->width() > kPictureWidth || encoded->height() > kPictureHeight) {
        String message;
        message.format("Image must be <= %d x %d", static_cast<int>(kPictureWidth), static_cast<int>(kPictureHeight));
        errorBox(this, message);
    } else {
        picture = encoded;
    }
    refresh();
}

void WMinimapSetup::onAddObjective(ButtonPressEvent* event) {
    (void)event;
    std::vector<MinimapObjective>* markers = worldMarkers();
    if (markers == nullptr) return;
    // A new marker starts as an information point, so its number of 0 is not shown; onType assigns
    // a real one when it becomes an objective.
    MinimapObjective marker;
    marker.x = 30;
    marker.y = 30;
    marker.size = kMediumRadius;
    marker.colour = InfoMarker;
    marker.number = 0;
    markers->push_back(marker);
    selected_ = static_cast<std::int32_t>(markers->size()) - 1;
    refresh();
}

void WMinimapSetup::onRemoveObjective(ButtonPressEvent* event) {
    (void)event;
    if (selectedMarker() == nullptr) return;
    std::vector<MinimapObjective>* markers = worldMarkers();
    markers->erase(markers->begin() + selected_);
    // The selection passes to the marker that moved into the place, or to the new last one:
    // erasing index 2 of three gives min(2, 1) = 1. Erasing the only marker gives -1, no
    // selection.
    selected_ = std::min(selected_, static_cast<std::int32_t>(markers->size()) - 1);
    refresh();
}

void WMinimapSetup::onTextKey(WindowEvent* event) {
    (void)event;
    // The bare key is stored; labelOf adds "title_" for the title, while the preview looks the key
    // up unchanged.
    if (MinimapObjective* marker = selectedMarker()) marker->titleKey = keyList_->getSelectedText();
    refresh();
}

void WMinimapSetup::onRadius(WindowEvent* event) {
    (void)event;
    if (MinimapObjective* marker = selectedMarker()) marker->size = radiusList_->getSelectedIndex();
    refresh();
}

void WMinimapSetup::onType(WindowEvent* event) {
    (void)event;
    MinimapObjective* marker = selectedMarker();
    const std::int32_t chosen = typeList_->getSelectedIndex();
    // Choosing the current type again must do nothing: for an objective, the steps below would
    // close its gap and send it to the end of the order.
    if (marker != nullptr && chosen >= 0 && chosen != marker->colour) {
        const std::int32_t old = marker->colour;
        // The type is written before counting, so objectiveCount includes this marker: the third
        // objective gets number 3. In the other direction, the remaining objectives close up, and
        // the old number stays in the marker unseen.
        marker->colour = chosen;
        if (old == ObjectiveMarker) closeObjectiveGap(*marker);
        if (chosen == ObjectiveMarker) marker->number = objectiveCount();
    }
    refresh();
}

void WMinimapSetup::onPushToBack(ButtonPressEvent* event) {
    (void)event;
    MinimapObjective* marker = selectedMarker();
    if (marker == nullptr) return;
    // The marker is itself counted, so the count is the last place. Pushing 2 back among 1 to 4
    // turns 3 and 4 into 2 and 3, and the marker becomes 4. This holds for objectives only, and
    // refresh hides the button for other types.
    const std::int32_t count = objectiveCount();
    closeObjectiveGap(*marker);
    marker->number = count;
    refresh();
}

void WMinimapSetup::refresh() {
    MinimapObjective* marker = selectedMarker();
    // These six show and hide together; the push button is handled apart because it also depends
    // on the type.
    std::array<WWindow*, 6> controls{keyList_, keyLabel_, radiusList_, radiusLabel_, typeList_, typeLabel_};
    if (marker == nullptr) {
        for (WWindow* control : controls) control->hide();
        pushToBackButton_->hide();
        textPreview_->setText(String());
        invalidate();
        return;
    }
    // A key the list lacks shows the first and posts the change that stores it.
    keyList_->setSelectedText(marker->titleKey);
    for (WWindow* control : controls) control->show();
    // A radius or type a file holds outside 0..2 shows nothing chosen.
    if (marker->size >= 0 && marker->size <= 2)
        radiusList_->setSelectedIndex(marker->size);
    else
        radiusList_->label()->setText(String());
    if (marker->colour >= 0 && marker->colour <= 2)
        typeList_->setSelectedIndex(marker->colour);
    else
        typeList_->label()->setText(String());
    if (marker->colour == ObjectiveMarker)
        pushToBackButton_->show();
    else
        pushToBackButton_->hide();
    textPreview_->setText(missionText(marker->titleKey));
    invalidate();
}
