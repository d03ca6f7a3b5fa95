/*
 * Carries out and takes back the campaign editor's changes. The two position steps keep both the
 * old and the new place and write one or the other, while a brush stroke keeps the weights it
 * found, because clamping makes simple subtraction unable to restore them. The steps work on
 * theCampaign at the time of the call and skip the change when there is none. The brush is shared
 * by the whole program: a stroke takes its size when it is made, but its strength when it is
 * applied.
 */
#include "campaign/editor/CampaignOperations.h"

#include <algorithm>

#include "campaign/Campaign.h"
#include "engine/gui/WWindow.h"

namespace {

// Built on first use, so it is ready whenever another part of the program first asks for it.
CampaignBrush& programBrush() {
    static CampaignBrush brush;
    return brush;
}

void repaintEditor(WWindow* editor) {
    if (editor != nullptr) editor->invalidate();
}

}  // namespace

CampaignBrush& campaignBrush() { return programBrush(); }

// Assigns to the existing brush instead of replacing it, so references handed out earlier stay
// valid.
void resetCampaignBrushForTests() { programBrush() = CampaignBrush(); }

// ---- The squad's position -------------------------------------------------------------

OperationChangePlayerPos::OperationChangePlayerPos(WWindow* editor, float newX, float newY, float oldX, float oldY)
    : newX_(newX), newY_(newY), oldX_(oldX), oldY_(oldY), editor_(editor) {}

void OperationChangePlayerPos::apply() {
    if (theCampaign != nullptr) {
        theCampaign->partyX = newX_;
        theCampaign->partyY = newY_;
    }
    repaintEditor(editor_);
}

void OperationChangePlayerPos::revert() {
    if (theCampaign != nullptr) {
        theCampaign->partyX = oldX_;
        theCampaign->partyY = oldY_;
    }
    repaintEditor(editor_);
}

// ---- A story location's position -----------------------------------------------------

OperationChangeCorePos::OperationChangeCorePos(WWindow* editor, std::int32_t coreIndex, std::int32_t newX,
                                               std::int32_t newY, std::int32_t oldX, std::int32_t oldY)
    : newX_(newX), newY_(newY), oldX_(oldX), oldY_(oldY), coreIndex_(coreIndex), editor_(editor) {}

// Shared by apply and revert, so both follow the same index checks. The repaint is asked for even
// when the index names nothing.
void OperationChangeCorePos::place(std::int32_t x, std::int32_t y) {
    // The list may have changed under a kept step: an index past it names nothing.
    if (theCampaign != nullptr && coreIndex_ >= 0 &&
        static_cast<std::size_t>(coreIndex_) < theCampaign->coreMissions.size()) {
        CoreMission& mission = theCampaign->coreMissions[static_cast<std::size_t>(coreIndex_)];
        mission.locX = x;
        mission.locY = y;
    }
    repaintEditor(editor_);
}

void OperationChangeCorePos::apply() { place(newX_, newY_); }

void OperationChangeCorePos::revert() { place(oldX_, oldY_); }

// ---- A brush stroke -----------------------------------------------------------------------

OperationChangeCampaignGrid::OperationChangeCampaignGrid(WWindow* editor, std::int32_t cellX, std::int32_t cellY,
                                                         std::int32_t kind, std::int32_t entryIndex, bool add)
    : cellX_(cellX),
      cellY_(cellY),
      // A negative size would give the saved block a negative size.
      width_(std::max(campaignBrush().width, 0)),
      height_(std::max(campaignBrush().height, 0)),
      kind_(kind),
      entryIndex_(entryIndex),
      add_(add),
      saved_(static_cast<std::size_t>(width_) + 1, std::vector<std::int32_t>(static_cast<std::size_t>(height_) + 1, 0)),
      editor_(editor) {}

// The saved block counts 4 bytes for each weight and is one larger than the brush both ways. A 5
// by 5 brush saves 6 by 6 weights, which gives 53 + 4 * 36 = 197.
std::int32_t OperationChangeCampaignGrid::size() const {
    if (saved_.empty()) return kBaseSize;
    return kBaseSize + 4 * static_cast<std::int32_t>(saved_.size()) * static_cast<std::int32_t>(saved_.front().size());
}

