// The compiled-in models.
#include <gtest/gtest.h>

#include <map>
#include <opencv2/imgproc.hpp>

#include "detect/segment/seg_net.h"
#include "model/embed.h"
#include "support/hand_scene.h"
#include "support/images.h"
#include "tflite/reader.h"

namespace zeph::test {
namespace {

using Planes = std::vector<cv::Mat1d>;
using tflite::OpCode;

/// The source's own operations on its own weights, sharing nothing with the converter but the reader.
class SourceEvaluator {
 public:
  explicit SourceEvaluator(tflite::Net net) : net_(std::move(net)) {}

  /// What goes into the final sigmoid.
  cv::Mat1d logits(const Planes& rgb) {
    // Use an evaluator for one picture only: the input is replaced, but the other planes are
    // appended, so a second call would read the first call's results.
    values_[net_.input] = rgb;
    for (const tflite::Operator& op : net_.operators) {
      for (int c = 0; c < net_.tensors[op.output].shape[3]; ++c) values_[op.output].push_back(channel(op, c));
    }
    // The last operator is the sigmoid, so its input holds the logits; they have a single channel.
    return values_[net_.operators.back().inputs[0]][0];
  }

 private:
  cv::Mat1d channel(const tflite::Operator& op, int c) {
    if (op.code == OpCode::kConv || op.code == OpCode::kDepthwiseConv) return convolve(op, c);
    if (op.code == OpCode::kTransposedConv) return spread(op);
    const cv::Mat1d in = values_[op.inputs[0]][c];
    cv::Mat1d out;
    switch (op.code) {
      case OpCode::kAdd:
        return in + values_[op.inputs[1]][c];
      case OpCode::kMul:
        // The second factor is a single value per channel, as a global average yields, and scales
        // the whole plane.
        return in * values_[op.inputs[1]][c](0, 0);
      case OpCode::kGlobalAverage:
        return cv::Mat1d(1, 1, cv::mean(in)[0]);
      case OpCode::kRelu:
        return cv::max(in, 0.0);
      case OpCode::kHardSwish:
        // x * min(max(x + 3, 0), 6) / 6: 1 gives 4 / 6, anything up to -3 gives 0, and from 3 on x
        // passes unchanged.
        return in.mul(cv::min(cv::max(in + 3, 0.0), 6.0)) / 6;
      case OpCode::kDoubleSize:
        cv::resize(in, out, {}, 2, 2, cv::INTER_LINEAR);
        return out;
      default:
        // Any operation not named above is evaluated as a sigmoid, so a new one needs its own
        // case.
        cv::exp(-in, out);
        return 1 / (1 + out);
    }
  }

  cv::Mat1d convolve(const tflite::Operator& op, int c) {
    const Planes& in = values_[op.inputs[0]];
    const tflite::Tensor& filter = net_.tensors[op.inputs[1]];
    // Planes are taken to be square: `size` serves for rows and columns alike.
    const int side = filter.shape[1], inputs = filter.shape[3], size = in[0].rows;
    // The odd pixel of padding goes after the image, not before it. A side of 3 with stride 2 pads
    // (3 - 2) / 2 = 0 before, with stride 1 it pads 1.
    const int before = op.padsToSame ? (side - op.stride) / 2 : 0;
    const bool depthwise = op.code == OpCode::kDepthwiseConv;
    cv::Mat1d out(size / op.stride, size / op.stride, net_.tensors[op.inputs[2]].values[c]);
    // A depthwise filter reads only the input with its own number, an ordinary one reads them all.
    for (int i = depthwise ? c : 0; i < (depthwise ? c + 1 : inputs); ++i) {
      for (int tap = 0; tap < side * side; ++tap) {
        // Filters are stored by output, row, column and then input. With side 3 and 8 inputs,
        // output 2, tap 4 and input 1 are at (2 * 9 + 4) * 8 + 1 = 177. Depthwise filters have no
        // output dimension to skip.
        const double weight = filter.values[((depthwise ? 0 : c) * side * side + tap) * inputs + i];
        for (int y = 0; y < out.rows; ++y) {
          const int row = y * op.stride + tap / side - before;
          // Skipping taps outside the image amounts to padding with zeros.
          if (row < 0 || row >= size) continue;
          const double* source = in[i][row];
          double* sums = out[y];
          // `column` may start below 0 and moves by the stride while x moves by one, so both
          // limits have to be checked.
          for (int x = 0, column = tap % side - before; column < size && x < size / op.stride;
               ++x, column += op.stride) {
            if (column >= 0) sums[x] += weight * source[column];
          }
        }
      }
    }
    return out;
  }

