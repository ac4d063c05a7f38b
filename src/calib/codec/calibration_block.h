// The container in which calibration payloads are kept: 2048 bytes, stored back to front.
//
// Read from its other end (the "logical" block), it holds the payloads, filler, a directory of eight-byte entries that
// grows downward (tag, offset, size and byte sum, big-endian), and a trailer of 16 bytes: the writer's byte order, the
// number of payloads and a marker. A form of 4096 bytes, with every bit inverted as well, is read but never written.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/owners.h"
#include "base/result.h"

namespace zeph {

/// The codec's results beside POK, PERR_INVALID_ARG (also a malformed block) and PERR_NO_MEMORY.
inline constexpr Result CALDATA_ERR_INPUT_SIZE = 1;
inline constexpr Result CALDATA_ERR_BLOCK_FULL = 9;
inline constexpr Result CALDATA_ERR_NO_ITEM = 0x8000;
inline constexpr Result CALDATA_ERR_CAPACITY = 0x8001;

inline constexpr int kCalibBlockBytes = 2048;
inline constexpr int kCalibLargeBlockBytes = 4096;
inline constexpr int kCalibMaxItems = 200;

inline constexpr uint32_t kCalibTagRgbTof = 0xFFD1;
inline constexpr uint32_t kCalibTagStereoV2 = 0xFFD2;

using CalibrationBlock = std::array<uint8_t, kCalibBlockBytes>;

struct CalibPayload {
  uint32_t tag;
  const void* data;
  int32_t size;  ///< in bytes
};

/// Fills the whole block. PERR_INVALID_ARG unless there are 1 to 200 payloads, each with data and a positive size;
/// CALDATA_ERR_BLOCK_FULL when they do not fit.
Result CALDATALIB_WriteBlock(std::span<const CalibPayload> payloads, CalibrationBlock& block);
Result CALDATALIB_WriteItem(uint32_t tag, const void* payload, int32_t size, CalibrationBlock& block);

struct CalibItemEntry {
  uint32_t tag, offset, size, byteSum;
};

/// A block that has passed every check.
struct CalibBlockView {
  std::array<uint8_t, kCalibLargeBlockBytes> logical;
  int32_t blockSize;
  int32_t byteOrderFlag;
  bool terminatesText;  ///< see CALDATALIB_CopyItem
  Vector<CalibItemEntry> entries;
};

/// Takes a block of 2048 or 4096 bytes whole or not at all: `view` is empty after a failure.
Result CALDATALIB_ParseBlock(const void* block, int32_t size, Owned<CalibBlockView>& view);
Result CALDATALIB_ParseBlock2048(const void* block, Owned<CalibBlockView>& view);
inline void CALDATALIB_FreeView(Owned<CalibBlockView>& view) { view.reset(); }

inline int32_t CALDATALIB_GetByteOrderFlag(const CalibBlockView& view) { return view.byteOrderFlag; }
inline int32_t CALDATALIB_GetItemCount(const CalibBlockView& view) { return static_cast<int32_t>(view.entries.size()); }

/// PERR_INVALID_ARG for an index that the block does not have.
Result CALDATALIB_GetItemInfo(const CalibBlockView& view, int32_t index, CalibItemEntry& entry);

/// Copies as much of a payload as fits. With a view from CALDATALIB_ParseBlock2048, a payload of exactly 256 bytes may
/// be text, and is followed by up to eight zeros where there is room.
Result CALDATALIB_CopyItem(const CalibBlockView& view, int32_t index, void* dst, size_t capacity);

/// Parses a block and copies one payload out of it; CALDATA_ERR_NO_ITEM or CALDATA_ERR_CAPACITY when there is none or
/// it does not fit. If the block was written in the other byte order, all eight-byte elements of `dst` are turned.
Result CALDATALIB_ReadItemBytes(const void* block, int32_t blockSize, void* dst, int32_t capacityBytes,
                                int32_t* sizeBytes, int32_t index);

/// The same for a block of 2048 bytes, counting in eight-byte elements.
Result CALDATALIB_ReadItemElems(const void* block, void* dst, int32_t capacityElems, int32_t* countElems,
                                int32_t index);
Result CALDATALIB_GetItemDoubles(const CalibrationBlock& block, std::span<double> dst, int32_t index);

uint16_t CALDATALIB_ByteSum16(std::span<const uint8_t> bytes);
void CALDATALIB_ReverseBlock(CalibrationBlock& block);

/// Between the stored and the logical form, either way.
void CALDATALIB_ReverseInvert(std::span<uint8_t> block);

/// Reverses the bytes within each of `count` eight-byte elements.
void CALDATALIB_SwapElems64(void* elements, size_t count);

/// 0 is little-endian.
constexpr int32_t CALDATALIB_HostByteOrderFlag() { return 0; }

}  // namespace zeph
