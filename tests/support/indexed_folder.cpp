/*
 * Builds a real mail folder on disk inside a sandbox and runs the index functions against it.
 * `Path` is the one place that maps a file name to its location, and the constructor creates that
 * directory. `Drop` touches only the file, while `Deliver` and `Remove` change the file first and
 * the index second. `ColdRows` empties the shared cache before it takes a snapshot.
 */
#include "support/indexed_folder.h"

#include <utility>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "store/index/direct_operations.h"
#include "store/index/files/index_cache.h"

namespace ombrelin {

std::string SerialiserSettings(bool streamed_writer, bool streamed_reader) {
  // `%d` prints each bool as 0 or 1, so (true, false) ends the two lines in 1 and 0. The keys are
  // quoted because they contain spaces.
  return Printf("\"Use XML Stream Index Serialisation\" = %d\n\"Use XML Stream Index Deserialisation\" = %d\n",
                streamed_writer, streamed_reader);
}

std::string ShortMessage(std::string_view subject, std::string_view headers) {
  return Concat("From: Ann Example <ann@example.test>\r\nTo: Jo Example <jo@example.test>\r\n",
                "Date: Tue, 5 Mar 2024 14:07:09 +0000\r\nSubject: ", subject, "\r\n", headers, "\r\nHello.\r\n");
}

IndexedFolder::IndexedFolder(const Sandbox& sandbox, std::string name) : sandbox_(sandbox), name_(std::move(name)) {
  FileManagement::ensurePathExists(Path());
}

std::string IndexedFolder::Path(std::string_view file) const {
  return sandbox_.Path(JoinPath("Postoffices", kPostoffice, "MAILROOT", kMailbox, name_, file));
}

bool IndexedFolder::Has(std::string_view file) const { return FileExists(Path(file)); }

std::string IndexedFolder::Read(std::string_view file) const { return sandbox_.Read(Path(file)); }

void IndexedFolder::Drop(std::string_view file, std::string_view content) const {
  if (!ReplaceFile(Path(file), content, {.Flush = false})) throw Exception(Concat("Could not write ", file));
}

uint32_t IndexedFolder::Deliver(std::string_view id, std::string_view flags) const {
  Drop(id, ShortMessage(id));
  // A failed write throws in `Drop`, but a failed insert only returns 0 and leaves the message
  // file in the folder.
  return Direct_StoreIndex_InsertItem_UID(kPostoffice, kMailbox, name_, id, flags, {}).value_or(0);
}

bool IndexedFolder::ChangeFlags(std::string_view ids, std::string_view change) const {
  return Direct_StoreIndex_UpdateItem(kPostoffice, kMailbox, name_, ids, change);
}

bool IndexedFolder::Remove(std::string_view id) const {
  // If the file cannot be removed, `&&` stops here and the row stays in the index.
  return RemoveFile(Path(id)) && Direct_StoreIndex_RemoveItem(kPostoffice, kMailbox, name_, id);
}

bool IndexedFolder::Lock(STOREINDEXTYPE& index, const IndexLoadOptions& options) const {
  return StoreIndex_LockAndLoad(index, kPostoffice, kMailbox, name_, options);
}

bool IndexedFolder::Snapshot(STOREINDEXTYPE& index, const IndexLoadOptions& options) const {
  return StoreIndex_GetSnapshot(index, kPostoffice, kMailbox, name_, options);
}

std::map<std::string, PropertyTexts> IndexedFolder::ColdRows(Rescan rescan) const {
  SharedIndexCache().Clear();
  STOREINDEXTYPE index;
  if (!Snapshot(index, {.Scan = rescan})) throw Exception(Concat("Could not load ", name_));
  std::map<std::string, PropertyTexts> rows;
  // Assignment by id means that a repeated id keeps only its last row.
  for (const IndexItem& item : index.SortedIndex.SelectAll()) rows[item.Id()] = item.GetPropertiesAsMap();
  return rows;
}

}  // namespace ombrelin
