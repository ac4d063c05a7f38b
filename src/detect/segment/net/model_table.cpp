/*
 * Answers questions about a model id from constant tables: the net's input size and output
 * channels, its kind, and which output plane is the foreground. Each table groups ids under the
 * value they share, and a lookup scans the rows through one membership test. Nothing is cached or
 * changed, so the calls are independent and need no order. A new model needs its id entered in the
 * geometry and kind tables, and in the foreground list if plane 0 is its foreground.
 */
#include "detect/segment/net/model_table.h"

#include <algorithm>
#include <array>

namespace zeph {
namespace {

constexpr int32_t kLastModelId = 6000;

/// The unused places hold 0, which is no id.
using ModelIds = std::array<int16_t, 24>;

struct GeometryRow {
  SegModelGeometry geometry;
  ModelIds ids;
};

struct KindRow {
  int32_t kind;
  ModelIds ids;
};

// The first row fills all 24 places, so another id there needs a larger `ModelIds`. Ids must also
// fit in 16 bits.
constexpr GeometryRow kGeometries[] = {
    {{{320, 320}, 2}, {12,   14,   35,   38,   39,   47,   956,  1007, 1008, 1019, 1030, 1036,
                       2002, 3000, 3001, 3002, 3003, 4000, 4001, 5000, 5001, 5002, 5003, 6000}},
    {{{288, 288}, 2}, {5, 11, 16, 17, 21, 24, 958, 1000, 1004, 1005, 2003}},
    {{{400, 400}, 2}, {1, 6, 13, 15, 34, 1006, 1009, 1022, 1026, 1032}},
    {{{448, 448}, 2}, {31, 41, 45, 51, 52, 953, 1013, 1034, 1037}},
    {{{192, 192}, 2}, {2, 4, 7, 8, 9, 19, 36, 49, 1001, 1002, 1016, 1018, 1021, 1024}},
    {{{224, 224}, 2}, {40, 1023, 1029, 1031}},
    {{{112, 112}, 2}, {3, 10, 20, 1003, 1015, 1017, 1020}},
    {{{64, 64}, 2}, {27, 33, 43, 1014}},
    {{{160, 160}, 2}, {26, 1012}},
    {{{128, 128}, 2}, {952, 1028}},
    {{{384, 512}, 2}, {37, 1027}},
    {{{48, 48}, 2}, {32}},
    {{{96, 160}, 2}, {42}},
    {{{180, 320}, 2}, {48}},
    {{{256, 256}, 2}, {25}},
    {{{216, 384}, 2}, {4002}},
    {{{384, 216}, 2}, {4003}},
    {{{384, 384}, 2}, {1011}},
    {{{600, 600}, 2}, {1010}},
    {{{256, 256}, 3}, {950, 2000}},
    {{{320, 320}, 3}, {951, 955, 2001, 2004}},
    {{{448, 448}, 1}, {44, 1033}},
    {{{1000, 1000}, 1}, {18, 46, 957, 1025, 1035}},
    {{{2049, 1025}, 19}, {954}},
};

// Kinds without a name in the enum are listed too. The cast is valid for them because the enum has
// a fixed underlying type.
constexpr KindRow kKinds[] = {
    {0, {1000, 1006, 1013, 1014, 1016, 1017, 1022, 1023, 1024, 1026, 1028, 1029, 2000}},
    {1, {18, 46, 957}},
    {4, {1025, 1035}},
    {5, {1001}},
    {6, {1, 6, 19, 21}},
    {7, {1005, 1032, 2003}},
    {8, {2}},
    {9, {7}},
    {10, {1004, 1015, 1018, 1020, 1021}},
    {11, {10, 16, 49}},
    {14, {1002, 1003, 1012, 1031}},
    {15, {3, 8, 9, 11, 17, 26}},
    {17, {4, 5, 15, 20, 27, 31, 32, 33, 34, 36, 40, 43, 950, 952, 953, 958}},
    {18, {12, 13, 14, 24, 35, 37, 38, 39, 41, 42, 45, 51, 52, 951, 954, 956}},
    {19, {25}},
    {22, {1007, 1008, 1009, 1010, 1011, 1019, 1027, 1030, 1034, 1037, 2001, 2002}},
    {23, {955}},
    {24, {2004}},
    {25, {3000, 3002}},
    {26, {44}},
    {27, {1033}},
    {28, {47}},
    {29, {1036}},
    {30, {48}},
    {32, {3001, 3003}},
    {33, {4000, 4001, 4002, 4003}},
    {34, {6000}},
    {35, {5000, 5001, 5002, 5003}},
};

constexpr ModelIds kForegroundFirst = {25,   42,   48,   3000, 3001, 3002, 3003, 4000,
                                       4001, 4002, 4003, 5000, 5001, 5002, 5003, 6000};

// Without the test for 0, the padding of a short row would match an id of 0.
bool Holds(const ModelIds& ids, int32_t modelId) { return modelId != 0 && std::ranges::count(ids, modelId) > 0; }

}  // namespace

// An id out of range leaves `geometry` untouched. One in range but in no row, such as 22, gives
// POK with a zero size, so callers must look at the size as well.
Result SegNet_GetModelGeometry(int32_t modelId, SegModelGeometry& geometry) {
  if (modelId < 1 || modelId > kLastModelId) return PERR_INVALID_ARG;
  geometry = {};
  for (const GeometryRow& row : kGeometries) {
    if (Holds(row.ids, modelId)) geometry = row.geometry;
  }
  return POK;
}

// There is no range check: 0, negative and unlisted ids all fall through to the unknown kind.
SegModelKind SegNet_GetModelKind(int32_t modelId) {
  for (const KindRow& row : kKinds) {
    if (Holds(row.ids, modelId)) return static_cast<SegModelKind>(row.kind);
  }
  return SEG_KIND_UNKNOWN;
}

// Plane 1 is the default, also for unknown ids: 12 gives 1, while 25 gives 0.
int SegNet_GetForegroundChannel(int32_t modelId) { return Holds(kForegroundFirst, modelId) ? 0 : 1; }

}  // namespace zeph
