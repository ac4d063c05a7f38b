/*
 * Turns a DisparityMapState into a flat run of bytes and back. Writing takes two calls: the caller
 * asks for the size, provides that much memory, then has it filled. The state must stay the same
 * in between, because the writer is not told where the buffer ends. Reading parses the whole
 * layout first, then loads the planes into temporaries, and stores into the state last. Parser and
 * writer list the fields in the same order, so a change to one needs the same change in the other.
 */
#include "engine/context/map_record.h"

#include <bit>

#include "base/numeric.h"

namespace zeph {
namespace {

// Fields are copied straight from memory, so the machine's byte order has to be the record's.
static_assert(std::endian::native == std::endian::little);

// A legacy record opens with the map's width, and as a signed number 0xFFFF0000 is -65536, so no
// valid width can pass for a version.
constexpr uint32_t kVersioned = 0xFFFF0000;
constexpr uint32_t kHasScale = 1;
constexpr uint32_t kHasMask = 2;
// Version 4, two plane headers 24, face count 4, offset and scale 8, mask rectangle 16, subject
// words 16.
constexpr size_t kFixedBytes = 72;  // of the current form
constexpr size_t kFaceBytes = sizeof(int32_t) + sizeof(Rect);

/// Reading past the end leaves the fields alone but still advances, so one look at the position judges the whole.
struct Reader {
  std::span<const uint8_t> bytes;
  size_t position = 0;

  template <typename... Fields>
  void read(Fields&... fields) {
    (readBytes(&fields, sizeof fields), ...);
  }

  void readBytes(void* field, size_t size) {
    if (position + size <= bytes.size()) PMemCpy(field, &bytes[position], size);
    position += size;
  }

  void skipRows(RecordPlane& plane) {
    plane.offset = position;
    position += plane.bytes();
  }
};

struct Writer {
  uint8_t* position;

  template <typename... Fields>
  void write(const Fields&... fields) {
    ((PMemCpy(position, &fields, sizeof fields), position += sizeof fields), ...);
  }

