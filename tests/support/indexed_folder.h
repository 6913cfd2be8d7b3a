// A mail folder in a sandbox, for tests and benchmarks of the index.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "store/index/direct_operations.h"
#include "store/index/files/index_cache.h"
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

// Inline, so that the test programs of other layers never link the index.

inline std::string SerialiserSettings(bool streamed_writer, bool streamed_reader) {
  return Printf("\"Use XML Stream Index Serialisation\" = %d\n\"Use XML Stream Index Deserialisation\" = %d\n",
                streamed_writer, streamed_reader);
}

inline std::string ShortMessage(std::string_view subject, std::string_view headers) {
  return Concat("From: Ann Example <ann@example.test>\r\nTo: Jo Example <jo@example.test>\r\n",
                "Date: Tue, 5 Mar 2024 14:07:09 +0000\r\nSubject: ", subject, "\r\n", headers, "\r\nHello.\r\n");
}

inline IndexedFolder::IndexedFolder(const Sandbox& sandbox, std::string name)
    : sandbox_(sandbox), name_(std::move(name)) {
  FileManagement::ensurePathExists(Path());
}

inline std::string IndexedFolder::Path(std::string_view file) const {
  return sandbox_.Path(JoinPath("Postoffices", kPostoffice, "MAILROOT", kMailbox, name_, file));
}

inline bool IndexedFolder::Has(std::string_view file) const { return FileExists(Path(file)); }

inline std::string IndexedFolder::Read(std::string_view file) const { return sandbox_.Read(Path(file)); }

inline void IndexedFolder::Drop(std::string_view file, std::string_view content) const {
  if (!ReplaceFile(Path(file), content, {.Flush = false})) throw Exception(Concat("Could not write ", file));
}

inline uint32_t IndexedFolder::Deliver(std::string_view id, std::string_view flags) const {
  Drop(id, ShortMessage(id));
  return Direct_StoreIndex_InsertItem_UID(kPostoffice, kMailbox, name_, id, flags, {}).value_or(0);
}

inline bool IndexedFolder::ChangeFlags(std::string_view ids, std::string_view change) const {
  return Direct_StoreIndex_UpdateItem(kPostoffice, kMailbox, name_, ids, change);
}

inline bool IndexedFolder::Remove(std::string_view id) const {
  return RemoveFile(Path(id)) && Direct_StoreIndex_RemoveItem(kPostoffice, kMailbox, name_, id);
}

inline bool IndexedFolder::Lock(STOREINDEXTYPE& index, const IndexLoadOptions& options) const {
  return StoreIndex_LockAndLoad(index, kPostoffice, kMailbox, name_, options);
}

inline bool IndexedFolder::Snapshot(STOREINDEXTYPE& index, const IndexLoadOptions& options) const {
  return StoreIndex_GetSnapshot(index, kPostoffice, kMailbox, name_, options);
}

inline std::map<std::string, PropertyTexts> IndexedFolder::ColdRows(Rescan rescan) const {
  SharedIndexCache().Clear();
  STOREINDEXTYPE index;
  if (!Snapshot(index, {.Scan = rescan})) throw Exception(Concat("Could not load ", name_));
  std::map<std::string, PropertyTexts> rows;
  for (const IndexItem& item : index.SortedIndex.SelectAll()) rows[item.Id()] = item.GetPropertiesAsMap();
  return rows;
}

}  // namespace ombrelin
