// The text form of the hand net: "[section]" and "key=value" lines, separated by '@'. Blanks count for nothing, and
// lines that begin with '#' or ';' are comments. Complaints go to standard error. Throws std::bad_alloc.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/owners.h"

namespace zeph {

using HandText = std::basic_string<char, std::char_traits<char>, PMemAllocator<char>>;

struct HandOption {
  HandText key;
  HandText value;  ///< empty for a bare key
};

struct HandSection {
  HandText type;  ///< with its brackets
  Vector<HandOption> options;
};

/// Nothing when an option comes before the first section.
std::optional<Vector<HandSection>> HandNet_ReadSections(std::string_view text);

/// The value of the first option with this key, or null.
const char* HandNet_FindOption(const HandSection& section, const char* key);

/// These two report it when they fall back, the first only to a fallback that is not null.
const char* HandNet_FindOptionStr(const HandSection& section, const char* key, const char* fallback);
int HandNet_FindOptionInt(const HandSection& section, const char* key, int fallback);

int HandNet_FindOptionIntQuiet(const HandSection& section, const char* key, int fallback);

}  // namespace zeph
