// Writes a .tflite net as JSON, from which the trainer rebuilds the encoder.
#include <fstream>

#include "model/embed.h"
#include "tflite/reader.h"

namespace {

template <typename T>
void WriteList(std::ostream& out, const std::vector<T>& values) {
  out << '[';
  // The comma goes before each value but the first, so an empty list becomes [] and no comma
  // trails.
  for (size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
  out << ']';
}

void WriteNet(std::ostream& out, const zeph::tflite::Net& net) {
  // Nine significant digits are enough to bring back any 32-bit float exactly.
  out.precision(9);
  out << "{\"input\":" << net.input << ",\"tensors\":[";
  for (const auto& tensor : net.tensors) {
    // The first tensor is recognised by its address, so the loop must go by reference and not by
    // copy.
    out << (&tensor == net.tensors.data() ? "" : ",") << "{\"shape\":";
    WriteList(out, tensor.shape);
    out << ",\"values\":";
    WriteList(out, tensor.values);
    out << '}';
  }
  out << "],\"operators\":[";
  for (const auto& op : net.operators) {
    out << (&op == net.operators.data() ? "" : ",") << "{\"code\":" << static_cast<int>(op.code)
        << ",\"output\":" << op.output << ",\"stride\":" << op.stride << ",\"same\":" << op.padsToSame
        << ",\"inputs\":";
    WriteList(out, op.inputs);
    out << '}';
  }
  out << "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zeph::model;
  return RunTool(argc, argv, {"SOURCE.tflite", "OUTPUT.json"}, [](const std::vector<std::string>& paths) {
    // Opening the output empties it before the source is read, so the two paths must differ.
    std::ofstream out(paths[1]);
    WriteNet(out, zeph::tflite::ReadNet(ReadFile(paths[0])));
    // The flush forces buffered text out, so that a failed write shows here; a file that never
    // opened fails here too.
    Require(out.flush().good(), "cannot write the output");
  });
}
