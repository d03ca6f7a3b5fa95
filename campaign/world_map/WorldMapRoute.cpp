#include "campaign/world_map/WorldMapRoute.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>
#include <utility>

#include "engine/image/Image.h"

namespace worldmaproute {

namespace {

/// How far from a leg the ground must be passable, in map pixels: a party
/// a rounding away from its leg must not touch the river.
constexpr float kLegMargin = 0.35f;
/// Steps along a leg per map pixel when it is checked.
constexpr float kSamplesPerPixel = 4.0f;
constexpr std::int32_t kStraightCost = 2;
constexpr std::int32_t kDiagonalCost = 3;
/// A pixel nearer the goal is worth this much more way (four pixels' worth).
constexpr double kGoalWeight = 4.0 * kStraightCost;

class PassableGrid {
public:
    explicit PassableGrid(Image& terrain) : width_(terrain.width()), height_(terrain.height()) {
        open_.resize(static_cast<std::size_t>(std::max(width_, 0)) * static_cast<std::size_t>(std::max(height_, 0)));
        for (std::int32_t y = 0; y < height_; ++y)
            for (std::int32_t x = 0; x < width_; ++x)
                open_[index(x, y)] = isPassableRed(terrain.getPixelClipped(Point(x, y), nullptr).r) ? 1 : 0;
    }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool inside(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool open(std::int32_t x, std::int32_t y) const { return inside(x, y) && open_[index(x, y)] != 0; }
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    /// The terrain pixel a map point lies in, as the travel reads it.
    static std::int32_t pixelOf(float mapCoordinate) {
        return static_cast<std::int32_t>(std::floor(mapCoordinate * 0.5f));
    }
    /// Every map point within the margin of the leg lies on passable ground.
    bool legIsClear(std::array<float, 2> a, std::array<float, 2> b) const {
        const float dx = b[0] - a[0];
        const float dy = b[1] - a[1];
        const auto samples =
            static_cast<std::int32_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) * kSamplesPerPixel));
        for (std::int32_t i = 0; i <= samples; ++i) {
            const float t = samples > 0 ? static_cast<float>(i) / static_cast<float>(samples) : 0.0f;
            const float x = a[0] + dx * t;
            const float y = a[1] + dy * t;
            for (const float ex : {-kLegMargin, kLegMargin})
                for (const float ey : {-kLegMargin, kLegMargin})
                    if (!open(pixelOf(x + ex), pixelOf(y + ey))) return false;
        }
        return true;
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> open_;
};

std::array<float, 2> centreOf(std::int32_t x, std::int32_t y) {
    return {static_cast<float>(x) * 2.0f + 1.0f, static_cast<float>(y) * 2.0f + 1.0f};
}

/// The passable pixels from the start to the goal, or to the reachable pixel nearest it.
std::vector<std::size_t> searchPixels(const PassableGrid& grid, std::int32_t startX, std::int32_t startY,
                                      std::int32_t goalX, std::int32_t goalY, bool& reached) {
    const std::size_t count = static_cast<std::size_t>(grid.width()) * static_cast<std::size_t>(grid.height());
    std::vector<std::int32_t> cost(count, std::numeric_limits<std::int32_t>::max());
    std::vector<std::size_t> from(count, count);
    using Entry = std::pair<std::int32_t, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    const std::size_t start = grid.index(startX, startY);
    cost[start] = 0;
    queue.push({0, start});
    std::size_t nearest = start;
    double nearestScore = std::numeric_limits<double>::max();
    reached = false;
    while (!queue.empty()) {
        const auto [atCost, at] = queue.top();
        queue.pop();
        if (atCost != cost[at]) continue;
        const auto x = static_cast<std::int32_t>(at % static_cast<std::size_t>(grid.width()));
        const auto y = static_cast<std::int32_t>(at / static_cast<std::size_t>(grid.width()));
        const double gx = goalX - x;
        const double gy = goalY - y;
        // Near the goal, but not by a long way round: a click into the river
        // stops on the near bank rather than on the far one over the bridge.
        const double score = kGoalWeight * std::sqrt(gx * gx + gy * gy) + atCost;
        if (score < nearestScore) {
            nearestScore = score;
            nearest = at;
        }
        if (x == goalX && y == goalY) {
            reached = true;
            break;
        }
        for (std::int32_t ny = y - 1; ny <= y + 1; ++ny) {
            for (std::int32_t nx = x - 1; nx <= x + 1; ++nx) {
                if ((nx == x && ny == y) || !grid.open(nx, ny)) continue;
                const bool diagonal = nx != x && ny != y;
                // A diagonal step does not slip between two blocked pixels.
                if (diagonal && (!grid.open(nx, y) || !grid.open(x, ny))) continue;
                const std::size_t next = grid.index(nx, ny);
                const std::int32_t nextCost = atCost + (diagonal ? kDiagonalCost : kStraightCost);
                if (nextCost >= cost[next]) continue;
                cost[next] = nextCost;
                from[next] = at;
                queue.push({nextCost, next});
            }
        }
    }
    std::vector<std::size_t> path;
    for (std::size_t at = nearest; at != count; at = from[at]) path.push_back(at);
    return {path.rbegin(), path.rend()};
}

}  // namespace

bool isPassableRed(std::uint8_t red) { return !(static_cast<float>(red) / 255.0f < 0.05f); }

Route findRoute(Image& terrain, std::array<float, 2> from, std::array<float, 2> to) {
    Route route;
    const PassableGrid grid(terrain);
    const std::int32_t startX = PassableGrid::pixelOf(from[0]);
    const std::int32_t startY = PassableGrid::pixelOf(from[1]);
    const std::int32_t goalX = PassableGrid::pixelOf(to[0]);
    const std::int32_t goalY = PassableGrid::pixelOf(to[1]);
    if (!grid.open(startX, startY) || !grid.inside(goalX, goalY)) {
        route.straight = true;
        route.legs.push_back(to);
        return route;
    }
    bool reached = false;
    const std::vector<std::size_t> pixels = searchPixels(grid, startX, startY, goalX, goalY, reached);
    route.unreachable = !reached;
    std::vector<std::array<float, 2>> points;
    for (std::size_t i = 1; i < pixels.size(); ++i)
        points.push_back(centreOf(static_cast<std::int32_t>(pixels[i] % static_cast<std::size_t>(grid.width())),
                                  static_cast<std::int32_t>(pixels[i] / static_cast<std::size_t>(grid.width()))));
    if (reached) {
        // The click itself lies in the goal pixel.
        if (!points.empty()) points.pop_back();
        points.push_back(to);
    }
    // Pulled tight: from each turning point straight on to the farthest point of the way still in the clear.
    std::array<float, 2> anchor = from;
    std::size_t next = 0;
    while (next < points.size()) {
        while (next + 1 < points.size() && grid.legIsClear(anchor, points[next + 1])) ++next;
        route.legs.push_back(points[next]);
        anchor = points[next];
        ++next;
    }
    return route;
}

}  // namespace worldmaproute
