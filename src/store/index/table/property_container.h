// One row of an index: named values, packed into a single block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// What the process knows of a property name. There is one for each name, and it lives for ever.
struct IndexPropertyMetaData {
  std::string Name{};
  bool IsInteger = false;
};

/// The entry of a name, which is added on first use. Safe on any thread.
const IndexPropertyMetaData& GetPropertyKey(std::string_view name);

/// Whether a row can store a property of this name: it must be fit for an element of the index
/// file, and be none of the places in memory, SEQ and IDX.
bool IsStorablePropertyName(std::string_view name);

/// Every value is kept as the text that the index file has for it. Views end with the next change.
class IndexItemPropertyContainer {
 public:
  struct Property {
    const IndexPropertyMetaData* Key = nullptr;
    std::string_view Value{};

    /// ID and UID are attributes of a row's element; all others are its children.
    bool IsKey() const { return Key->Name == "ID" || Key->Name == "UID"; }
  };

  /// Walks the properties in ascending order of their names.
  class Iterator {
   public:
    explicit Iterator(const char* entry) : entry_(entry) {}
    Property operator*() const;
    Iterator& operator++();
    bool operator==(const Iterator&) const = default;

   private:
    const char* entry_;
  };

  Iterator begin() const { return Iterator(entries_.data()); }
  Iterator end() const { return Iterator(entries_.data() + entries_.size()); }

  /// Empty when the property is absent, and only then.
  std::string_view Text(std::string_view name) const;

  /// The low 32 bits of the value's leading number; 0 when absent.
  uint32_t Number(std::string_view name) const;

  std::string_view Id() const;

  /// An integer property takes the value's leading number. A text ends at a NUL, and an empty one
  /// removes the property.
  void Set(std::string_view name, std::string_view value);

  void Remove(std::string_view name) { Store(name, nullptr, {}); }
  void Clear() {
    entries_.clear();
    id_entry_ = kNoEntry;
  }

  size_t MemoryUse() const { return entries_.capacity(); }

  bool operator==(const IndexItemPropertyContainer&) const = default;

 private:
  void Store(std::string_view name, const IndexPropertyMetaData* key, std::string_view value);

  static constexpr uint32_t kNoEntry = UINT32_MAX;

  std::string entries_;           // for each property: the address of its key, the value's length, the value
  uint32_t id_entry_ = kNoEntry;  // where the ID's entry begins, as every lookup of an item asks for it
};

}  // namespace ombrelin
