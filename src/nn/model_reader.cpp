#include "nn/model_reader.h"

#include "base/numeric.h"
#include "nn/records.h"
#include "platform/memory.h"

namespace zeph {

float QvrtProtoReader::real() {
  if (rest_.empty()) {
    overrun_ = true;
    return 0;
  }
  const float value = rest_.front();
  rest_ = rest_.subspan(1);
  return value;
}

int32_t QvrtProtoReader::integer() { return SaturateCast<int32_t>(real()); }

uint32_t QvrtProtoReader::unsignedInteger() { return SaturateCast<uint32_t>(real()); }

void QvrtProtoReader::readName(std::span<char> name) {
  const auto character = [](uint32_t byte) { return byte == ' ' ? '\0' : static_cast<char>(byte); };
  for (size_t i = 0; i + 1 < name.size(); i += 2) {
    const uint32_t pair = unsignedInteger();
    name[i] = character(pair & 0xFF);
    name[i + 1] = character(pair >> 8 & 0xFF);
  }
}

int32_t QvrtParamReader::word() {
  const std::span<const uint8_t> bytes = floats(1);
  int32_t value = 0;
  PMemCpy(&value, bytes.data(), bytes.size());
  return value;
}

std::span<const uint8_t> QvrtParamReader::floats(int64_t count) {
  if (count < 0 || static_cast<uint64_t>(count) > rest_.size() / sizeof(float)) {
    overrun_ = true;
    rest_ = {};
    return {};
  }
  const std::span<const uint8_t> bytes = rest_.first(count * sizeof(float));
  rest_ = rest_.subspan(bytes.size());
  return bytes;
}

std::optional<QvrtModelHeader> qvReadModelHeader(QvrtModelProto proto) {
  QvrtProtoReader reader(proto);
  QvrtModelHeader header;
  reader.read(header.iFramework);
  for (int32_t& value : header.aiProtoHdr) reader.read(value);
  reader.read(header.iPlatform, header.iLayerNum);
  if (reader.overrun()) return std::nullopt;
  if (header.iFramework == 1) header.iFramework = QVRT_FRAMEWORK_CEIL;
  return header;
}

std::optional<QvrtModelSections> qvFindModelSections(QvrtModelProto proto) {
  for (size_t end = proto.size(); end > kQvrtHeaderValues; --end) {
    if (SaturateCast<int32_t>(proto[end - 1]) != kQvrtEndMarker) continue;
    return QvrtModelSections{proto.first(end - 1).subspan(kQvrtHeaderValues), proto.subspan(end)};
  }
  return std::nullopt;
}

}  // namespace zeph
