/*
 * Turns a stored blob into stages of features whose table pointers lead into the blob itself, so
 * the bytes must outlive the cascade and its copies. Load checks the header, then lets the
 * ReadStage overload for the cascade's type consume the stages in stored order. A mirror takes
 * rules or tables from its partner by stage and feature index, so the partner has to be loaded
 * first. Running out of bytes is remembered by the reader and judged at the end.
 */
#include "detect/face/cascades.h"

#include <bit>

namespace zeph {
namespace {

static_assert(std::endian::native == std::endian::little);

/// Past the end it yields zeros, and remembers that.
class BlobReader {
 public:
  explicit BlobReader(std::span<const uint8_t> blob) : rest_(blob) {}

  template <typename T>
  T read() {
    // Zeroed first, because a failed take leaves it untouched.
    T value{};
    if (const uint8_t* bytes = take(sizeof value)) std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  /// A number of records, which cannot be more than the bytes that are left.
  size_t count() {
    const size_t stated = read<uint32_t>();
    return std::min(stated, rest_.size());
  }

  const uint8_t* table() { return take(kFaceTableBins * sizeof(int16_t)); }

  bool overran() const { return overran_; }
  bool endedExactly() const { return !overran_ && rest_.empty(); }

 private:
  const uint8_t* take(size_t count) {
    // Once set, the flag makes later takes fail too, even small ones that would still fit;
    // otherwise reading would resume out of step.
    overran_ |= count > rest_.size();
    return overran_ ? nullptr : std::exchange(rest_, rest_.subspan(count)).data();
  }

  std::span<const uint8_t> rest_;
  bool overran_ = false;
};

void ReadStage(BlobReader& blob, const VFD_StageA* partner, VFD_StageA& stage) {
  stage.features.reserve(blob.count());
  const auto counts = blob.read<std::array<int32_t, kFaceFeatureKinds>>();
  stage.threshold = blob.read<int32_t>();
  for (int kind = 0; kind < kFaceFeatureKinds; ++kind) {
    // The overrun test ends the loop when a huge count meets a short blob, which would otherwise
    // go on appending zero features.
    for (int index = 0; index < counts[kind] && !blob.overran(); ++index) {
      VFD_HaarFeature& feature = stage.features.emplace_back();
      feature.kind = kind;
      for (int box = 0; box < (kind == 4 ? 3 : 2); ++box) feature.boxes[box] = blob.read<VFD_Box>();
      // Unsigned, so it wraps: a stored 8000 gives 192 and a stored 9000 gives -808.
      feature.rule.bias = static_cast<int32_t>(kFaceBiasOrigin - blob.read<uint32_t>());
      feature.rule.scale = blob.read<int32_t>();
    }
  }
  // Two passes, since the tables lie in this order and not in that of the features.
  for (VFD_HaarFeature& feature : stage.features) {
    if (VFD_HasOwnTable(feature.kind)) feature.rule.table = blob.table();
  }
  for (size_t index = 0; index < stage.features.size(); ++index) {
    VFD_HaarFeature& feature = stage.features[index];
    if (!VFD_HasOwnTable(feature.kind))
      feature.rule.table = partner ? partner->features.at(index).rule.table : blob.table();
  }
}

void ReadStage(BlobReader& blob, const VFD_StageB* partner, VFD_StageB& stage) {
  stage.features.reserve(blob.count());
  stage.threshold = blob.read<int32_t>();
  const auto counts = blob.read<std::array<int32_t, 4>>();
  for (int pairs = 1; pairs <= 4; ++pairs) {
    for (int index = 0; index < counts[pairs - 1] && !blob.overran(); ++index) {
      VFD_GranuleFeature& feature = stage.features.emplace_back();
      feature.count = 2 * pairs;
      for (VFD_Granule& point : std::span(feature.points).first(feature.count)) {
        const auto code = blob.read<uint16_t>();
        // Five bits of x, five of y, then the level: 2151 is x 7, y 3, level 2.
        point = {static_cast<uint8_t>(code & 31), static_cast<uint8_t>(code >> 5 & 31),
                 static_cast<uint8_t>(code >> 10)};
      }
    }
  }
  for (size_t index = 0; index < stage.features.size(); ++index) {
    // Braces evaluate left to right, so the bias is read before the scale. A mirror takes the
    // partner's whole rule, table included.
    stage.features[index].rule =
        partner ? partner->features.at(index).rule : VFD_WeakRule{blob.read<int32_t>(), blob.read<int32_t>()};
  }
  if (partner) return;
  for (VFD_GranuleFeature& feature : stage.features) feature.rule.table = blob.table();
}

template <typename Cascade>
std::optional<Cascade> Load(const Cascade* partner, std::span<const uint8_t> bytes) {
  BlobReader blob(bytes);
  const auto [size, stages, width, height] = blob.read<std::array<int32_t, 4>>();
  // A blob shorter than the header reads as zeros and fails here on its stages.
  if (stages < 1 || width != kFaceWindow || height != kFaceWindow) return std::nullopt;
  if (partner && std::ssize(*partner) != stages) return std::nullopt;
  Cascade cascade(stages);
  for (int index = 0; index < stages && !blob.overran(); ++index) {
    ReadStage(blob, partner ? &(*partner)[index] : nullptr, cascade[index]);
  }
  return blob.endedExactly() ? std::optional(std::move(cascade)) : std::nullopt;
}

}  // namespace

std::optional<VFD_CascadeA> VFD_LoadCascadeA(const VFD_CascadeA* partner, std::span<const uint8_t> blob) {
  return Load(partner, blob);
}

std::optional<VFD_CascadeB> VFD_LoadCascadeB(const VFD_CascadeB* partner, std::span<const uint8_t> blob) {
  return Load(partner, blob);
}

}  // namespace zeph
