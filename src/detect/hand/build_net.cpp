#include <cstdio>

#include "detect/hand/hand_net.h"
#include "detect/hand/sections.h"

namespace zeph {
namespace {

Result HandNet_Fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  return PERR_INVALID_ARG;
}

constexpr const char* kBadOptions = "Layer options do not fit its input.";

bool IsImage(HandShape shape) { return shape.width > 0 && shape.height > 0 && shape.channels > 0; }

/// A leading decimal number without an exponent. Unlike strtof it does not follow the host's locale.
float LeadingNumber(std::string_view text) {
  const bool negative = text.starts_with('-');
  double digits = 0, divisor = 1;
  bool inFraction = false;
  for (const char c : text.substr(negative || text.starts_with('+'))) {
    if (c == '.' && !std::exchange(inFraction, true)) continue;
    if (c < '0' || c > '9') break;
    digits = 10 * digits + (c - '0');
    if (inFraction) divisor *= 10;
  }
  return static_cast<float>((negative ? -digits : digits) / divisor);
}

Result HandNet_ParseConv(const HandSection& section, const HandNet& net, HandNetLayer& layer) {
  const int filters = HandNet_FindOptionInt(section, "filters", 1);
  layer.size = HandNet_FindOptionInt(section, "size", 1);
  const int stride = HandNet_FindOptionInt(section, "stride", 1);
  const bool keepsSize = HandNet_FindOptionIntQuiet(section, "pad", 0) != 0;
  layer.pad = keepsSize ? layer.size / 2 : HandNet_FindOptionIntQuiet(section, "padding", 0);
  layer.groups = HandNet_FindOptionIntQuiet(section, "groups", 1);
  layer.activation = HandNet_ActivationByName(HandNet_FindOptionStr(section, "activation", "logistic"));
  if (!IsImage(layer.in)) return HandNet_Fatal("Layer before convolutional layer must output image.");
  const int growth = 2 * layer.pad - layer.size;
  if (std::min({filters, layer.size, stride, layer.groups}) < 1 || layer.pad < 0 ||
      std::min(layer.in.width, layer.in.height) + growth < 0) {
    return HandNet_Fatal(kBadOptions);
  }

  layer.type = HandLayerType::kConvolution;
  layer.out = {(layer.in.width + growth) / stride + 1, (layer.in.height + growth) / stride + 1, filters};
  const HandShape filter{layer.size, layer.size, layer.in.channels / layer.groups};
  RETURN_IF_FAILED(layer.weights.allocateZeroed(filter.count() * filters, net.memory));
  return layer.biases.allocateZeroed(filters, net.memory);
}

Result HandNet_ParseMaxPool(const HandSection& section, const HandNet&, HandNetLayer& layer) {
  const int stride = HandNet_FindOptionInt(section, "stride", 1);
  layer.size = HandNet_FindOptionInt(section, "size", stride);
  layer.pad = HandNet_FindOptionIntQuiet(section, "padding", (layer.size - 1) / 2);
  if (!IsImage(layer.in)) return HandNet_Fatal("Layer before max-pool layer must output image.");
  if (stride < 1) return HandNet_Fatal(kBadOptions);

  layer.type = HandLayerType::kMaxPool;
  layer.out = {(layer.in.width + 2 * layer.pad) / stride, (layer.in.height + 2 * layer.pad) / stride,
               layer.in.channels};
  // The pass always pools 2 x 2, so a larger output would read beyond the input.
  const bool fits =
      IsImage(layer.out) && 2 * layer.out.width <= layer.in.width && 2 * layer.out.height <= layer.in.height;
  return fits ? Result{POK} : HandNet_Fatal(kBadOptions);
}

Result HandNet_ParseRegion(const HandSection& section, const HandNet& net, HandNetLayer& layer) {
  layer.coords = HandNet_FindOptionInt(section, "coords", 4);
  layer.classes = HandNet_FindOptionInt(section, "classes", 20);
  layer.num = HandNet_FindOptionInt(section, "num", 1);
  layer.softmax = HandNet_FindOptionInt(section, "softmax", 0) != 0;
  layer.type = HandLayerType::kRegion;
  layer.out = {layer.in.width, layer.in.height, layer.num * (layer.classes + layer.coords + 1)};
  if (layer.coords < 4 || layer.classes < 1 || layer.num < 1 || layer.out.channels > layer.in.channels) {
    return HandNet_Fatal(kBadOptions);
  }

  RETURN_IF_FAILED(layer.anchors.allocate(2 * layer.num, net.memory));
  std::fill(layer.anchors.begin(), layer.anchors.end(), 0.5f);
  const char* given = HandNet_FindOption(section, "anchors");
  std::string_view list = given ? given : "";
  for (size_t index = 0; index < layer.anchors.size() && !list.empty(); ++index) {
    layer.anchors[index] = LeadingNumber(list) * static_cast<float>(index % 2 == 0 ? layer.in.width : layer.in.height);
    list.remove_prefix(std::min(list.find(','), list.size() - 1) + 1);
  }
  return POK;
}

Result HandNet_ParseShortcut(const HandSection& section, const HandNet& net, HandNetLayer& layer) {
  const auto here = static_cast<int>(net.layers.size());
  const int from = HandNet_FindOptionIntQuiet(section, "from", here);
  layer.index = from < 0 ? from + here : from;
  if (layer.index < 0 || layer.index >= here) return HandNet_Fatal("A shortcut must come from an earlier layer.");
  std::fprintf(stderr, "Shortcut Layer: %d\n", layer.index);
  layer.activation = HandNet_ActivationByName(HandNet_FindOptionStr(section, "activation", "linear"));
  layer.type = HandLayerType::kShortcut;
  layer.out = layer.in;
  return POK;
}

Result ParseLayer(const HandSection& section, const HandNet& net, HandNetLayer& layer) {
  const HandText& type = section.type;
  if (type == "[convolutional]" || type == "[conv]") return HandNet_ParseConv(section, net, layer);
  if (type == "[maxpool]" || type == "[max]") return HandNet_ParseMaxPool(section, net, layer);
  if (type == "[region]") return HandNet_ParseRegion(section, net, layer);
  if (type == "[shortcut]") return HandNet_ParseShortcut(section, net, layer);
  std::fprintf(stderr, "Type not recognized: %s\n", type.c_str());
  return PERR_INVALID_ARG;
}

}  // namespace