  cv::Mat1d spread(const tflite::Operator& op) {
    const Planes& in = values_[op.inputs[0]];
    const std::vector<float>& filter = net_.tensors[op.inputs[1]].values;
    // The 2 x 2 taps do not overlap at stride 2, so an output pixel depends on one input pixel.
    // Row 5, column 2 reads input (2, 1) with tap 1 * 2 + 0 = 2. There is one bias and one filter,
    // so this serves a single output channel.
    cv::Mat1d out(in[0].size() * 2, net_.tensors[op.inputs[2]].values[0]);
    for (int y = 0; y < out.rows; ++y) {
      for (int x = 0; x < out.cols; ++x) {
        for (size_t i = 0; i < in.size(); ++i)
          out(y, x) += in[i](y / 2, x / 2) * filter[(y % 2 * 2 + x % 2) * in.size() + i];
      }
    }
    return out;
  }

  tflite::Net net_;
  // Planes by tensor index. Adding an entry to a map leaves references to the others valid, which
  // convolve and spread need while the output's entry is being created.
  std::map<int, Planes> values_;
};

/// Head and shoulders before a mottled wall.
cv::Mat3b DrawnBust(int side) {
  // The figure has fixed coordinates for a side of 320; a smaller side cuts off its lower part.
  cv::Mat3b picture(side, side);
  FillRandom(AsView(picture), 1, 150, 220);
  cv::ellipse(picture, {160, 330}, {115, 125}, 0, 0, 360, {120, 50, 30}, cv::FILLED);
  cv::rectangle(picture, cv::Rect(138, 170, 44, 48), {110, 140, 195}, cv::FILLED);
  // Order matters from here: the face is drawn over the hair and leaves a rim of it, and the eyes
  // and mouth go over the face.
  cv::ellipse(picture, {160, 112}, {58, 66}, 0, 0, 360, {20, 30, 50}, cv::FILLED);
  cv::ellipse(picture, {160, 135}, {47, 57}, 0, 0, 360, {125, 155, 210}, cv::FILLED);
  for (int x : {140, 180}) cv::ellipse(picture, {x, 125}, {9, 4}, 0, 0, 360, {30, 30, 40}, cv::FILLED);
  cv::ellipse(picture, {160, 165}, {16, 5}, 0, 0, 360, {80, 80, 160}, cv::FILLED);
  cv::GaussianBlur(picture, picture, {}, 1.2);
  return picture;
}

Result Process(SegNetCtx& net, const cv::Mat3b& picture, cv::Mat1b& mask) {
  // The call gets only pointers and byte counts, so the mask must already have the picture's size.
  return SegNet_Process(&net, picture.data, 3 * picture.total(), mask.data, mask.total());
}

TEST(PortraitNet, ComputesWhatItsSourceDoes) {
  constexpr int kSide = 320;
  const cv::Mat3b picture = DrawnBust(kSide);
  Owned<SegNetCtx> net;
  ASSERT_EQ(SegNet_Create(nullptr, kPortraitSegModelId, SegNet_GetModel12Loader(), net), POK);
  // Two planes, one below the other: background in the upper half, foreground in the lower.
  cv::Mat1f scores(2 * kSide, kSide);
  ASSERT_EQ(net->forward(*net, picture.data, scores[0]), POK);

  cv::Mat scaled;
  picture.convertTo(scaled, CV_64F, 1 / 255.0);
  Planes planes(3);
  // OpenCV keeps blue first while the source takes red first, hence 2 - c.
  for (int c = 0; c < 3; ++c) cv::extractChannel(scaled, planes[c], 2 - c);
  const cv::Mat1f logits = SourceEvaluator(tflite::ReadNet(model::ReadFile(PORTRAIT_SOURCE))).logits(planes);
  // With the background fixed at 0, a softmax over the two planes equals the sigmoid of the
  // foreground, so the lower plane can be compared with the source's logits.
  EXPECT_EQ(cv::countNonZero(scores.rowRange(0, kSide)), 0);
  // Single-precision sums of the deep background's large logits differ from the double ones in their last digits.
  EXPECT_TRUE(AreNear(scores.rowRange(kSide, 2 * kSide), logits, 1e-3, 1e-5));

  cv::Mat1b mask(kSide, kSide);
  ASSERT_EQ(Process(*net, picture, mask), POK);
  // This area runs from the face down to the chest; the next one holds only wall, as the shoulders
  // begin below row 200.
  EXPECT_GT(cv::mean(mask(cv::Rect(130, 100, 60, 200)))[0], 240);
  EXPECT_LT(cv::mean(mask(cv::Rect(0, 0, 70, 200)))[0], 10);
}

TEST(HandMaskNet, RunsUnderAnyIdOfItsSize) {
  Owned<SegNetCtx> net;
  // A loader is refused under an id whose net has another size. Id 11 fits this loader, and the
  // handle then reports the id of the net that was loaded.
  EXPECT_EQ(SegNet_Create(nullptr, kPortraitSegModelId, SegNet_GetModel958Loader(), net), PERR_INVALID_ARG);
  EXPECT_EQ(SegNet_Create(nullptr, kHandSegModelId, SegNet_GetModel12Loader(), net), PERR_INVALID_ARG);
  ASSERT_EQ(SegNet_Create(nullptr, 11, SegNet_GetModel958Loader(), net), POK);
  EXPECT_EQ(net->modelId, kHandSegModelId);
  cv::Mat1b mask(288, 288);
  EXPECT_EQ(Process(*net, DrawnBust(288), mask), POK);
}

TEST(HandMaskNet, OutlinesADrawnHandInItsBox) {
  const HandScene scene = DrawHandScene({400, 400}, {110, 90}, 180);
  const int marginX = scene.box.width / 8, marginY = scene.box.height / 8;  // as the library crops around a hand
  // The margins add an eighth of the box on each side, and the crop has to stay inside the 400 x
  // 400 picture.
  const cv::Rect crop(scene.box.x - marginX, scene.box.y - marginY, scene.box.width + 2 * marginX,
                      scene.box.height + 2 * marginY);
  cv::Mat3b input;
  cv::Mat1b hand;
  cv::resize(scene.picture(crop), input, {288, 288}, 0, 0, cv::INTER_LINEAR);
  // Nearest neighbour creates no values between hand and background, which the bitwise operations
  // below rely on.
  cv::resize(scene.hand(crop), hand, {288, 288}, 0, 0, cv::INTER_NEAREST);

  Owned<SegNetCtx> net;
  ASSERT_EQ(SegNet_Create(nullptr, kHandSegModelId, SegNet_GetModel958Loader(), net), POK);
  cv::Mat1b mask(288, 288);
  ASSERT_EQ(Process(*net, input, mask), POK);
  // Without trained weights the net has to leave the mask empty.
  if (!HAND_MASK_TRAINED) {
    EXPECT_EQ(cv::countNonZero(mask), 0);
    return;
  }
  // The net follows the drawing's outline closely, but leaves part of its flat palm out: a real palm has lines and
  // shading. So the mask must cover most of the hand and hardly anything beside it.
  const cv::Mat1b found = mask >= 128;
  // The overlap is measured as intersection over union; what spills beside the hand is limited
  // separately, to a twentieth of the hand's area.
  const double common = cv::countNonZero(found & hand), either = cv::countNonZero(found | hand);
  EXPECT_GT(common / either, 0.65);
  EXPECT_LT(cv::countNonZero(found & ~hand), 0.05 * cv::countNonZero(hand));
}

}  // namespace
}  // namespace zeph::test
