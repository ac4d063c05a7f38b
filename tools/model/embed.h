// What the programs share that turn a model into a source file of the library.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/writer.h"

namespace zeph::model {

/// Writes a source that defines the QvrtEmbeddedModel `name`, which `header` declares. Throws if it cannot.
void WriteModelSource(const Model& model, const std::string& name, const std::string& header, const std::string& path);

/// The whole file. Throws if it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path);

/// Hands out the floats of a weight file in order. `model` names it in the messages.
class WeightReader {
 public:
  WeightReader(std::span<const uint8_t> bytes, std::string model) : unread_(bytes), model_(std::move(model)) {}

  /// The next `count` floats. Throws if there are fewer.
  Floats take(size_t count);

  /// Throws if any weight is left.
  void requireAllTaken() const;

 private:
  std::span<const uint8_t> unread_;
  std::string model_;
};

/// A tool's main function: calls `body` with one argument for each of `parameters`, and reports what it throws.
int RunTool(int argc, char** argv, const std::vector<std::string>& parameters,
            const std::function<void(const std::vector<std::string>&)>& body);

}  // namespace zeph::model
