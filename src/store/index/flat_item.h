// A mail row as a plain record, read and written whole or one field at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/index/store_index.h"

namespace ombrelin {

class XmlDocument;
class XmlNode;

struct STOREINDEXITEM {
  std::string SUBJECT{};
  std::string FLAGSTATUS{};
  std::string FROM{};
  std::string TO{};
  std::string CC{};
  std::string RECEIVED{};
  std::string MESSAGEDATE{};
  int32_t SIZE = 0;
  int32_t ATTACHMENTS = 0;
  int32_t IMPORTANCE = 0;
  int32_t UID = 0;
  int32_t SEQ = 0;
  int32_t IDX = 0;
};

/// The field that is copied.
enum class FetchMask { All = 0, Flags = 1, Subject = 2, MessageDate = 3, From = 4, To = 5, Cc = 6, Importance = 7 };

/// The row's UID, SEQ and IDX, and the fields that `mask` names.
STOREINDEXITEM GetStoreIndexItemFromNode(const IndexItem& item, FetchMask mask);

/// Writes the fields that `mask` names into the row; the flags also set READ.
void SetNodeValues(IndexItem& item, FetchMask mask, const STOREINDEXITEM& record);

/// GetStoreIndexItemFromNode by id; nothing when it has no row.
std::optional<STOREINDEXITEM> GetStoreItemByMessageID(const STOREINDEXTYPE& index, std::string_view id, FetchMask mask);

/// SetNodeValues by id; false when it has no row.
bool SetStoreItemByMessageID(STOREINDEXTYPE& index, std::string_view id, FetchMask mask, const STOREINDEXITEM& record);

/// SetNodeValues for an index held as a document: appends the fields to a row's element as
/// children. Here the importance goes with the message date.
void SetStoreItemValues(XmlNode element, FetchMask mask, const STOREINDEXITEM& record);

/// The element of such an index at this place, from 0; a null node, remarked on standard output,
/// when there is none.
XmlNode GetDocumentNodeByIndex(const XmlDocument& document, size_t place);

}  // namespace ombrelin
