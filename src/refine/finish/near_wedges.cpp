/*
 * Finds thin near blobs in the window around the face and extends each to the point where its two
 * long edges would meet. The near mask, closed once, yields the blobs and their boxes. For each
 * box, the background pixels along the blob are split by the blob's axis into two groups, a line
 * is fitted to each, and the area between the lines up to their crossing is the wedge. A wedge
 * that agrees well enough with its blob is painted into the disparity map in place. A blob that
 * fails a test on the way is left as it is, which is not an error.
 */
#include <cmath>
#include <limits>

#include "engine/image/morphology.h"
#include "engine/image/pointwise.h"
#include "refine/common/map_tools.h"
#include "refine/common/windows.h"
#include "refine/finish/finish.h"
#include "refine/finish/line_fit.h"
#include "refine/subject/thin_parts.h"

namespace zeph {
namespace {

constexpr uint8_t kBlob = 252;
constexpr int kMinBlobArea = 750, kMaxBlobArea = 1600;
constexpr int kBlobBoxMargin = 2;
constexpr int kMaxTipDistance = 30;       // pixels from a corner of the blob's box, along each axis
constexpr float kMinWedgeCovered = 0.6f;  // by the blob
constexpr float kMinBlobCovered = 0.85f;  // by the wedge

struct WedgeSearch {
  TaskPool* pool;
  const RefineMaps& maps;
  // Disparities below this level are near, so smaller values are nearer. It comes from the map
  // before any wedge is painted.
  int nearBelow = 0;
  Plane<uint8_t> near;
  Plane<uint8_t> blobs;  ///< kBlob on every blob
  Vector<Rect> boxes;
};

/// An edge in the coordinates of the blob's box, with the side on which the blob lies.
struct WedgeEdge {
  EdgeLine line;
  int blobSide = 0;

