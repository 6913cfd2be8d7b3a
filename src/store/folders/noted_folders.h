// What a look found in a folder, kept so that the next look at the same version of it need not be made.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ascii.h"

namespace ombrelin {

/// Keeps, for each path (case-blind), what the last look at it noted. Beyond a bound all are forgotten at once: a
/// forgotten folder costs only one more look. Safe on any thread.
template <typename Noted>
class NotedFolders {
 public:
  std::optional<Noted> Find(std::string_view path) const {
    const std::lock_guard lock(mutex_);
    const auto found = noted_.find(path);
    if (found == noted_.end()) return std::nullopt;
    return found->second;
  }

  void Forget(std::string_view path) {
    const std::lock_guard lock(mutex_);
    if (const auto found = noted_.find(path); found != noted_.end()) noted_.erase(found);
  }

  void Note(std::string_view path, const Noted& noted) {
    const std::lock_guard lock(mutex_);
    if (noted_.size() >= kMaxFolders && !noted_.contains(path)) noted_.clear();
    noted_.insert_or_assign(std::string(path), noted);
  }

 private:
  static constexpr size_t kMaxFolders = 65536;

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Noted, HashNoCase, EqualNoCase> noted_;
};

}  // namespace ombrelin
