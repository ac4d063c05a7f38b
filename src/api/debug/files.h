// Files, which only the debug dumps and the tuning overrides touch.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "base/owners.h"

namespace zeph {

/// Empty when the file cannot be opened.
inline Owned<FILE> File_Open(const char* path, const char* mode) {
  return Owned<FILE>(std::fopen(path, mode), {[](FILE* file) { std::fclose(file); }});
}

/// Whether everything written so far has reached the file.
inline bool File_Flush(FILE* file) { return std::fflush(file) == 0 && !std::ferror(file); }

/// Fills `buffer` from the start of a file and returns its size; 0 when the file is missing or shorter.
inline size_t ZEPH_ReadFile(const char* path, std::span<uint8_t> buffer) {
  const Owned<FILE> file = File_Open(path, "rb");
  return file && std::fread(buffer.data(), 1, buffer.size(), file.get()) == buffer.size() ? buffer.size() : 0;
}

}  // namespace zeph
