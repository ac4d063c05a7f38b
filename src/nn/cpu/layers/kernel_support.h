// What the layer kernels share among themselves.
#pragma once

#include <span>

#include "nn/cpu/feature_map.h"
#include "nn/log.h"

namespace zeph {

/// Most kernels come as a pair: name_neon, which nets run, and its plain twin name_c, which approximates nothing and
/// refuses without a message.
enum class QvrtForm { kVector, kPlain };

/// QVRT_FAIL, as a QvrtStatus whatever the type of `status`, so that both arms of a choice agree.
#define QVRT_REFUSE(status, ...) QVRT_FAIL(::zeph::QvrtStatus{status}, __VA_ARGS__)

/// The same, but silent in a plain twin.
#define QVRT_REFUSE_AS(form, status, ...) \
  ((form) == ::zeph::QvrtForm::kPlain ? ::zeph::QvrtStatus{status} : QVRT_REFUSE(status, __VA_ARGS__))

/// How many leading values of a run get the fast approximation: whole groups of four, and none in a plain twin.
constexpr int qvApproximatedCount(int count, QvrtForm form) { return form == QvrtForm::kVector ? count & ~3 : 0; }

inline int64_t qvElementCount(const QvrtImg& map) { return int64_t{map.iImgChnl} * map.area(); }

/// The values that follow each other without plane padding from the start of a map.
inline std::span<float> qvDenseValues(const QvrtImg& map) {
  const int64_t count = map.iImgPitch == map.area() ? qvElementCount(map) : map.area();
  return {map.pfImgData, map.pfImgData && count > 0 ? static_cast<size_t>(count) : 0};
}

/// dst[i] = operation(src[i]). The two are the same values or do not overlap.
template <typename Operation>
void qvMapValues(const float* src, float* dst, int count, Operation operation) {
  // Apart, because a compiler's run-time overlap test may send work in place down its scalar path.
  if (src == dst) {
    for (int i = 0; i < count; ++i) dst[i] = operation(dst[i]);
  } else {
    for (int i = 0; i < count; ++i) dst[i] = operation(src[i]);
  }
}

}  // namespace zeph
