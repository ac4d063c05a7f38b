/*
 * Reorders the channels of a map by copying whole planes, so that channels with the same place in
 * their groups end up side by side.
 */
#include "nn/cpu/layers/shuffle_channel.h"

#include <algorithm>

#include "nn/cpu/layers/kernel_support.h"

namespace zeph {

QvrtStatus qvShuffleChannel_c(const QvrtImg& input, int32_t groups, const QvrtImg& output) {
  // Testing for a group count below 1 first keeps the remainder from dividing by zero.
  if (groups < 1 || input.iImgChnl % groups != 0) return QVRT_REFUSE(QVRT_ERR_SHUFFLE, "group number error  \n");
  if (!qvSameShape(input, output) || !input.pfImgData || !output.pfImgData) return QVRT_ERR_SHUFFLE;
  const int groupSize = input.iImgChnl / groups;
  for (int c = 0; c < input.iImgChnl; ++c) {
    // With 6 channels in 2 groups the group size is 3, so channel 4 goes to 1 * 2 + 1 = 3.
    std::copy_n(input.plane(c), input.area(), output.plane(c % groupSize * groups + c / groupSize));
  }
  return 0;
}

}  // namespace zeph
