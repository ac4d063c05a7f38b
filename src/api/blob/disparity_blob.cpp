#include "api/blob/disparity_blob.h"

#include <cstddef>

#include "api/blob/scrambler.h"
#include "api/logging.h"
#include "api/session.h"
#include "engine/context/map_record.h"

namespace zeph {
namespace {

using Header = DisparityBlobHeader;
static_assert(sizeof(Header) == 76 && std::is_trivially_copyable_v<Header>);

constexpr uint32_t Version(uint32_t number) { return 0xFFFF0000 + number; }
constexpr uint32_t kCurrentVersion = Version(6);

size_t HeaderBytes(uint32_t version) {
  if (version >= Version(6)) return sizeof(Header);
  if (version == Version(5)) return offsetof(Header, i32One);
  if (version == Version(4)) return offsetof(Header, i32CaptureMode);
  if (version == Version(3)) return offsetof(Header, rtHDR);
  if (version == Version(2)) return offsetof(Header, mISO);
  return offsetof(Header, bNoiseOn);
}

size_t RecordOffset(uint32_t version) {
  constexpr size_t kOfUnknownVersions = 72;
  return version >= Version(2) && version <= kCurrentVersion ? HeaderBytes(version) : kOfUnknownVersions;
}

/// The scrambler takes the mask's rows as packed, whatever their step.
std::span<uint8_t> MaskBytes(const Buffer<uint8_t>& record, const RecordPlane& mask) {
  return record.span().subspan(mask.offset, static_cast<size_t>(mask.width) * mask.height);
}

Result RebuildRecord(const Header& header, const DisparityData& data, Buffer<uint8_t>& record) {
  const PlaneImage& depth = data.stDepthImage;
  const int64_t offset = RecordOffset(header.u32BlobVersion), length = header.u32RecordLength;
  const int64_t rowBytes = int64_t{depth.i32Pitch[0]} * depth.i32Height;
  if (offset + length > data.i32BlobDataSize || depth.i32Pitch[0] < 0 || depth.i32Height < 0 ||
      (rowBytes > 0 && !depth.pPlane[0]) || length + rowBytes > INT32_MAX) {
    return PERR_INVALID_ARG;
  }

  // The record is judged before the depth image is read: its header says how much of that image there is to read.
  RETURN_IF_FAILED(record.allocate(length + rowBytes));
  PMemCpy(record.data(), data.pBlobData + offset, length);
  PMemSet(record.data() + length, 0, rowBytes);
  const std::optional<DisparityMapRecord> fields = DisparityMapRecord_Parse(record.span());
  if (!fields || static_cast<int64_t>(fields->map.offset) != length) return PERR_INVALID_ARG;
  PMemCpy(record.data() + length, depth.pPlane[0], rowBytes);

  if (header.u32BlobVersion != kCurrentVersion) return POK;
  return ZEPH_UnscrambleMask(MaskBytes(record, fields->mask), header.u32ScrambleSeed);
}

Header DescribeCapture(const VozirevSession& session, size_t recordLength) {
  return {.u32BlobVersion = kCurrentVersion,
          .u32RecordLength = static_cast<uint32_t>(recordLength),
          .cropSizes = {session.i32MainWidth_CropNoScale, session.i32MainHeight_CropNoScale,
                        session.i32AuxWidth_CropNoScale, session.i32AuxHeight_CropNoScale},
          .i32MainWidth = session.i32MainWidth,
          .i32MainHeight = session.i32MainHeight,
          .bNoiseOn = session.bNoiseOn,
          .mISO = session.mISO,
          .mDeviceMode = session.mDeviceMode,
          .rtHDR = session.rtHDR,
          .bSmallFace = session.bSmallFace,
          .i32CaptureMode = session.i32CaptureMode,
          .i32One = 1,
          .u32ScrambleSeed = MASKKEY_CODE};
}

Result FetchRecord(const EngineContext* engine, Buffer<uint8_t>& record) {
  uint32_t size = 0;
  Result result = VLMZPH_GetDispMapSize(engine, &size);
  LogLevel2("VLMZPH_GetDispMapSize return value=: %ld", result);
  RETURN_IF_FAILED(result);
  RETURN_IF_FAILED(record.allocate(size));
  result = VLMZPH_GetDisparityMap(engine, record.data());
  LogLevel2("VLMZPH_GetDisparityMap return value=: %ld", result);
  return result;
}

Result VLM_ZEPH_GetDisparityData_Inter(VozirevSession* session, DisparityData* data) {
  const AutoPerfTimer timer(__func__);
  if (!session || !data) return PERR_INVALID_ARG;
  Buffer<uint8_t> record;
  RETURN_IF_FAILED(FetchRecord(session->hEnhancer.get(), record));
  const std::optional<DisparityMapRecord> fields = DisparityMapRecord_Parse(record.span());
  if (!fields || sizeof(Header) + fields->map.offset > kBlobBytes) return PERR_GENERAL;
  const RecordPlane& map = fields->map;
  RETURN_IF_FAILED(ZEPH_ScrambleMask(MaskBytes(record, fields->mask), MASKKEY_CODE));
  LogLevel2("VLM_ZEPH_GetDisparityData offset=%d", static_cast<int>(map.offset));
  if (session->pBlob.empty()) RETURN_IF_FAILED(session->pBlob.allocate(kBlobBytes));

  uint8_t* blob = session->pBlob.data();
  const Header header = DescribeCapture(*session, map.offset);
  PMemSet(blob, 0, kBlobBytes);  // nothing of an earlier picture is to be stored with this one
  PMemCpy(blob, &header, sizeof header);
  PMemCpy(blob + sizeof header, record.data(), map.offset);
  *data = {{PIXEL_GRAY, map.width, map.height, {record.data() + map.offset}, {map.step}}, blob, kBlobBytes};
  session->pDispMapCopy = std::move(record);
  LogLevel1("VLMZPH_GetDisparityMap return vaklue=: %ld", Result{POK});
  return POK;
}

}  // namespace

DisparityBlobHeader ZEPH_ParseBlobHeader(const DisparityData& data) {
  Header header;
  uint32_t version = 0;
  if (!data.pBlobData || std::cmp_less(data.i32BlobDataSize, sizeof version)) return header;
  PMemCpy(&version, data.pBlobData, sizeof version);
  if (std::cmp_less_equal(HeaderBytes(version), data.i32BlobDataSize))
    PMemCpy(&header, data.pBlobData, HeaderBytes(version));
  return header;
}

Result ZEPH_ExtractBlobMap(const DisparityBlobHeader& header, const DisparityData& data, Buffer<uint8_t>& record) {
  const Result result = DisparityData_HasBlob(&data) ? RebuildRecord(header, data, record) : Result{PERR_INVALID_ARG};
  if (result != POK) record.reset();
  return result;
}

}  // namespace zeph

ZephResult VLM_ZEPH_GetDisparityData(ZephHandle handle, DisparityData* data) {
  return zeph::Exported(__func__, [&] {
    const ZephResult result = zeph::VLM_ZEPH_GetDisparityData_Inter(handle, data);
    zeph::LogLevel1("VLM_ZEPH_GetDisparityData return=%ld", result);
    return result;
  });
}
