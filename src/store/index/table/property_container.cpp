#include "store/index/table/property_container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "foundation/strings.h"
#include "store/index/files/index_settings.h"

namespace ombrelin {
namespace {

constexpr std::array<std::string_view, 7> kIntegerProperties = {"UID",        "READ",        "SIZE",        "STATE",
                                                                "IMPORTANCE", "ATTACHMENTS", "MODIFIEDDATE"};

constexpr size_t kKeySize = sizeof(const void*);
constexpr size_t kEntryHeaderSize = kKeySize + sizeof(uint32_t);

const IndexPropertyMetaData& GetSharedPropertyKey(std::string_view name) {
  static std::mutex mutex;
  // Never destroyed: rows in other static objects point into it.
  static auto& PropertyMetaData = *new std::map<std::string, IndexPropertyMetaData, std::less<>>;

  const std::lock_guard lock(mutex);
  const auto [entry, added] = PropertyMetaData.try_emplace(std::string(name));
  if (added) entry->second = {entry->first, std::ranges::count(kIntegerProperties, name) > 0};
  return entry->second;
}

bool IsCanonicalNumber(std::string_view text) {
  return text.size() < 10 && IsNumericString(text) && (text[0] != '0' || text.size() == 1);
}

}  // namespace

const IndexPropertyMetaData& GetPropertyKey(std::string_view name) {
  // Each thread's own view of the table keeps bulk loads off the mutex.
  thread_local std::unordered_map<std::string_view, const IndexPropertyMetaData*> local_keys;
  if (const auto known = local_keys.find(name); known != local_keys.end()) return *known->second;

  const IndexPropertyMetaData& key = GetSharedPropertyKey(name);
  if (GetIndexSettings().LocalProperties) local_keys.emplace(key.Name, &key);
  return key;
}

bool IsStorablePropertyName(std::string_view name) {
  if (name.empty() || !(IsLetter(name[0]) || name[0] == '_')) return false;
  if (name == "SEQ" || name == "IDX" || name == "ELEMENT" || name == "BASEELEMENT") return false;
  return std::ranges::all_of(name,
                             [](char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '-' || c == '.'; });
}

IndexItemPropertyContainer::Property IndexItemPropertyContainer::Iterator::operator*() const {
  const IndexPropertyMetaData* key = nullptr;
  uint32_t length = 0;
  std::memcpy(&key, entry_, kKeySize);
  std::memcpy(&length, entry_ + kKeySize, sizeof length);
  return {key, {entry_ + kEntryHeaderSize, length}};
}

IndexItemPropertyContainer::Iterator& IndexItemPropertyContainer::Iterator::operator++() {
  entry_ += kEntryHeaderSize + (**this).Value.size();
  return *this;
}

std::string_view IndexItemPropertyContainer::Id() const {
  if (id_entry_ == kNoEntry) return {};
  return (*Iterator(entries_.data() + id_entry_)).Value;
}

std::string_view IndexItemPropertyContainer::Text(std::string_view name) const {
  if (name == "ID") return Id();
  // The entries are in Store's order, so the search ends at the first name of a later initial.
  for (const Property property : *this) {
    const std::string& other = property.Key->Name;
    if (!name.empty() && other[0] > name[0]) break;
    if (other == name) return property.Value;
  }
  return {};
}

uint32_t IndexItemPropertyContainer::Number(std::string_view name) const {
  return static_cast<uint32_t>(ToInt64(Text(name)));
}

void IndexItemPropertyContainer::Set(std::string_view name, std::string_view value) {
  const IndexPropertyMetaData& key = GetPropertyKey(name);
  if (key.IsInteger && !IsCanonicalNumber(value)) {
    Store(name, &key, std::to_string(static_cast<uint32_t>(ToInt64(value))));
  } else {
    Store(name, &key, TerminateAtChar(value, '\0'));
  }
}

void IndexItemPropertyContainer::Store(std::string_view name, const IndexPropertyMetaData* key,
                                       std::string_view value) {
  size_t offset = 0;
  size_t old_size = 0;
  for (const Property property : *this) {
    const size_t size = kEntryHeaderSize + property.Value.size();
    const std::string& other = property.Key->Name;
    const int order = name.empty() || other[0] == name[0] ? other.compare(name) : other[0] - name[0];
    if (order == 0) old_size = size;
    if (order >= 0) break;
    offset += size;
  }

  entries_.replace(offset, old_size, value);
  const size_t new_size = value.empty() ? 0 : kEntryHeaderSize + value.size();
  if (name == "ID") {
    id_entry_ = value.empty() ? kNoEntry : static_cast<uint32_t>(offset);
  } else if (id_entry_ != kNoEntry && offset <= id_entry_) {
    id_entry_ = static_cast<uint32_t>(id_entry_ + new_size - old_size);
  }
  if (value.empty()) return;

  const auto length = static_cast<uint32_t>(value.size());
  entries_.insert(offset, kEntryHeaderSize, '\0');
  std::memcpy(&entries_[offset], &key, kKeySize);
  std::memcpy(&entries_[offset + kKeySize], &length, sizeof length);
}

}  // namespace ombrelin