  bool admits(Point point) const { return line.side(point) * static_cast<float>(blobSide) >= 0; }
};

// Needs the closed near mask. Works in window coordinates, but records the boxes and blobs in
// those of the whole map.
Result FindBlobs(WedgeSearch& search, const Rect& window) {
  Plane<uint8_t> subject, thin;
  RETURN_IF_FAILED(subject.allocate({Rect_Width(window), Rect_Height(window)}));
  // Red pixels go before the centre region is chosen, so that they can neither belong to it nor
  // link other parts to it.
  const auto unlessRed = [](uint8_t near, uint8_t mark) { return mark == kSubjectMarkRed ? 0 : near; };
  Pointwise_Apply(nullptr, subject.size(), subject, unlessRed, search.near.crop(window),
                  search.maps.subjectMarks.crop(window));
  RETURN_IF_FAILED(DispRefine_SelectCentreRegion(subject));
  RETURN_IF_FAILED(DispRefine_FindThinParts(search.pool, subject, kElementEllipse9, 4, thin));
  RETURN_IF_FAILED(DispRefine_Open(search.pool, thin, kElementRect3));

  const Rect seeds{thin.width / 10, thin.height / 10, thin.width - thin.width / 10, thin.height - thin.height / 10};
  RETURN_IF_FAILED(
      ImgPlane_ForEachRegion(thin, seeds, 255, kBlob, 8, [&](const FloodFillStats& region, Point) -> uint8_t {
        const float fill = DispRefine_FillRatio(region);
        if (region.area < kMinBlobArea || region.area > kMaxBlobArea || fill < 0.2f || fill > 0.8f) return 0;
        // xmax and ymax are the last pixels inside, hence the + 1. The margin brings the
        // background beside the blob into the box, without which FindContacts would miss it. With
        // the window at 100, columns 10 to 29 give a box from 108 to 132.
        const Rect box{window.left + region.xmin - kBlobBoxMargin, window.top + region.ymin - kBlobBoxMargin,
                       window.left + region.xmax + 1 + kBlobBoxMargin, window.top + region.ymax + 1 + kBlobBoxMargin};
        search.boxes.push_back(Rect_Clip(box, search.near.size()));
        return kBlob;
      }));
  // Covers the whole map and starts at 0, because boxes with their margin, and areas stretched to
  // a tip, may reach beyond the window.
  RETURN_IF_FAILED(search.blobs.allocateZeroed(search.near.size()));
  // Whatever in `thin` does not hold kBlob, such as a rejected region or one still at 255, is left
  // out.
  Pointwise_Apply(
      nullptr, thin.size(), search.blobs.crop(window), [](uint8_t t) { return t == kBlob ? kBlob : 0; }, thin.view());
  return POK;
}

/// The background pixels that touch both the near mask and a blob.
Result FindContacts(ConstView<uint8_t> near, ConstView<uint8_t> blobs, Vector<Point>& contacts) {
  Plane<uint8_t> besideNear, besideBlob;
  RETURN_IF_FAILED(besideNear.allocate(near.size()));
  RETURN_IF_FAILED(besideBlob.allocate(near.size()));
  RETURN_IF_FAILED(ImgPlane_Dilate3x3(nullptr, near, besideNear));
  RETURN_IF_FAILED(ImgPlane_Dilate3x3(nullptr, blobs, besideBlob));
  DispRefine_ForEachPixel(near.size(), [&](int x, int y) {
    // Where the blob joins the rest of the near mask there is no background, so that end adds no
    // contacts and only the free outline counts.
    if (!near.at(x, y) && besideNear.at(x, y) && !blobs.at(x, y) && besideBlob.at(x, y)) contacts.push_back({x, y});
  });
  return POK;
}

/// Parts the points by the line through their mean and one of them that lies closest to all: the blob's axis.
std::array<Vector<Point>, 2> SplitAlongAxis(std::span<const Point> points) {
  float meanX = 0, meanY = 0;
  for (const Point p : points) meanX += static_cast<float>(p.x), meanY += static_cast<float>(p.y);
  meanX /= static_cast<float>(points.size());
  meanY /= static_cast<float>(points.size());
  const auto offAxis = [&](const EdgeLine& axis, Point p) {
    const float dx = static_cast<float>(p.x) - meanX, dy = static_cast<float>(p.y) - meanY;
    return axis.alongX ? dy - axis.slope * dx : dx - axis.slope * dy;
  };

  EdgeLine best;
  float leastDistance = std::numeric_limits<float>::infinity();
  for (const Point through : points) {
    const float dx = static_cast<float>(through.x) - meanX, dy = static_cast<float>(through.y) - meanY;
    if (dx == 0 && dy == 0) continue;
    // The offset stays 0, as offAxis measures from the mean.
    const EdgeLine axis = std::abs(dx) > std::abs(dy) ? EdgeLine{true, dy / dx} : EdgeLine{false, dx / dy};
    const float length = std::sqrt(axis.slope * axis.slope + 1);
    float distance = 0;
    for (const Point p : points) distance += std::abs(offAxis(axis, p)) / length;
    if (distance < leastDistance) {
      best = axis;
      leastDistance = distance;
    }
  }
  std::array<Vector<Point>, 2> groups;
  for (const Point p : points) {
    // With a level axis at a mean y of 5, a point at y = 7 goes to group 1 and one at y = 3 to
    // group 0.
    if (const float off = offAxis(best, p); off != 0) groups[off > 0].push_back(p);
  }
  return groups;
}

// The blob lies where most of its pixels do: 700 on the positive side and 100 on the other give a
// balance of 600. Only its sign matters later, and without a majority there is no edge.
std::optional<WedgeEdge> FitEdge(std::span<const Point> contacts, ConstView<uint8_t> blobs) {
  const std::optional<EdgeLine> line = DispRefine_FitLineRansac(contacts);
  if (!line) return std::nullopt;
  int balance = 0;
  DispRefine_ForEachPixel(blobs.size(), [&](int x, int y) {
    const float side = line->side({x, y});
    if (blobs.at(x, y)) balance += (side > 0) - (side < 0);
  });
  if (balance == 0) return std::nullopt;
  return WedgeEdge{*line, balance};
}

/// The box stretched to the tip of the wedge; empty unless the tip lies outside it and close to one of its corners.
Rect StretchToTip(const Rect& box, EdgeCrossing tip, Size map) {
  const auto width = static_cast<float>(Rect_Width(box)), height = static_cast<float>(Rect_Height(box));
  const auto nearAnEnd = [](float at, float length) {
    return std::min(std::abs(at), std::abs(at - length)) < kMaxTipDistance + 1;
  };
  const bool outside = tip.x < 0 || tip.x > width || tip.y < 0 || tip.y > height;
  // The tip may lie beyond the middle of a short side, but not of a long one. In a box 40 wide and
  // 60 high, the tip (20, -12) is 20 and 12 from the nearest ends and passes; in one 80 wide, x =
  // 40 is too far from both. This also turns away the remote crossings of almost parallel edges.
  if (!outside || !nearAnEnd(tip.x, width) || !nearAnEnd(tip.y, height)) return {};
  // Clamping keeps the stretched area within the map, where it is later cropped.
  const int x = Clamp(SaturateCast<int>(static_cast<float>(box.left) + tip.x), 0, map.width - 1);
  const int y = Clamp(SaturateCast<int>(static_cast<float>(box.top) + tip.y), 0, map.height - 1);
  return {tip.x < 0 ? x : box.left, tip.y < 0 ? y : box.top, tip.x > width ? x : box.right,
          tip.y > height ? y : box.bottom};
}

bool WedgeMatchesBlob(ConstView<uint8_t> wedge, ConstView<uint8_t> blobs) {
  float wedgeArea = 0, blobArea = 0, common = 0;
  DispRefine_ForEachPixel(wedge.size(), [&](int x, int y) {
    wedgeArea += wedge.at(x, y) != 0;
    blobArea += blobs.at(x, y) != 0;
    common += wedge.at(x, y) && blobs.at(x, y);
  });
  // Testing `common` first avoids dividing by an empty area. A wedge of 1000 pixels and a blob of
  // 800 that share 700 pass with 0.7 and 0.875; a wedge of 1300 would fail with 0.54.
  return common > 0 && common / wedgeArea >= kMinWedgeCovered && common / blobArea >= kMinBlobCovered;
}

void PaintWedge(const WedgeSearch& search, ConstView<uint8_t> wedge, const Rect& area) {
  const View<uint8_t> disparity = search.maps.disparity.crop(area);
  const ConstView<uint8_t> blobs = search.blobs.crop(area);
  LevelHistogram histogram{};
  DispRefine_ForEachPixel(wedge.size(), [&](int x, int y) {
    // The closing can add pixels to the mask that are not near themselves, and these must not sway
    // the mode.
    if (blobs.at(x, y) && disparity.at(x, y) < search.nearBelow) ++histogram[disparity.at(x, y)];
  });
  const int mode = DispRefine_Mode(histogram);
  if (histogram[mode] == 0) return;

  // Far pixels take the mode, near ones that differ from it by more than a step go halfway, and
  // the rest stay. With nearBelow 80, mode 40 and a step of 4, 120 becomes 40, 60 becomes 50 and
  // 42 is kept.
  const auto paint = [mode, nearBelow = search.nearBelow, step = DispRefine_LevelsPerStep(search.maps.scale)](
                         int d, uint8_t inside) {
    if (!inside) return d;
    if (d >= nearBelow) return mode;
    return static_cast<float>(std::abs(d - mode)) > step ? (d + mode) >> 1 : d;
  };
  Pointwise_Apply(nullptr, wedge.size(), disparity, paint, disparity, wedge);
}

Result FillWedge(const WedgeSearch& search, const Rect& box) {
  const ConstView<uint8_t> blobs = search.blobs.crop(box);
  Vector<Point> contacts;
  RETURN_IF_FAILED(FindContacts(search.near.crop(box), blobs, contacts));
  // Also keeps SplitAlongAxis from dividing by 0.
  if (contacts.size() < 2) return POK;
  const std::array<Vector<Point>, 2> groups = SplitAlongAxis(contacts);
  const std::optional<WedgeEdge> first = FitEdge(groups[0], blobs), second = FitEdge(groups[1], blobs);
  if (!first || !second) return POK;
  const std::optional<EdgeCrossing> tip = DispRefine_CrossLines(first->line, second->line);
  const Rect area = tip ? StretchToTip(box, *tip, search.near.size()) : Rect{};
  if (Rect_IsEmpty(area)) return POK;

  Plane<uint8_t> wedge;
  RETURN_IF_FAILED(wedge.allocate({Rect_Width(area), Rect_Height(area)}));
  DispRefine_ForEachPixel(area, [&](int x, int y) {
    // The edges were fitted in box coordinates, so pixels in the stretched part to the left or
    // above have negative ones here.
    const Point inBox{x - box.left, y - box.top};
    wedge.at(x - area.left, y - area.top) = first->admits(inBox) && second->admits(inBox) ? 255 : 0;
  });
  // Compared before the opening, which trims the places too narrow for its element and would
  // change the areas.
  if (!WedgeMatchesBlob(wedge, search.blobs.crop(area))) return POK;
  RETURN_IF_FAILED(DispRefine_Open(nullptr, wedge, kElementRect3));
  PaintWedge(search, wedge, area);
  return POK;
}

}  // namespace

Result DispRefine_FillNearWedges(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene) {
  const Rect window = DispRefine_FaceWindowWide(maps.disparity.size(), scene.faces);
  if (!scene.bodies.empty() || Rect_IsEmpty(window)) return POK;
  return CatchAsResult([&]() -> Result {
    WedgeSearch search{pool, maps};
    RETURN_IF_FAILED(search.near.allocate(maps.disparity.size()));
    search.nearBelow = DispRefine_BuildNearMask(pool, maps.disparity, search.near);
    RETURN_IF_FAILED(DispRefine_Close(pool, search.near, kElementRect5));
    RETURN_IF_FAILED(FindBlobs(search, window));
    // The masks are not rebuilt between boxes, so a painted wedge does not alter the outline of
    // the next blob.
    for (const Rect& box : search.boxes) RETURN_IF_FAILED(FillWedge(search, box));
    return POK;
  });
}

}  // namespace zeph
