/*
 * Collects the rectangles of all features first, because a stump names its feature by index, and
 * then copies them into each stump, so that the cascade it returns needs nothing else from the
 * file.
 */
#include "face_cascades/haar.h"

namespace zeph::face {

HaarCascade ReadHaarCascade(const std::string& path) {
  const cv::FileStorage file(path, cv::FileStorage::READ);
  const cv::FileNode root = file["cascade"];
  if (static_cast<int>(root["width"]) != 20 || static_cast<int>(root["height"]) != 20) {
    throw std::runtime_error(path + " is no cascade of 20 x 20 windows");
  }
  std::vector<std::vector<cv::Rect>> features;
  for (const cv::FileNode& feature : root["features"]) {
    features.emplace_back();
    for (const cv::FileNode& rect : feature["rects"]) features.back().emplace_back(rect[0], rect[1], rect[2], rect[3]);
  }
  HaarCascade cascade;
  for (const cv::FileNode& stage : root["stages"]) {
    cascade.push_back({stage["stageThreshold"], {}});
    for (const cv::FileNode& stump : stage["weakClassifiers"]) {
      const cv::FileNode node = stump["internalNodes"], leaves = stump["leafValues"];
      // Value 2 of the internal nodes is the feature's index and value 3 the threshold; at()
      // throws on an index past the list.
      cascade.back().stumps.push_back({features.at(static_cast<int>(node[2])), {node[3], leaves[0], leaves[1]}});
    }
  }
  return cascade;
}

}  // namespace zeph::face
