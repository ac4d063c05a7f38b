// A minimal store of [sections] with key=value lines, in the order of insertion.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/owners.h"

namespace zeph {

/// Paths, lines and values have at most this many characters.
inline constexpr size_t kIniMaxText = 1023;
inline constexpr size_t kIniMaxName = 63;

using IniText = std::basic_string<char, std::char_traits<char>, PMemAllocator<char>>;

struct IniKey {
  IniText key;
  IniText value;
};

struct IniSection {
  IniText name;
  Vector<IniKey> keys;
};

struct IniFile {
  bool readOnly = false;
  bool modified = false;
  IniText path;
  Vector<IniSection> sections;
};

/// Reads the file, which a writable store creates when missing. False, with no sections, when the path is too long or
/// the file cannot be opened or parsed.
bool IniFile_Open(IniFile& store, const char* path);

/// A malformed file, or one without sections, leaves none. That fails a read-only store; a writable one starts afresh.
bool IniFile_Parse(IniFile& store, FILE* file);

/// Without the spaces, tabs and line ends around it.
std::string_view IniFile_Trim(std::string_view text);

/// Adds or replaces a key. Section names are cut to kIniMaxName; false for a null name or a longer key.
bool IniFile_SetInt(IniFile& store, const char* section, const char* key, int32_t value);

/// Rewrites the file.
bool IniFile_Save(const IniFile& store);

}  // namespace zeph
