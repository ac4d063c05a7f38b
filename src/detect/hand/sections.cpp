/*
 * Splits a net's text into sections of options, and looks options up by key, as text or as a
 * number. The strings that the lookups return point into the section or are the caller's fallback,
 * so the section must outlive their use.
 */
#include "detect/hand/sections.h"

#include <cstdio>
#include <cstdlib>

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr char kLineSeparator = '@';

/// Takes the first line off `text`, without its blanks.
HandText HandNet_ReadLine(std::string_view& text) {
  HandText line(text.substr(0, text.find(kLineSeparator)));
  // This must come before the blanks are erased, as it needs the raw line's size. The minimum
  // covers a last line without a separator.
  text.remove_prefix(std::min(line.size() + 1, text.size()));
  std::erase_if(line, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  return line;
}

void HandNet_ReadOption(const HandText& line, int number, HandSection& section) {
  // A line without '=' becomes a key with an empty value, which lookups treat as absent, while
  // `width=` is reported and skipped. The line must not be empty.
  const size_t equals = line.find('=');
  HandOption option{line.substr(0, equals), equals == HandText::npos ? HandText() : line.substr(equals + 1)};
  if (equals == line.size() - 1) {
    std::fprintf(stderr, "Config file error line %d, could parse: %s\n", number, option.key.c_str());
    return;
  }
  section.options.push_back(std::move(option));
}

}  // namespace

std::optional<Vector<HandSection>> HandNet_ReadSections(std::string_view text) {
  Vector<HandSection> sections;
  // Skipped lines count too, so a reported number matches the text.
  for (int number = 1; !text.empty(); ++number) {
    const HandText line = HandNet_ReadLine(text);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      sections.push_back({line, {}});
    } else if (sections.empty()) {
      // An option before the first section rejects the whole text, whereas an empty text gives an
      // empty list.
      return std::nullopt;
    } else {
      HandNet_ReadOption(line, number, sections.back());
    }
  }
  return sections;
}

const char* HandNet_FindOption(const HandSection& section, const char* key) {
  for (const HandOption& option : section.options) {
    // The first match decides, even when its value is empty.
    if (option.key == key) return option.value.empty() ? nullptr : option.value.c_str();
  }
  return nullptr;
}

const char* HandNet_FindOptionStr(const HandSection& section, const char* key, const char* fallback) {
  if (const char* value = HandNet_FindOption(section, key)) return value;
  if (fallback) std::fprintf(stderr, "%s: Using default '%s'\n", key, fallback);
  return fallback;
}

int HandNet_FindOptionInt(const HandSection& section, const char* key, int fallback) {
  if (!HandNet_FindOption(section, key)) std::fprintf(stderr, "%s: Using default '%d'\n", key, fallback);
  return HandNet_FindOptionIntQuiet(section, key, fallback);
}

int HandNet_FindOptionIntQuiet(const HandSection& section, const char* key, int fallback) {
  const char* value = HandNet_FindOption(section, key);
  // A value that is no number gives 0, not the fallback, and `12x` gives 12.
  return value ? SaturateCast<int>(std::strtol(value, nullptr, 10)) : fallback;
}

}  // namespace zeph
