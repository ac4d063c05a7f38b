// Writes the face detector's models: verification cascades converted from OpenCV's, and the scan cascades that
// train.py wrote. A view that was not trained passes nothing.
#include <fstream>

#include "face_cascades/trained.h"
#include "model/embed.h"

using namespace zeph::face;

namespace {

void WriteArray(std::ostream& out, const char* name, const Blob& blob) {
  out << "const uint8_t " << name << "[] = {";
  // int{} makes the stream print a byte as a number rather than as a character.
  for (size_t index = 0; index < blob.size(); ++index) out << (index % 32 == 0 ? "\n" : "") << int{blob[index]} << ',';
  out << "};\n";
}

void WriteModels(const std::vector<std::string>& arguments) {
  const HaarCascade frontal = ReadHaarCascade(arguments[0]), profile = ReadHaarCascade(arguments[1]);
  std::map<int, std::vector<ScanStage>> scan = ReadScanCascades(arguments[2]);
  // Its one feature votes 0 in every bin, and 0 is not more than the stage's threshold of 0, so no
  // window passes.
  const std::vector<ScanStage> untrained{{.features = {{.points = {{0, 0, 0}, {0, 0, 0}}}}}};
  // Keeps a view that the file gave. Views 2 and 4 are not needed, as their blobs are the mirrored
  // ones of 1 and 3.
  for (const int view : {0, 1, 3}) scan.try_emplace(view, untrained);
  std::ofstream out(arguments[3]);
  // This also throws at once if the file could not be opened.
  out.exceptions(std::ios::failbit | std::ios::badbit);
  out << "#include \"detect/face/models.h\"\nnamespace {\n";
  WriteArray(out, "kFrontal", VerificationBlob(frontal, false));
  WriteArray(out, "kFrontalMirror", VerificationBlob(frontal, true));
  WriteArray(out, "kProfile", VerificationBlob(profile, false));
  WriteArray(out, "kProfileMirror", VerificationBlob(profile, true));
  WriteArray(out, "kScanFrontal", ScanBlob(scan[0], false));
  WriteArray(out, "kScanHalf", ScanBlob(scan[1], false));
  WriteArray(out, "kScanHalfMirror", ScanBlob(scan[1], true));
  WriteArray(out, "kScanProfile", ScanBlob(scan[3], false));
  WriteArray(out, "kScanProfileMirror", ScanBlob(scan[3], true));
  // Both lists run in the same order of views, so the half views are paired with the frontal
  // verification cascade and its mirror.
  out << "}\nconst zeph::VFD_Models& zeph::VFD_BuiltInModels() {\n"
         "  static constexpr VFD_Models kModels{{kFrontal, kFrontal, kFrontalMirror, kProfile, kProfileMirror},\n"
         "                                      {kScanFrontal, kScanHalf, kScanHalfMirror, kScanProfile,\n"
         "                                       kScanProfileMirror}};\n"
         "  return kModels;\n}\n";
  // Closing here lets a failed last write throw; the destructor would swallow it.
  out.close();
}

}  // namespace

int main(int argc, char** argv) {
  return zeph::model::RunTool(argc, argv, {"FRONTAL", "PROFILE", "SCAN", "OUTPUT"}, WriteModels);
}