  void writeRows(const ImageMat& plane) {
    if (plane.empty()) return;
    const size_t bytes = static_cast<size_t>(plane.i32Rows) * plane.i32Step;
    // Padding at the row ends is zeroed, since the copy fills only the width and would leave stale
    // bytes there.
    if (plane.i32Step != plane.i32Cols) PMemSet(position, 0, bytes);
    View_Copy(plane.view(), View<uint8_t>{position, plane.i32Cols, plane.i32Rows, plane.i32Step});
    position += bytes;
  }
};

// Has to hold before bytes() is used, where a negative height would turn into a huge size_t.
bool IsSound(const RecordPlane& plane) { return plane.width >= 0 && plane.height >= 0 && plane.step >= plane.width; }

/// A matrix whose allocation failed keeps its size but has no rows to write.
RecordPlane Describe(const ImageMat& plane) {
  return plane.empty() ? RecordPlane{} : RecordPlane{plane.i32Cols, plane.i32Rows, plane.i32Step};
}

// Size and writer both count through here, so they agree even when the state's number is out of
// range.
int CountFaces(const DisparityMapState& state) { return Clamp(state.i32FaceNum, 0, kMaxFaces); }

Result LoadPlane(std::span<const uint8_t> bytes, const RecordPlane& plane, ImageMat& image) {
  RETURN_IF_FAILED(ImageMat_Create(image, plane.height, plane.width, IMT_U8C1));
  View_Copy({bytes.data() + plane.offset, plane.width, plane.height, plane.step}, image.view());
  return POK;
}

}  // namespace

std::optional<DisparityMapRecord> DisparityMapRecord_Parse(std::span<const uint8_t> bytes) {
  DisparityMapRecord record;
  Reader reader{bytes};
  uint32_t version = 0;
  reader.read(version);
  if (version >= kVersioned) {
    record.hasScale = version & kHasScale;
    record.hasMask = version & kHasMask;
  } else {
    reader.position = 0;
  }

  reader.read(record.map.width, record.map.height, record.map.step);
  if (record.hasMask) reader.read(record.mask.width, record.mask.height, record.mask.step);
  reader.read(record.faceCount);
  // The face count indexes fixed arrays below, so it is judged before the loop. A header cut short
  // may pass here with zeros; the comparison of position and size at the end rejects it.
  if (!IsSound(record.map) || !IsSound(record.mask) || record.faceCount < 0 || record.faceCount > kMaxFaces) {
    return std::nullopt;
  }

  for (int face = 0; face < record.faceCount; ++face) reader.read(record.faceOrients[face], record.faces[face]);
  if (record.hasScale) reader.read(record.mapOffset, record.mapScale);
  if (record.hasMask) reader.read(record.maskRect, record.subjectA, record.subjectB);
  reader.skipRows(record.mask);
  reader.skipRows(record.map);
  if (reader.position != bytes.size()) return std::nullopt;
  return record;
}

// One face, no mask and a 640 x 480 map of step 640 give 72 + 20 + 307200 = 307292. A total too
// large for 32 bits is saturated.
Result VLMZPH_GetDispMapSize(const DisparityMapState* state, uint32_t* size) {
  if (!state || !size) return PERR_INVALID_ARG;
  *size = SaturateCast<uint32_t>(kFixedBytes + kFaceBytes * CountFaces(*state) +
                                 Describe(state->pMatPortraitMask).bytes() + Describe(state->pMatDisparity).bytes());
  return POK;
}

Result VLMZPH_GetDisparityMap(const DisparityMapState* state, uint8_t* buffer) {
  if (!state || !buffer) return PERR_INVALID_ARG;
  const RecordPlane map = Describe(state->pMatDisparity), mask = Describe(state->pMatPortraitMask);
  const int32_t faceCount = CountFaces(*state);
  Writer writer{buffer};
  writer.write(kVersioned | kHasScale | kHasMask);
  writer.write(map.width, map.height, map.step, mask.width, mask.height, mask.step, faceCount);
  for (int face = 0; face < faceCount; ++face) writer.write(state->ai32FaceOrient[face], state->arcFace[face]);
  writer.write(state->i32MapOffset, state->i32MapScale, state->rcPortraitMask, state->lSubjectA, state->lSubjectB);
  writer.writeRows(state->pMatPortraitMask);
  writer.writeRows(state->pMatDisparity);
  return POK;
}

Result VLMZPH_ReadDisparityMapRecord(DisparityMapState& state, std::span<const uint8_t> bytes, ImageMat& map) {
  const std::optional<DisparityMapRecord> record = DisparityMapRecord_Parse(bytes);
  if (!record) return PERR_BAD_STATE;
  ImageMat loadedMask, loadedMap;
  // Both planes are loaded before the first store into the state, so a failed allocation leaves it
  // as it was.
  RETURN_IF_FAILED(LoadPlane(bytes, record->mask, loadedMask));
  RETURN_IF_FAILED(LoadPlane(bytes, record->map, loadedMap));

  state.i32FaceNum = record->faceCount;
  state.ai32FaceOrient = record->faceOrients;
  state.arcFace = record->faces;
  if (record->hasScale) {
    state.i32MapOffset = record->mapOffset;
    state.i32MapScale = record->mapScale;
  }
  if (record->hasMask) {
    state.rcPortraitMask = record->maskRect;
    state.lSubjectA = record->subjectA;
    state.lSubjectB = record->subjectB;
  }
  // An absent or empty plane leaves the mask that the state already has.
  if (record->mask.bytes() > 0) state.pMatPortraitMask = loadedMask;
  map = loadedMap;
  DisparityMap_MeasureRange(state, map);
  state.bDisparityReady = true;
  return POK;
}

void DisparityMap_MeasureRange(DisparityMapState& state, const ImageMat& map) {
  const ConstView<uint8_t> levels = map.view();
  // The range starts inverted, so the first level sets both ends; levels 12, 200, 40 give 12 and
  // 200.
  uint8_t low = 255, high = 0;
  for (int y = 0; y < levels.height; ++y) {
    for (const uint8_t level : std::span(levels.row(y), levels.width)) {
      low = std::min(low, level);
      high = std::max(high, level);
    }
  }
  state.i32DispMin = low;
  state.i32DispMax = high;
}

}  // namespace zeph
