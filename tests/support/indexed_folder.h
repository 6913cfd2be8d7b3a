// A mail folder in a sandbox, for tests and benchmarks of the index.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "store/index/store_index.h"
#include "support/sandbox.h"

namespace ombrelin {

/// The settings that choose the writer and the reader of the index file.
std::string SerialiserSettings(bool streamed_writer, bool streamed_reader);

/// A short message; `headers` are whole lines.
std::string ShortMessage(std::string_view subject, std::string_view headers = {});

/// A folder of the mailbox "jo" in the postoffice "po", which exists once this is constructed.
class IndexedFolder {
 public:
  static constexpr std::string_view kPostoffice = "po";
  static constexpr std::string_view kMailbox = "jo";

  explicit IndexedFolder(const Sandbox& sandbox, std::string name = "Inbox");

  const std::string& Name() const { return name_; }
  std::string Path(std::string_view file = {}) const;
  bool Has(std::string_view file) const;
  std::string Read(std::string_view file) const;

  /// Puts a file into the folder in one step, behind the index's back.
  void Drop(std::string_view file, std::string_view content) const;

  /// Drops a message whose subject is its id, and inserts it. Its UID; 0 on failure.
  uint32_t Deliver(std::string_view id, std::string_view flags = {}) const;

  bool ChangeFlags(std::string_view ids, std::string_view change) const;

  /// Deletes the file, then the row.
  bool Remove(std::string_view id) const;

  bool Lock(STOREINDEXTYPE& index, const IndexLoadOptions& options = {}) const;
  bool Snapshot(STOREINDEXTYPE& index, const IndexLoadOptions& options = {}) const;

  /// Every row by its ID, as a process that has nothing cached finds them.
  std::map<std::string, PropertyTexts> ColdRows(Rescan rescan = Rescan::WhenDirty) const;

 private:
  const Sandbox& sandbox_;
  std::string name_;
};

}  // namespace ombrelin
