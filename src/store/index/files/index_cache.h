// Parsed index files, shared by all their readers in the process.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ascii.h"
#include "store/index/table/stored_index.h"

namespace ombrelin {

/// Keeps the most recently used indexes that fit into its budget. Safe on any thread.
class IndexCache {
 public:
  explicit IndexCache(size_t budget_in_bytes) : budget_(budget_in_bytes) {}

  /// The index kept for `path`, when it is of that version of the file; else null.
  std::shared_ptr<const StoredIndex> Find(std::string_view path, const FileInfo& version);

  /// The index last kept for `path`, of whatever version; null when none is.
  std::shared_ptr<const StoredIndex> LastKnown(std::string_view path);

  /// Keeps an index that has a file, in place of any other of that path.
  void Keep(std::string_view path, std::shared_ptr<const StoredIndex> index);

  void Clear();

 private:
  struct Entry {
    std::string Path{};
    std::shared_ptr<const StoredIndex> Index{};
    size_t Bytes = 0;
  };
  using Entries = std::list<Entry>;

  void Evict(Entries::iterator entry, Entries& evicted);

  const size_t budget_;
  std::mutex mutex_;
  size_t used_ = 0;
  Entries entries_;  // the most recently used first
  std::unordered_map<std::string_view, Entries::iterator, HashNoCase, EqualNoCase> by_path_;
};

/// The cache of the process.
IndexCache& SharedIndexCache();

}  // namespace ombrelin
