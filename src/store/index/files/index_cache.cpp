#include "store/index/files/index_cache.h"

namespace ombrelin {
namespace {

// Room for about 400,000 mail rows.
constexpr size_t kSharedCacheBudget = size_t{256} << 20;

constexpr size_t kEntryOverhead = 1024;

}  // namespace

std::shared_ptr<const StoredIndex> IndexCache::Find(std::string_view path, const FileInfo& version) {
  const std::lock_guard lock(mutex_);
  const auto found = by_path_.find(path);
  if (found == by_path_.end() || !found->second->Index->File->SameVersion(version)) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->Index;
}

std::shared_ptr<const StoredIndex> IndexCache::LastKnown(std::string_view path) {
  const std::lock_guard lock(mutex_);
  const auto found = by_path_.find(path);
  return found == by_path_.end() ? nullptr : found->second->Index;
}

void IndexCache::Keep(std::string_view path, std::shared_ptr<const StoredIndex> index) {
  const size_t bytes = kEntryOverhead + index->Table.MemoryUse();
  Entries evicted;  // freed after the mutex is released, as that takes a while for a large index
  const std::lock_guard lock(mutex_);
  if (const auto old = by_path_.find(path); old != by_path_.end()) Evict(old->second, evicted);
  if (bytes > budget_) return;
  while (used_ + bytes > budget_) Evict(std::prev(entries_.end()), evicted);

  entries_.push_front({std::string(path), std::move(index), bytes});
  by_path_.emplace(entries_.front().Path, entries_.begin());
  used_ += bytes;
}

void IndexCache::Clear() {
  const std::lock_guard lock(mutex_);
  by_path_.clear();
  entries_.clear();
  used_ = 0;
}

void IndexCache::Evict(Entries::iterator entry, Entries& evicted) {
  used_ -= entry->Bytes;
  by_path_.erase(entry->Path);
  evicted.splice(evicted.end(), entries_, entry);
}

IndexCache& SharedIndexCache() {
  static IndexCache cache(kSharedCacheBudget);
  return cache;
}

}  // namespace ombrelin
