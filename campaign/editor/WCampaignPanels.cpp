/*
 * Turns map clicks and arrow keys into undo steps on the campaign record, and shows the record's
 * lists beside the map. A panel reads the present state from theCampaign, works out the new one
 * and pushes an operation onto the editor's undo stack, leaving the change itself to that
 * operation. List rows stand in the same order as the campaign's vectors, so a row number doubles
 * as an index into them and into a tile's weights. refreshList() therefore has to run whenever
 * those vectors change. The weight panels also answer what the selected entry and all entries
 * together weigh on a tile.
 */
#include "campaign/editor/WCampaignPanels.h"

#include <memory>
#include <numeric>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/editor/WCampaignMain.h"
#include "engine/gui/WListBox.h"
#include "engine/style/Style.h"

namespace {

/// The point one map pixel away in the arrow's direction; false for other keys.
template <typename Number>
bool stepByArrow(std::uint8_t key, Number& x, Number& y) {
    // Changes the caller's copies in place, with y growing downwards: (10, 20) and kDownKey give
    // (10, 21). The party's float position and the missions' integer ones share this code.
    switch (key) {
        case WCampaignMain::kLeftKey:
            x -= 1;
            return true;
        case WCampaignMain::kRightKey:
            x += 1;
            return true;
        case WCampaignMain::kUpKey:
            y -= 1;
            return true;
        case WCampaignMain::kDownKey:
            y += 1;
            return true;
        default:
            // Both coordinates are untouched here, and callers take false as the sign to push no
            // step.
            return false;
    }
}

/// The map pixel truncated toward zero; a point far off any map (or not a number) gives 0.
std::int32_t truncatedMapCoordinate(float value) {
    // Lies well inside the 32-bit integer range, since converting a float beyond that range is
    // undefined.
    constexpr float kFarOff = 1.0e9f;
    // Written as a negated range test because every comparison with NaN is false; testing for "too
    // small or too large" would let NaN through to the cast. 12.9 gives 12.
    if (!(value > -kFarOff && value < kFarOff)) return 0;
    return static_cast<std::int32_t>(value);
}

void pushCampaignStep(WCampaignMain* editor, std::unique_ptr<UndoOperation> step) {
    // The step is owned by this call: it moves on to the undo stack, or is destroyed unused when
    // there is no editor.
    if (editor != nullptr) editor->undo.push(std::move(step));
}

/// The tile's list of the kind; null outside the grid.
const std::vector<std::int32_t>* tileWeights(std::int32_t column, std::int32_t row, CampaignWeightKind kind) {
    // Negative indices must be refused before the casts below, which would turn them into huge
    // unsigned values. The pointer returned leads into the record's grid, so it must not be kept
    // once the record is replaced or its grid rebuilt.
    if (theCampaign == nullptr || column < 0 || row < 0) return nullptr;
    const auto& grid = theCampaign->grid;
    if (static_cast<std::size_t>(column) >= grid.size()) return nullptr;
    const auto& cells = grid[static_cast<std::size_t>(column)];
    if (static_cast<std::size_t>(row) >= cells.size()) return nullptr;
    const CampaignTile& tile = cells[static_cast<std::size_t>(row)];
    switch (kind) {
        case SpecialWeights:
            return &tile.specialWeights;
        case ForceWeights:
            return &tile.forceWeights;
        case LandscapeWeights:
            return &tile.landscapeWeights;
    }
    return nullptr;
}

}  // namespace

// ---- Pos ------------------------------------------------------------------------------------

WCampaignPosWindow::WCampaignPosWindow(WCampaignMain* editor) : WWindow(editor, Rect()) {}

WCampaignPosWindow::~WCampaignPosWindow() = default;

// Looked up from the parent at each call and null when the parent is no campaign editor, so
// callers have to check it.
WCampaignMain* WCampaignPosWindow::editor() const { return dynamic_cast<WCampaignMain*>(parent()); }

void WCampaignPosWindow::movePlayer(std::uint8_t key) {
    if (theCampaign == nullptr) return;
    // Copies are stepped so that the record still holds the old position for the operation, which
    // takes the new one first: kLeftKey at (100, 50) pushes (99, 50) with (100, 50) as the way
    // back.
    float x = theCampaign->partyX;
    float y = theCampaign->partyY;
    if (!stepByArrow(key, x, y)) return;
    pushCampaignStep(
        editor(), std::make_unique<OperationChangePlayerPos>(editor(), x, y, theCampaign->partyX, theCampaign->partyY));
}

