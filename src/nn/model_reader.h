// Bounded readers for the two arrays of a model. A read beyond the end gives zeros and marks the reader as overrun,
// so a record can be read whole and checked once.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "nn/model_format.h"

namespace zeph {

class QvrtProtoReader {
 public:
  explicit QvrtProtoReader(QvrtModelProto values) : rest_(values) {}

  float real();

  /// Converted toward zero, with saturation.
  int32_t integer();
  uint32_t unsignedInteger();

  /// Reads one value for each field, in order, converted by the field's type.
  template <typename... Fields>
  void read(Fields&... fields) {
    (readField(fields), ...);
  }

  /// Fills `name` from half as many values. Blanks become NUL, so the first one ends the name.
  void readName(std::span<char> name);

  size_t remaining() const { return rest_.size(); }
  bool overrun() const { return overrun_; }

 private:
  void readField(float& field) { field = real(); }
  void readField(int32_t& field) { field = integer(); }
  void readField(uint32_t& field) { field = unsignedInteger(); }

  QvrtModelProto rest_;
  bool overrun_ = false;
};

class QvrtParamReader {
 public:
  explicit QvrtParamReader(QvrtModelParam bytes) : rest_(bytes) {}

  /// A length word or a precision flag.
  int32_t word();

  /// The bytes of the next `count` floats, which need not be aligned. A negative count is an overrun too.
  std::span<const uint8_t> floats(int64_t count);

  bool overrun() const { return overrun_; }

 private:
  QvrtModelParam rest_;
  bool overrun_ = false;
};

struct QvrtModelHeader {
  int32_t iFramework = 0;  ///< a stored 1 is read as 170
  int32_t aiProtoHdr[4] = {};
  int32_t iPlatform = 0;
  int32_t iLayerNum = 0;
};

struct QvrtModelSections {
  QvrtModelProto records;
  QvrtModelProto nameTables;  ///< with whatever follows them
};

/// Nothing for a description that is shorter than its header.
std::optional<QvrtModelHeader> qvReadModelHeader(QvrtModelProto proto);

/// What lies between the header and the last end marker, and what follows that marker. Nothing without a marker.
std::optional<QvrtModelSections> qvFindModelSections(QvrtModelProto proto);

}  // namespace zeph
