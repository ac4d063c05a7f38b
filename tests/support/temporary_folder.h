/*
 * Gives a test its own folder on disk, with helpers to write and read files in it by relative
 * name, and deletes it on destruction.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zeph::test {

/// A new, empty folder that goes with its contents when the scope ends.
class TemporaryFolder {
 public:
  TemporaryFolder() : path_(std::filesystem::temp_directory_path() / "zephlens-XXXXXX") {
    // mkdtemp replaces the six X characters inside path_ itself, so path_ holds the real name
    // afterwards.
    if (!mkdtemp(path_.data())) throw std::runtime_error("cannot create " + path_);
  }
  // A copy would delete the same folder a second time.
  TemporaryFolder(const TemporaryFolder&) = delete;
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }

  const char* path() const { return path_.c_str(); }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& content) const {
    // The name may contain subfolders, as in "a/b.txt".
    std::filesystem::create_directories(std::filesystem::path(pathOf(name)).parent_path());
    std::ofstream(pathOf(name), std::ios::binary) << content;
  }

  std::string read(const std::string& name) const {
    std::ostringstream content;
    // A file that cannot be opened reads as an empty string.
    content << std::ifstream(pathOf(name), std::ios::binary).rdbuf();
    return content.str();
  }

 private:
  std::string path_;
};

}  // namespace zeph::test
