// The activation functions that the hand net's text form names, applied to single values and to arrays.
#pragma once

#include <span>
#include <string_view>

namespace zeph {

enum class HandActivation {
  kLogistic,
  kRelu,
  kRelie,
  kLinear,
  kRamp,
  kTanh,
  kPlse,
  kLeaky,
  kElu,
  kLoggy,
  kStair,
  kHardTan,
  kLhTan
};

/// An unknown name is reported, and means kRelu.
HandActivation HandNet_ActivationByName(std::string_view name);

float HandNet_Activate(HandActivation activation, float x);
void HandNet_ActivateArray(std::span<float> values, HandActivation activation);

/// In place, at temperature 1.
void HandNet_Softmax(std::span<float> values);

}  // namespace zeph