// The four edges form a half-open rectangle around the cell. At cell 10 a width of 5 runs from 8
// up to but not including 13, centred on the cell. A width of 4 covers 8 to 11, with the extra
// column on the low side, and a width of 0 covers nothing.
std::int32_t OperationChangeCampaignGrid::firstColumn() const { return cellX_ - width_ / 2; }
std::int32_t OperationChangeCampaignGrid::endColumn() const { return cellX_ + width_ / 2 + width_ % 2; }
std::int32_t OperationChangeCampaignGrid::firstRow() const { return cellY_ - height_ / 2; }
std::int32_t OperationChangeCampaignGrid::endRow() const { return cellY_ + height_ / 2 + height_ % 2; }

std::int32_t* OperationChangeCampaignGrid::weightAt(std::int32_t x, std::int32_t y, std::int32_t kind,
                                                    std::int32_t entry) {
    // Negative values must be turned away before the casts below, which would make huge positive
    // numbers of them.
    if (theCampaign == nullptr || x < 0 || y < 0 || entry < 0) return nullptr;
    auto& grid = theCampaign->grid;
    if (static_cast<std::size_t>(x) >= grid.size()) return nullptr;
    auto& column = grid[static_cast<std::size_t>(x)];
    if (static_cast<std::size_t>(y) >= column.size()) return nullptr;
    CampaignTile& tile = column[static_cast<std::size_t>(y)];
    std::vector<std::int32_t>* list = nullptr;
    switch (kind) {
        case SpecialWeights:
            list = &tile.specialWeights;
            break;
        case ForceWeights:
            list = &tile.forceWeights;
            break;
        case LandscapeWeights:
            list = &tile.landscapeWeights;
            break;
        default:
            return nullptr;
    }
    // Each tile has its own lists, so an entry can exist on one tile and be absent on the next.
    // Callers skip a null cell and go on with the stroke.
    if (static_cast<std::size_t>(entry) >= list->size()) return nullptr;
    return &(*list)[static_cast<std::size_t>(entry)];
}

void OperationChangeCampaignGrid::apply() {
    const std::int32_t strength = campaignBrush().strength;
    const std::int32_t x0 = firstColumn();
    const std::int32_t y0 = firstRow();
    for (std::int32_t x = x0; x < endColumn(); ++x) {
        for (std::int32_t y = y0; y < endRow(); ++y) {
            std::int32_t* weight = weightAt(x, y, kind_, entryIndex_);
            if (weight == nullptr) continue;
            // Saved before the weight is changed. The index counts from the rectangle's corner,
            // not the grid's, so a stroke hanging over the map's edge still finds its slots; the
            // slots of cells off the map go unused.
            saved_[static_cast<std::size_t>(x - x0)][static_cast<std::size_t>(y - y0)] = *weight;
            // A weight of 97 painted with strength 5 gives 102 and is held at 100. Undo puts back
            // the saved 97, where taking 5 off again would give 95.
            const std::int64_t painted = static_cast<std::int64_t>(*weight) + (add_ ? strength : -strength);
            *weight = static_cast<std::int32_t>(std::clamp<std::int64_t>(painted, 0, 100));
        }
    }
    repaintEditor(editor_);
}

// Needs an apply before it, since the block starts out as zeros. The rectangle comes from the size
// kept at construction, so changing the brush in between does no harm.
void OperationChangeCampaignGrid::revert() {
    const std::int32_t x0 = firstColumn();
    const std::int32_t y0 = firstRow();
    for (std::int32_t x = x0; x < endColumn(); ++x) {
        for (std::int32_t y = y0; y < endRow(); ++y) {
            std::int32_t* weight = weightAt(x, y, kind_, entryIndex_);
            if (weight != nullptr) *weight = saved_[static_cast<std::size_t>(x - x0)][static_cast<std::size_t>(y - y0)];
        }
    }
    repaintEditor(editor_);
}