// Any button places the squad, and the fraction of the map pixel is kept, unlike for core
// missions.
void WCampaignPosWindow::placePlayer(float x, float y, std::uint8_t button, std::uint16_t modifiers) {
    (void)button;
    (void)modifiers;
    if (theCampaign == nullptr) return;
    pushCampaignStep(
        editor(), std::make_unique<OperationChangePlayerPos>(editor(), x, y, theCampaign->partyX, theCampaign->partyY));
}

// ---- The list panels -------------------------------------------------------------------------

WCampaignListPanel::WCampaignListPanel(WCampaignMain* editor) : WWindow(editor, Rect()) {
    // Panel and list both start with empty rectangles; the list gets a usable size only when
    // layout() runs again after the panel has been sized.
    list_ = new WListBox(this, Rect());
    layout();
}

WCampaignListPanel::~WCampaignListPanel() = default;

WCampaignMain* WCampaignListPanel::editor() const { return dynamic_cast<WCampaignMain*>(parent()); }

void WCampaignListPanel::layout() {
    if (list_ != nullptr) list_->setRect(Rect(kMargin, kMargin, width() - kMargin, height() - kMargin));
}

void WCampaignListPanel::draw(DrawContext& context) {
    if (Style* drawStyle = style()) {
        const Rect& box = list_->rect();
        // The frame lies two pixels outside the list on each side, so kMargin has to leave room
        // for it.
        drawStyle->drawSunkenFrame(context, Rect(box.left - 2, box.top - 2, box.right + 2, box.bottom + 2), false);
    }
}

// The length must be that of the very vector the caller is about to index. With row 7 selected and
// five entries left, the result is -1, the same as for no selection.
std::int32_t WCampaignListPanel::selectedRow(std::size_t length) const {
    const std::int32_t row = list_->getSelectedIndex();
    // A list shown before an import may hold rows the campaign no longer has.
    if (row < 0 || static_cast<std::size_t>(row) >= length) return -1;
    return row;
}

// ---- Core -------------------------------------------------------------------------------------

WCampaignCoreWindow::WCampaignCoreWindow(WCampaignMain* editor) : WCampaignListPanel(editor) { refreshList(); }

WCampaignCoreWindow::~WCampaignCoreWindow() = default;

void WCampaignCoreWindow::refreshList() {
    std::vector<WListItem*> rows;
    if (theCampaign != nullptr) {
        for (const CoreMission& mission : theCampaign->coreMissions)
            rows.push_back(new WStdItem(Point(0, kRowHeight), nullptr, mission.name, EventCallback(),
                                        EventCallback(this, &WCampaignCoreWindow::onActivateEntry), true, 1, false));
    }
    list()->setItems(rows);
    // Without this an old row number could carry over to a different mission in the new list.
    list()->clearSelection(true);
}

void WCampaignCoreWindow::moveSelected(std::uint8_t key) {
    if (theCampaign == nullptr) return;
    const std::int32_t row = selectedRow(theCampaign->coreMissions.size());
    if (row < 0) return;
    const CoreMission& mission = theCampaign->coreMissions[static_cast<std::size_t>(row)];
    // The step names the mission by its row and carries both positions, so it relies on the
    // missions keeping their order while it is on the stack.
    std::int32_t x = mission.locX;
    std::int32_t y = mission.locY;
    if (!stepByArrow(key, x, y)) return;
    pushCampaignStep(editor(),
                     std::make_unique<OperationChangeCorePos>(editor(), row, x, y, mission.locX, mission.locY));
}

void WCampaignCoreWindow::placeSelected(float x, float y, std::uint8_t button, std::uint16_t modifiers) {
    (void)button;
    (void)modifiers;
    if (theCampaign == nullptr) return;
    const std::int32_t row = selectedRow(theCampaign->coreMissions.size());
    if (row < 0) return;
    const CoreMission& mission = theCampaign->coreMissions[static_cast<std::size_t>(row)];
    // Mission positions are whole pixels, so a click at (120.7, 64.2) places the mission at (120,
    // 64).
    pushCampaignStep(editor(),
                     std::make_unique<OperationChangeCorePos>(editor(), row, truncatedMapCoordinate(x),
                                                              truncatedMapCoordinate(y), mission.locX, mission.locY));
}

