// The first two steps of building a net: parsing the description, then copying the weights. Neither trusts its array.
#pragma once

#include "nn/cpu/net.h"

namespace zeph {

/// Fills an empty net's name tables and layer units. Input layers still point at the caller's mean and norm arrays.
QvrtStatus qvCreateModelProto(QvrtModelProto proto, std::span<const InpImgMeanNormInf> inputs, QvrtNet& net);

/// Copies every layer's arrays into the net and points the layer records at the copies.
QvrtStatus qvCreateModelParam(QvrtModelParam param, QvrtNet& net);

/// The length of a mean or norm array of that shape code for that input image.
inline int32_t qvMeanNormLength(int32_t shape, const QvrtImg& image) {
  return shape == 0 ? image.iImgChnl : shape == 1 ? image.area() : image.iImgChnl * image.area();
}

}  // namespace zeph