Result HandNet_ParseConfig(std::string_view text, MemMgr* memory, HandNet& net) {
  const auto sections = HandNet_ReadSections(text);
  if (!sections) return HandNet_Fatal("Config file has an option before its first section");
  if (sections->empty()) return HandNet_Fatal("Config file has no sections");
  const HandSection& head = sections->front();
  if (head.type != "[net]" && head.type != "[network]")
    return HandNet_Fatal("First section must be [net] or [network]");

  const auto option = [&](const char* key) { return HandNet_FindOptionIntQuiet(head, key, 0); };
  HandNet built{memory, {option("width"), option("height"), option("channels")}, {}};
  if (!IsImage(built.input) && option("inputs") == 0) return HandNet_Fatal("No input parameters supplied");
  for (const HandSection& section : std::span(*sections).subspan(1)) {
    HandNetLayer layer;
    layer.in = built.layers.empty() ? built.input : built.layers.back().out;
    RETURN_IF_FAILED(ParseLayer(section, built, layer));
    RETURN_IF_FAILED(layer.output.allocateZeroed(layer.out.count(), memory));
    built.layers.push_back(std::move(layer));
  }
  net = std::move(built);
  return POK;
}

Result HandNet_LoadWeights(HandNet& net, std::span<const float> values) {
  for (const HandNetLayer& layer : net.layers) {
    for (const std::span<float> target : {layer.weights.span(), layer.biases.span()}) {
      if (values.size() < target.size()) return PERR_INVALID_ARG;
      std::copy_n(values.begin(), target.size(), target.begin());
      values = values.subspan(target.size());
    }
  }
  return values.empty() ? POK : PERR_INVALID_ARG;
}

}  // namespace zeph
