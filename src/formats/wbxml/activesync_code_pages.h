// The ActiveSync vocabulary: which tags each WBXML code page holds.
#pragma once

#include <cstdint>
#include <map>

#include "formats/wbxml/primitives.h"

namespace ombrelin {

enum class AS_CodePage : std::uint8_t {
  AirSync = 0,
  Contacts = 1,
  Email = 2,
  Calendar = 4,
  Move = 5,
  ItemEstimate = 6,
  FolderHierarchy = 7,
  MeetingResponse = 8,
  Tasks = 9,
  ResolveRecipients = 10,
  ValidateCert = 11,
  Contacts2 = 12,
  Ping = 13,
  Provision = 14,
  Search = 15,
  Gal = 16,
  AirSyncBase = 17,
  Settings = 18,
  ItemOperations = 20,
  ComposeMail = 21,
  Email2 = 22,
  Notes = 23,
  RightsManagement = 24,
  Hotmail = 254,
};

/// The prefix that puts an element into `page`, such as "AirSyncBase"; empty for an unknown page.
std::string_view NamespaceName(AS_CodePage page);

/// Whether a client that speaks `version` (2.5, 12.1, 14.0, ...) knows this tag of the page; tag 0 asks for the
/// page itself.
bool TagIsInVersion(AS_CodePage page, int tag, double version);

/// The tag tables by page number.
class WBXMLCodePages {
 public:
  WBXMLCodePages();

  /// Null for a page that does not exist.
  const WbxmlTagTable* GetCodePage(AS_CodePage page) const;

 private:
  std::map<AS_CodePage, WbxmlTagTable> pages_;
};

/// The one set of tables, built on first use and never changed. Any thread may call it.
const WBXMLCodePages& ActiveSyncCodePages();

}  // namespace ombrelin
