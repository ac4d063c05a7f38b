/*
 * Carries a generator program from its command line to its output: RunTool checks the arguments
 * and runs the body, which can read weights with ReadFile and WeightReader and print a model as
 * C++ arrays. WeightReader only keeps a shrinking view of the bytes, so they must outlive it, and
 * the order of the take calls decides which layer gets which weights.
 */
#include "model/embed.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace zeph::model {
namespace {

constexpr size_t kValuesPerLine = 24;

template <typename T>
void WriteArray(std::ostream& out, const char* declaration, const std::vector<T>& values, const char* suffix) {
  out << declaration << "[] = {";
  // The plus turns a uint8_t into an int, which prints as a number. A float of 1.5 comes out as
  // 0x1.8p+0f, which loses no bits.
  for (size_t i = 0; i < values.size(); ++i) out << (i % kValuesPerLine ? "" : "\n") << +values[i] << suffix << ',';
  out << "\n};\n\n";
}

}  // namespace

void WriteModelSource(const Model& model, const std::string& name, const std::string& header, const std::string& path) {
  std::ofstream out(path);
  out << "// Generated.\n#include \"" << header << "\"\n\nnamespace zeph {\n\n" << std::hexfloat;
  WriteArray(out, "static constexpr float kProto", model.proto, "f");
  WriteArray(out, "alignas(16) static constexpr uint8_t kParam", model.param, "");
  out << "constinit const QvrtEmbeddedModel " << name << "{kProto, kParam};\n\n}  // namespace zeph\n";
  // A stream stays failed, so this one check also covers the opening and all earlier writes.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

Floats WeightReader::take(size_t count) {
  const size_t bytes = count * sizeof(float);
  Require(bytes <= unread_.size(), ("the " + model_ + " has too few weights").c_str());
  Floats values(count);
  std::memcpy(values.data(), unread_.data(), bytes);
  unread_ = unread_.subspan(bytes);
  return values;
}

void WeightReader::requireAllTaken() const {
  Require(unread_.empty(), ("the " + model_ + " has too many weights").c_str());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

int RunTool(int argc, char** argv, const std::vector<std::string>& parameters,
            const std::function<void(const std::vector<std::string>&)>& body) {
  // Exit codes are 2 for a wrong count of arguments, 1 for an exception from the body and 0 for
  // success.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() != parameters.size()) {
    std::cerr << "usage: " << argv[0];
    for (const std::string& parameter : parameters) std::cerr << ' ' << parameter;
    std::cerr << '\n';
    return 2;
  }
  try {
    body(arguments);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << argv[0] << ": " << error.what() << '\n';
    return 1;
  }
}

}  // namespace zeph::model
