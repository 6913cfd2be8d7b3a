/*
 * Keeps decoded file contents in memory under one mutex, in a list ordered by last read and a map
 * from path to list position. Both public methods take the lock and go through `FindCurrent`,
 * which drops stale entries before it looks the path up, so expiry needs no timer. Entries leave
 * only through `Remove`, which keeps list, map and byte count in step.
 */
#include "foundation/file_data_cache.h"

#include <iterator>
#include <utility>

namespace ombrelin {
namespace {

constexpr Milliseconds kUnreadLifetime = Seconds(4 * 60);
constexpr std::size_t kProcessCapacity = std::size_t{128} << 20;

}  // namespace

bool FileDataCache::AddFileToCacheByPathKey(std::string_view path, const FileInfo& version, Content content) {
  const std::lock_guard lock(mutex_);
  // A content larger than the whole capacity must stop here, or the loop below would go on
  // removing from an empty list.
  if (FindCurrent(path, version) != entries_.end() || content->size() > capacity_) return false;

  while (size_ + content->size() > capacity_) Remove(entries_.begin());
  size_ += content->size();
  entries_.push_back({std::string(path), version, std::move(content), TickCount()});
  // The key is a view into the entry's own string, so it is taken only once the entry sits in its
  // list node, which never moves.
  by_path_.emplace(entries_.back().Path, std::prev(entries_.end()));
  return true;
}

FileDataCache::Content FileDataCache::GetFileFromCacheByPathKeyAsString(std::string_view path,
                                                                        const FileInfo& version) {
  const std::lock_guard lock(mutex_);
  const auto entry = FindCurrent(path, version);
  if (entry == entries_.end()) return nullptr;

  entry->LastRead = TickCount();
  // Moving the entry to the back keeps the list sorted by `LastRead`, on which expiry and eviction
  // rely. The iterator in the map stays valid.
  entries_.splice(entries_.end(), entries_, entry);
  return entry->Data;
}

// Drops, on its way, all that has expired and any other version of this file.
FileDataCache::Entries::iterator FileDataCache::FindCurrent(std::string_view path, const FileInfo& version) {
  const std::int64_t expired_up_to = TickCount() - kUnreadLifetime.count();
  while (!entries_.empty() && entries_.front().LastRead <= expired_up_to) Remove(entries_.begin());

  const auto found = by_path_.find(path);
  if (found == by_path_.end()) return entries_.end();
  if (found->second->Version.SameVersion(version)) return found->second;
  Remove(found->second);
  return entries_.end();
}

void FileDataCache::Remove(Entries::iterator entry) {
  size_ -= entry->Data->size();
  // The key points into the entry, so the map lets go before the node is destroyed.
  by_path_.erase(entry->Path);
  entries_.erase(entry);
}

FileDataCache& FileCacher() {
  static FileDataCache cache(kProcessCapacity);
  return cache;
}

}  // namespace ombrelin