void WCampaignCoreWindow::onActivateEntry(WindowEvent* event) {
    const auto* item = dynamic_cast<const WStdItem*>(event != nullptr ? event->window : nullptr);
    if (item == nullptr || theCampaign == nullptr) return;
    // Found by the row's text and not by its index, so a row whose mission is gone from the
    // campaign does nothing.
    const CoreMission* mission = theCampaign->findCoreMission(item->itemText());
    if (mission == nullptr) return;
    // Puts the squad on the mission's location directly in the record, without an undo step.
    theCampaign->partyX = static_cast<float>(mission->locX);
    theCampaign->partyY = static_cast<float>(mission->locY);
    if (WCampaignMain* frame = editor()) frame->invalidate();
}

// ---- The weight panels -----------------------------------------------------------------------

WCampaignWeightWindow::WCampaignWeightWindow(WCampaignMain* editor, CampaignWeightKind kind)
    : WCampaignListPanel(editor), kind_(kind) {
    // Has to wait for this constructor, since the rows depend on kind_, which is not yet set while
    // the base class is built.
    refreshList();
}

WCampaignWeightWindow::~WCampaignWeightWindow() = default;

// The bound for a selected row in applyBrush(). It must count the same vector refreshList() fills
// the rows from.
std::size_t WCampaignWeightWindow::entryCount() const {
    if (theCampaign == nullptr) return 0;
    switch (kind_) {
        case SpecialWeights:
            return theCampaign->specialMissions.size();
        case ForceWeights:
            return theCampaign->randomForces.size();
        case LandscapeWeights:
            return theCampaign->landscapes.size();
    }
    return 0;
}

void WCampaignWeightWindow::refreshList() {
    std::vector<WListItem*> rows;
    // These rows react to being selected, where the core list's rows react to being activated:
    // here the choice alone changes what the map shows.
    const auto addRow = [&](const String& text, int textFlags) {
        rows.push_back(new WStdItem(Point(0, kRowHeight), nullptr, text,
                                    EventCallback(this, &WCampaignWeightWindow::onSelectEntry), EventCallback(), true,
                                    textFlags, false));
    };
    if (theCampaign != nullptr) {
        if (kind_ == SpecialWeights) {
            for (const SpecialMission& special : theCampaign->specialMissions) addRow(special.name, 0);
        } else if (kind_ == ForceWeights) {
            for (const RandomForce& force : theCampaign->randomForces) addRow(force.name, 0);
        } else {
            for (const String& landscape : theCampaign->landscapes) addRow(landscape, 1);
        }
    }
    list()->setItems(rows);
    list()->clearSelection(true);
}

void WCampaignWeightWindow::onSelectEntry(WindowEvent* event) {
    (void)event;
    // The map's overlay shows the newly chosen entry's weights.
    if (WCampaignMain* frame = editor()) frame->invalidate();
}

void WCampaignWeightWindow::applyBrush(float x, float y, std::uint8_t button, std::uint16_t modifiers) {
    (void)modifiers;
    const std::int32_t row = selectedRow(entryCount());
    // A cell size of zero would otherwise be divided by below.
    if (row < 0 || theCampaign == nullptr || theCampaign->cellSize <= 0) return;
    const float side = static_cast<float>(theCampaign->cellSize);
    // Map pixels become grid cells: with a cell size of 50, a click at (120, 75) gives 2.4 and
    // 1.5, so column 2 and row 1.
    const std::int32_t column = truncatedMapCoordinate(x / side);
    const std::int32_t gridRow = truncatedMapCoordinate(y / side);
    pushCampaignStep(editor(),
                     std::make_unique<OperationChangeCampaignGrid>(editor(), column, gridRow, kind_, row, button == 1));
}

// Gives -1 both outside the grid and without a usable selection, which keeps a real weight of 0
// distinct. The row is checked against this tile's own list, so a tile with fewer weights than the
// panel has rows is not read past its end.
std::int32_t WCampaignWeightWindow::selectedWeight(std::int32_t column, std::int32_t row) const {
    const std::vector<std::int32_t>* weights = tileWeights(column, row, kind_);
    if (weights == nullptr) return -1;
    const std::int32_t entry = selectedRow(weights->size());
    return entry < 0 ? -1 : (*weights)[static_cast<std::size_t>(entry)];
}

// Sums the tile's whole list whatever row is selected: weights of 20, 0 and 45 give 65. Outside
// the grid the answer is 0, not the -1 of selectedWeight().
std::int32_t WCampaignWeightWindow::totalWeight(std::int32_t column, std::int32_t row) const {
    const std::vector<std::int32_t>* weights = tileWeights(column, row, kind_);
    if (weights == nullptr) return 0;
    return std::accumulate(weights->begin(), weights->end(), 0);
}
