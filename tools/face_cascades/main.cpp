// Writes the face detector's models: verification cascades converted from OpenCV's, and scan cascades that pass
// nothing.
#include <fstream>

#include "face_cascades/blobs.h"
#include "model/embed.h"

using namespace zeph::face;

namespace {

void WriteArray(std::ostream& out, const char* name, const Blob& blob) {
  out << "const uint8_t " << name << "[] = {";
  for (size_t index = 0; index < blob.size(); ++index) out << (index % 32 == 0 ? "\n" : "") << int{blob[index]} << ',';
  out << "};\n";
}

void WriteModels(const std::vector<std::string>& arguments) {
  const HaarCascade frontal = ReadHaarCascade(arguments[0]), profile = ReadHaarCascade(arguments[1]);
  const std::vector<ScanStage> untrained(4);
  std::ofstream out(arguments[2]);
  out.exceptions(std::ios::failbit | std::ios::badbit);
  out << "#include \"detect/face/models.h\"\nnamespace {\n";
  WriteArray(out, "kFrontal", VerificationBlob(frontal, false));
  WriteArray(out, "kFrontalMirror", VerificationBlob(frontal, true));
  WriteArray(out, "kProfile", VerificationBlob(profile, false));
  WriteArray(out, "kProfileMirror", VerificationBlob(profile, true));
  WriteArray(out, "kScan", ScanBlob(untrained, false));
  WriteArray(out, "kScanMirror", ScanBlob(untrained, true));
  out << "}\nconst zeph::VFD_Models& zeph::VFD_BuiltInModels() {\n"
         "  static constexpr VFD_Models kModels{{kFrontal, kFrontal, kFrontalMirror, kProfile, kProfileMirror},\n"
         "                                      {kScan, kScan, kScanMirror, kScan, kScanMirror}};\n"
         "  return kModels;\n}\n";
  out.close();
}

}  // namespace

int main(int argc, char** argv) {
  return zeph::model::RunTool(argc, argv, {"FRONTAL", "PROFILE", "OUTPUT"}, WriteModels);
}
