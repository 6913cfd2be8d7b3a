// Keeps what was decoded from a file for a few minutes, for clients that fetch one download in many ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file.h"

namespace ombrelin {

/// An entry goes when it has not been read for four minutes, when its file has changed, or, the least recently read
/// first, to make room. Any thread may use the cache.
class FileDataCache {
 public:
  using Content = std::shared_ptr<const std::string>;

  /// `capacity` is in bytes.
  explicit FileDataCache(std::size_t capacity) : capacity_(capacity) {}

  /// Keeps the content for this version of the file; take the version before reading the file. False when that
  /// version is there already, or the content is larger than the cache.
  bool AddFileToCacheByPathKey(std::string_view path, const FileInfo& version, Content content);

  /// The content that was kept for this version of the file; null when there is none.
  Content GetFileFromCacheByPathKeyAsString(std::string_view path, const FileInfo& version);

 private:
  struct HTTPSessionFileData {
    std::string Path;
    FileInfo Version;
    Content Data;
    std::int64_t LastRead = 0;
  };
  using Entries = std::list<HTTPSessionFileData>;

  Entries::iterator FindCurrent(std::string_view path, const FileInfo& version);
  void Remove(Entries::iterator entry);

  const std::size_t capacity_;
  std::mutex mutex_;
  Entries entries_;  ///< the least recently read first
  std::unordered_map<std::string_view, Entries::iterator> by_path_;
  std::size_t size_ = 0;
};

/// The cache of this process.
FileDataCache& FileCacher();

}  // namespace ombrelin
