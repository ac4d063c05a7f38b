#include "api/debug/ini_file.h"

#include <cstring>

#include "api/debug/files.h"

namespace zeph {
namespace {

/// False for a malformed line.
bool ParseLine(std::string_view line, Vector<IniSection>& sections) {
  if (line.empty() || line.starts_with('#')) return true;
  if (line.starts_with('[')) {
    const size_t close = line.rfind(']');
    if (close == line.npos) return false;
    sections.push_back({IniText(line.substr(1, std::min(close - 1, kIniMaxName))), {}});
    return true;
  }
  const size_t equals = line.find('=');
  if (equals == line.npos || sections.empty()) return false;
  const std::string_view key = IniFile_Trim(line.substr(0, equals));
  if (key.size() > kIniMaxName) return false;
  sections.back().keys.push_back({IniText(key), IniText(IniFile_Trim(line.substr(equals + 1)))});
  return true;
}

template <typename Entry>
Entry& FindOrAppend(Vector<Entry>& entries, IniText Entry::*name, std::string_view wanted) {
  const auto found = std::ranges::find_if(entries, [&](const Entry& entry) { return entry.*name == wanted; });
  if (found != entries.end()) return *found;
  entries.emplace_back().*name = wanted;
  return entries.back();
}

}  // namespace

bool IniFile_Open(IniFile& store, const char* path) {
  store.sections.clear();
  if (!path || std::strlen(path) > kIniMaxText) return false;
  store.path = path;
  const Owned<FILE> file = File_Open(path, store.readOnly ? "r" : "a+");
  if (!file) return false;
  std::rewind(file.get());
  if (std::fgetc(file.get()) == EOF) return true;
  std::rewind(file.get());
  return IniFile_Parse(store, file.get());
}

bool IniFile_Parse(IniFile& store, FILE* file) {
  char line[kIniMaxText + 1];
  while (std::fgets(line, sizeof line, file)) {
    if (ParseLine(IniFile_Trim(line), store.sections)) continue;
    store.sections.clear();
    break;
  }
  return !store.sections.empty() || !store.readOnly;
}

std::string_view IniFile_Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  return first == text.npos ? std::string_view{} : text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

bool IniFile_SetInt(IniFile& store, const char* section, const char* key, int32_t value) {
  if (!section || !key || std::strlen(key) > kIniMaxName) return false;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  IniSection& found = FindOrAppend(store.sections, &IniSection::name, std::string_view(section).substr(0, kIniMaxName));
  FindOrAppend(found.keys, &IniKey::key, key).value = text;
  store.modified = true;
  return true;
}

bool IniFile_Save(const IniFile& store) {
  const Owned<FILE> file = File_Open(store.path.c_str(), "w+");
  if (!file) return false;
  for (const IniSection& section : store.sections) {
    std::fprintf(file.get(), "[%s]\n", section.name.c_str());
    for (const IniKey& entry : section.keys)
      std::fprintf(file.get(), "%s=%s\n", entry.key.c_str(), entry.value.c_str());
  }
  return File_Flush(file.get());
}

}  // namespace zeph
