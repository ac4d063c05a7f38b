/*
 * Packs payloads into a calibration block and reads them back. The writer lays out the logical
 * form, with payloads from the start, directory and trailer from the end and filler between, and
 * reverses it as its last step. The parser copies the stored bytes, restores the logical form, and
 * hands out a view only if the trailer and each directory entry hold up. The CALDATALIB_ReadItem
 * functions parse the block anew on every call, copy one payload out and turn its elements if the
 * byte orders differ.
 */
#include "calib/codec/calibration_block.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace zeph {
namespace {

constexpr int kEntryBytes = 8;
constexpr int kElementBytes = 8;
constexpr int kTextBytes = 256;

// The trailer, counted back from the end of the logical block.
constexpr int kTrailerFromEnd = 16;
constexpr int kFlagFromEnd = 11;
constexpr int kCountFromEnd = 10;
constexpr int kMarkerFromEnd = 8;

constexpr uint8_t kMarkerByte = 0xFF;
constexpr uint8_t kFillerMask = 0x5A;
// A block parses only if each of its tags is in this list; CALDATALIB_WriteBlock leaves that to
// its caller.
constexpr std::array<uint32_t, 8> kValidTags{0xFFB1, 0xFFB2, 0xFFC1, 0xFFC2, 0xFFC3, kCalibTagRgbTof, kCalibTagStereoV2,
                                             0xFFE1};

// Entry 0 starts 24 bytes before the end and entry 1 starts 32 before it, so the directory grows
// toward the payloads.
constexpr int EntryFromEnd(int index) { return kTrailerFromEnd + kEntryBytes * (index + 1); }

uint32_t LoadBigEndian16(const uint8_t* bytes) { return bytes[0] << 8 | bytes[1]; }

void StoreBigEndian16(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value);
}

CalibItemEntry LoadEntry(const uint8_t* bytes) {
  return {LoadBigEndian16(bytes), LoadBigEndian16(bytes + 2), LoadBigEndian16(bytes + 4), LoadBigEndian16(bytes + 6)};
}

void StoreEntry(uint8_t* bytes, const CalibItemEntry& entry) {
  StoreBigEndian16(bytes, entry.tag);
  StoreBigEndian16(bytes + 2, entry.offset);
  StoreBigEndian16(bytes + 4, entry.size);
  StoreBigEndian16(bytes + 6, entry.byteSum);
}

Result CheckPayloads(std::span<const CalibPayload> payloads) {
  if (payloads.empty() || payloads.size() > kCalibMaxItems) return PERR_INVALID_ARG;
  // Trailer, entries and payloads must fit together, so a single payload can have at most 2048 -
  // 16 - 8 = 2024 bytes. The sum is 64-bit, so large sizes cannot wrap it.
  int64_t needed = kTrailerFromEnd;
  for (const CalibPayload& payload : payloads) {
    if (!payload.data || payload.size <= 0) return PERR_INVALID_ARG;
    needed += int64_t{payload.size} + kEntryBytes;
  }
  if (needed > kCalibBlockBytes) return CALDATA_ERR_BLOCK_FULL;
  return POK;
}

/// A payload may not end on the block's last byte.
bool IsSound(const CalibItemEntry& entry, std::span<const uint8_t> logical) {
  // The bounds must be checked before the byte sum reads the payload. Offset and size come from
  // 16-bit fields, so adding them in 32 bits cannot wrap.
  return std::count(kValidTags.begin(), kValidTags.end(), entry.tag) != 0 && entry.size != 0 &&
         entry.offset + entry.size < logical.size() &&
         CALDATALIB_ByteSum16(logical.subspan(entry.offset, entry.size)) == entry.byteSum;
}

