#pragma once

#include <utility>

namespace zeph {

/// The two horizontally resampled source rows between which a resizer blends. Going down the destination, each source
/// row is resampled once.
template <typename T>
class RowPairCache {
 public:
  /// `storage` holds two rows of `length` elements.
  RowPairCache(T* storage, int length) : upper_{storage}, lower_{storage + length} {}

  /// Makes the two source rows available, calling resample(sourceRow, buffer) for those that are missing.
  template <typename Resample>
  void load(int upperRow, int lowerRow, const Resample& resample) {
    if (lower_.row == upperRow) std::swap(upper_, lower_);
    if (upper_.row != upperRow) resample(upper_.row = upperRow, upper_.values);
    single_ = lowerRow == upperRow;
    if (!single_ && lower_.row != lowerRow) resample(lower_.row = lowerRow, lower_.values);
  }

  const T* upper() const { return upper_.values; }
  const T* lower() const { return single_ ? upper_.values : lower_.values; }

 private:
  struct Slot {
    T* values;
    int row = -1;
  };

  Slot upper_, lower_;
  bool single_ = false;
};

}  // namespace zeph
