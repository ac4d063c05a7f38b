#include "detect/hand/activation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zeph {
namespace {

constexpr std::string_view kNames[] = {"logistic", "relu", "relie", "linear", "ramp",    "tanh", "plse",
                                       "leaky",    "elu",  "loggy", "stair",  "hardtan", "lhtan"};

double Evaluate(HandActivation activation, double x) {
  switch (activation) {
    using enum HandActivation;
    case kLogistic:
      return 1 / (1 + std::exp(-x));
    case kRelu:
      return x > 0 ? x : 0;
    case kRelie:
      return x > 0 ? x : 0.01 * x;
    case kLinear:
      return x;
    case kRamp:
      return (x > 0 ? x : 0) + 0.1 * x;
    case kTanh:
      return std::tanh(x);
    case kPlse:
      return x < -4 ? 0.01 * (x + 4) : x > 4 ? 0.01 * (x - 4) + 1 : 0.125 * x + 0.5;
    case kLeaky:
      return x > 0 ? x : 0.1 * x;
    case kElu:
      return x >= 0 ? x : std::exp(x) - 1;
    case kLoggy:
      return 2 / (1 + std::exp(-x)) - 1;
    case kStair:
      return std::fmod(std::floor(x), 2) != 0 ? std::floor(x / 2) + (x - std::floor(x)) : x / 2;
    case kHardTan:
      return std::clamp(x, -1.0, 1.0);
    case kLhTan:
      return x < 0 ? 0.001 * x : x > 1 ? 0.001 * (x - 1) + 1 : x;
  }
  return 0;
}

}  // namespace

HandActivation HandNet_ActivationByName(std::string_view name) {
  const auto found = std::find(std::begin(kNames), std::end(kNames), name);
  if (found != std::end(kNames)) return static_cast<HandActivation>(found - std::begin(kNames));
  std::fprintf(stderr, "Couldn't find activation function %.*s, going with ReLU\n", static_cast<int>(name.size()),
               name.data());
  return HandActivation::kRelu;
}

float HandNet_Activate(HandActivation activation, float x) { return static_cast<float>(Evaluate(activation, x)); }

void HandNet_ActivateArray(std::span<float> values, HandActivation activation) {
  for (float& value : values) value = HandNet_Activate(activation, value);
}

void HandNet_Softmax(std::span<float> values) {
  if (values.empty()) return;
  const float largest = *std::max_element(values.begin(), values.end());
  float sum = 0;
  for (float& value : values) sum += value = std::exp(value - largest);
  for (float& value : values) value /= sum;
}

}  // namespace zeph