Result ReadDirectory(CalibBlockView& view) {
  const std::span<const uint8_t> logical(view.logical.data(), view.blockSize);
  const uint8_t* end = logical.data() + logical.size();
  const int count = LoadBigEndian16(end - kCountFromEnd);
  // The limit on the count also keeps the directory inside the block, as 200 entries and the
  // trailer take 1616 bytes. A count of 0 passes and gives a view without entries.
  if (std::count(end - kMarkerFromEnd, end, kMarkerByte) != kMarkerFromEnd || count > kCalibMaxItems) {
    return PERR_INVALID_ARG;
  }
  view.byteOrderFlag = end[-kFlagFromEnd] & 1;
  for (int index = 0; index < count; ++index) {
    const CalibItemEntry entry = LoadEntry(end - EntryFromEnd(index));
    if (!IsSound(entry, logical)) return PERR_INVALID_ARG;
    view.entries.push_back(entry);
  }
  return POK;
}

/// Capacity and count are in units of `unitBytes`.
Result ReadItem(const CalibBlockView& view, int32_t index, void* dst, int32_t capacity, int unitBytes, int32_t* count) {
  // Only an index past the end gives CALDATA_ERR_NO_ITEM; a negative one goes on to
  // CALDATALIB_GetItemInfo and gives PERR_INVALID_ARG.
  if (index >= CALDATALIB_GetItemCount(view)) return CALDATA_ERR_NO_ITEM;
  CalibItemEntry entry;
  RETURN_IF_FAILED(CALDATALIB_GetItemInfo(view, index, entry));
  const int64_t capacityBytes = int64_t{capacity} * unitBytes;
  if (capacityBytes < entry.size) return CALDATA_ERR_CAPACITY;

  RETURN_IF_FAILED(CALDATALIB_CopyItem(view, index, dst, capacityBytes));
  // A partial unit is dropped: 20 bytes in units of 8 count as 2.
  if (count) *count = static_cast<int32_t>(entry.size) / unitBytes;
  if (CALDATALIB_GetByteOrderFlag(view) != CALDATALIB_HostByteOrderFlag()) {
    CALDATALIB_SwapElems64(dst, capacityBytes / kElementBytes);
  }
  return POK;
}

}  // namespace

Result CALDATALIB_WriteBlock(std::span<const CalibPayload> payloads, CalibrationBlock& block) {
  RETURN_IF_FAILED(CheckPayloads(payloads));
  const int count = static_cast<int>(payloads.size());
  uint8_t* end = block.data() + block.size();
  // The flag and the count go in after this fill, because it clears their bytes.
  std::fill(end - kTrailerFromEnd, end - kMarkerFromEnd, 0);
  std::fill(end - kMarkerFromEnd, end, kMarkerByte);
  end[-kFlagFromEnd] = CALDATALIB_HostByteOrderFlag() != 0;
  StoreBigEndian16(end - kCountFromEnd, count);

  uint32_t offset = 0;
  for (int index = 0; index < count; ++index) {
    const uint32_t size = payloads[index].size;
    std::memcpy(&block[offset], payloads[index].data, size);
    StoreEntry(end - EntryFromEnd(index),
               {payloads[index].tag, offset, size, CALDATALIB_ByteSum16({&block[offset], size})});
    offset += size;
  }

  // The filler repeats the first payload under the mask, so nothing that `block` held before
  // remains. One payload of 100 bytes leaves a gap of 2048 - 24 - 100 = 1924 bytes, in which bytes
  // 100 and 200 both become byte 0 ^ kFillerMask. CheckPayloads has ruled out a first size of 0,
  // which the remainder could not take.
  const int gapBytes = kCalibBlockBytes - EntryFromEnd(count - 1) - static_cast<int>(offset);
  for (int i = 0; i < gapBytes; ++i) block[offset + i] = block[i % payloads[0].size] ^ kFillerMask;
  CALDATALIB_ReverseBlock(block);
  return POK;
}

Result CALDATALIB_WriteItem(uint32_t tag, const void* payload, int32_t size, CalibrationBlock& block) {
  const CalibPayload only{tag, payload, size};
  return CALDATALIB_WriteBlock({&only, 1}, block);
}

