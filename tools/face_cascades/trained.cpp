/*
 * Parses the cascades line by line: a cascade line gives a view and its count of stages, a stage
 * line a threshold and its count of features, and a feature line one feature. The counts alone
 * settle how many lines follow, as nothing marks the end of a stage. Every number goes through
 * Read, which checks its range.
 */
#include "face_cascades/trained.h"

#include <fstream>
#include <sstream>

namespace zeph::face {
namespace {

/// The words of the next line that is not a note.
std::istringstream NextLine(std::istream& file) {
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line[0] != '#') return std::istringstream(line);
  }
  throw std::runtime_error("the scan cascades end too soon");
}

// Reads 64 bits whatever T is, so that a uint8_t is not taken for a character and a value out of
// range is seen before the cast.
template <typename T>
T Read(std::istream& words, T lowest, T highest) {
  int64_t value = 0;
  if (!(words >> value) || value < lowest || value > highest) throw std::runtime_error("a scan cascade's bad value");
  return static_cast<T>(value);
}

void Expect(std::istream& words, const std::string& keyword) {
  std::string word;
  if (!(words >> word) || word != keyword) throw std::runtime_error("the scan cascades lack '" + keyword + "'");
}

ScanFeature ReadFeature(std::istream& words) {
  ScanFeature feature;
  const int points = Read(words, 2, 8);
  if (points % 2 != 0) throw std::runtime_error("a scan feature of an odd number of points");
  for (int index = 0; index < points; ++index) {
    const auto x = Read<uint8_t>(words, 0, kFaceWindow - 1), y = Read<uint8_t>(words, 0, kFaceWindow - 1);
    const auto level = Read<uint8_t>(words, 0, 3);
    // A point covers 1 << level pixels a side, so one of level 3 may start at kFaceWindow - 8 at
    // the latest.
    if (x + (1 << level) > kFaceWindow || y + (1 << level) > kFaceWindow)
      throw std::runtime_error("a scan feature's point leaves the window");
    feature.points.push_back({x, y, level});
  }
  feature.bias = Read(words, INT32_MIN, INT32_MAX);
  feature.scale = Read(words, INT32_MIN, INT32_MAX);
  for (int16_t& vote : feature.votes) vote = Read<int16_t>(words, INT16_MIN, INT16_MAX);
  return feature;
}

}  // namespace

std::map<int, std::vector<ScanStage>> ReadScanCascades(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::map<int, std::vector<ScanStage>> cascades;
  // Skips blank lines and notes itself, since NextLine would throw if only those were left before
  // the end.
  for (std::string line; file >> std::ws && file.peek() != EOF;) {
    if (file.peek() == '#') {
      std::getline(file, line);
      continue;
    }
    std::istringstream header = NextLine(file);
    Expect(header, "cascade");
    const int view = Read(header, 0, 4);
    // If a view comes twice, the later cascade overwrites the earlier one.
    std::vector<ScanStage>& stages = cascades[view];
    stages.resize(Read(header, 1, 100));
    for (ScanStage& stage : stages) {
      std::istringstream words = NextLine(file);
      Expect(words, "stage");
      stage.threshold = Read(words, INT32_MIN, INT32_MAX);
      stage.features.resize(Read(words, 1, 10000));
      for (ScanFeature& feature : stage.features) {
        std::istringstream featureWords = NextLine(file);
        feature = ReadFeature(featureWords);
      }
    }
  }
  return cascades;
}

}  // namespace zeph::face