Result CALDATALIB_ParseBlock(const void* block, int32_t size, Owned<CalibBlockView>& view) {
  view.reset();
  if (!block || (size != kCalibBlockBytes && size != kCalibLargeBlockBytes)) return PERR_INVALID_ARG;
  return CatchAsResult([&]() -> Result {
    Owned<CalibBlockView> parsed = MakeOwned<CalibBlockView>();
    parsed->blockSize = size;
    std::memcpy(parsed->logical.data(), block, size);
    // Only the first `size` bytes are turned: over the whole 4096-byte buffer, a short block would
    // end up in the far half, and inverted.
    CALDATALIB_ReverseInvert(std::span(parsed->logical).first(size));
    RETURN_IF_FAILED(ReadDirectory(*parsed));
    view = std::move(parsed);
    return POK;
  });
}

Result CALDATALIB_ParseBlock2048(const void* block, Owned<CalibBlockView>& view) {
  RETURN_IF_FAILED(CALDATALIB_ParseBlock(block, kCalibBlockBytes, view));
  view->terminatesText = true;
  return POK;
}

Result CALDATALIB_GetItemInfo(const CalibBlockView& view, int32_t index, CalibItemEntry& entry) {
  if (index < 0 || index >= CALDATALIB_GetItemCount(view)) return PERR_INVALID_ARG;
  entry = view.entries[index];
  return POK;
}

Result CALDATALIB_CopyItem(const CalibBlockView& view, int32_t index, void* dst, size_t capacity) {
  if (!dst) return PERR_INVALID_ARG;
  CalibItemEntry entry;
  RETURN_IF_FAILED(CALDATALIB_GetItemInfo(view, index, entry));
  std::memcpy(dst, &view.logical[entry.offset], std::min<size_t>(entry.size, capacity));
  // With room for 260 bytes, a payload of 256 is followed by 4 zeros; with room for 264 or more,
  // by 8.
  if (view.terminatesText && entry.size == kTextBytes && capacity > kTextBytes) {
    std::memset(static_cast<uint8_t*>(dst) + kTextBytes, 0, std::min<size_t>(capacity - kTextBytes, kElementBytes));
  }
  return POK;
}

Result CALDATALIB_ReadItemBytes(const void* block, int32_t blockSize, void* dst, int32_t capacityBytes,
                                int32_t* sizeBytes, int32_t index) {
  Owned<CalibBlockView> view;
  RETURN_IF_FAILED(CALDATALIB_ParseBlock(block, blockSize, view));
  return ReadItem(*view, index, dst, capacityBytes, 1, sizeBytes);
}

Result CALDATALIB_ReadItemElems(const void* block, void* dst, int32_t capacityElems, int32_t* countElems,
                                int32_t index) {
  Owned<CalibBlockView> view;
  RETURN_IF_FAILED(CALDATALIB_ParseBlock2048(block, view));
  return ReadItem(*view, index, dst, capacityElems, kElementBytes, countElems);
}

// The number of elements read is not reported, so the caller must know the payload's length.
Result CALDATALIB_GetItemDoubles(const CalibrationBlock& block, std::span<double> dst, int32_t index) {
  return CALDATALIB_ReadItemElems(block.data(), dst.data(), static_cast<int32_t>(dst.size()), nullptr, index);
}

// The sum wraps modulo 65536: 300 bytes of 0xFF add up to 76500 and give 10964.
uint16_t CALDATALIB_ByteSum16(std::span<const uint8_t> bytes) {
  return static_cast<uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

void CALDATALIB_ReverseBlock(CalibrationBlock& block) { CALDATALIB_ReverseInvert(block); }

// The length alone selects the form: 2048 bytes are only reversed, and any other length is
// inverted as well. Each step undoes itself, so a second call restores the input.
void CALDATALIB_ReverseInvert(std::span<uint8_t> block) {
  std::reverse(block.begin(), block.end());
  if (block.size() == kCalibBlockBytes) return;
  for (uint8_t& byte : block) byte = static_cast<uint8_t>(~byte);
}

void CALDATALIB_SwapElems64(void* elements, size_t count) {
  auto* element = static_cast<uint8_t*>(elements);
  for (size_t i = 0; i < count; ++i, element += kElementBytes) std::reverse(element, element + kElementBytes);
}

}  // namespace zeph
