#include "formats/wbxml/syncml_code_pages.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ombrelin {
namespace {

/// Names in token order from 0x05; an empty name leaves its token unused.
constexpr std::string_view kSyncML11[] = {"Add",
                                          "Alert",
                                          "Archive",
                                          "Atomic",
                                          "Chal",
                                          "Cmd",
                                          "CmdID",
                                          "CmdRef",
                                          "Copy",
                                          "Cred",
                                          "Data",
                                          "Delete",
                                          "Exec",
                                          "Final",
                                          "Get",
                                          "Item",
                                          "Lang",
                                          "LocName",
                                          "LocURI",
                                          "Map",
                                          "MapItem",
                                          "Meta",
                                          "MsgID",
                                          "MsgRef",
                                          "NoResp",
                                          "NoResults",
                                          "Put",
                                          "Replace",
                                          "RespURI",
                                          "Results",
                                          "Search",
                                          "Sequence",
                                          "SessionID",
                                          "SftDel",
                                          "Source",
                                          "SourceRef",
                                          "Status",
                                          "Sync",
                                          "SyncBody",
                                          "SyncHdr",
                                          "SyncML",
                                          "Target",
                                          "TargetRef",
                                          kReservedSyncMLTag,
                                          "VerDTD",
                                          "VerProto",
                                          "NumberOfChanges",
                                          "MoreData"};
constexpr std::string_view kSyncML12[] = {"Field",        "Filter",       "Record", "FilterType",
                                          "SourceParent", "TargetParent", "Move",   "Correlator"};

constexpr std::string_view kMetInf11[] = {"Anchor",    "EMI",        "Format", "FreeID",  "FreeMem",   "Last",
                                          "Mark",      "MaxMsgSize", "Mem",    "MetInf",  "Next",      "NextNonce",
                                          "SharedMem", "Size",       "Type",   "Version", "MaxObjSize"};
constexpr std::string_view kMetInf12[] = {"FieldLevel"};

constexpr std::string_view kDevInf11[] = {"CTCap",
                                          "CTType",
                                          "DataStore",
                                          "DataType",
                                          "DevID",
                                          "DevInf",
                                          "DevTyp",
                                          "DisplayName",
                                          "DSMem",
                                          "Ext",
                                          "FwV",
                                          "HwV",
                                          "Man",
                                          "MaxGUIDSize",
                                          "MaxID",
                                          "MaxMem",
                                          "Mod",
                                          "OEM",
                                          "ParamName",
                                          "PropName",
                                          "Rx",
                                          "Rx-Pref",
                                          "SharedMem",
                                          "Size",
                                          "SourceRef",
                                          "SwV",
                                          "SyncCap",
                                          "SyncType",
                                          "Tx",
                                          "Tx-Pref",
                                          "ValEnum",
                                          "VerCT",
                                          "VerDTD",
                                          "XNam",
                                          "XVal",
                                          "UTC",
                                          "SupportNumberOfChanges",
                                          "SupportLargeObjs"};
constexpr std::string_view kDevInf12[] = {
    "Property",  "PropParam", "MaxOccur",      "NoTruncate", "",
    "Filter-Rx", "FilterCap", "FilterKeyword", "FieldLevel", "SupportHierarchicalSync"};

constexpr std::uint8_t kFirstToken = 0x05;

// Elements whose token in a content table keeps no content bit.
constexpr std::string_view kPlainInSyncML11[] = {"Archive", "Final", "NoResp", "NoResults", "SftDel", "MoreData"};
constexpr std::string_view kPlainInSyncML12[] = {"Final", "MoreData"};
constexpr std::string_view kPlainInDevInf[] = {"SharedMem", "UTC", "SupportNumberOfChanges", "SupportLargeObjs"};

constexpr std::string_view kAlwaysEmpty[] = {"SharedMem", "UTC",     "SupportLargeObjs", "SupportNumberOfChanges",
                                             "Archive",   "Final",   "NoResp",           "NoResults",
                                             "SftDel",    "MoreData"};

bool IsListed(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

/// The rows of one version of a page: the names of 1.1 and, for 1.2, the names that it adds after them.
std::vector<SYNCML_WBXML_TAG_ENTRY> Rows(std::span<const std::string_view> base,
                                         std::span<const std::string_view> added,
                                         std::span<const std::string_view> plain, bool has_content) {
  std::vector<SYNCML_WBXML_TAG_ENTRY> rows;
  std::uint8_t token = kFirstToken;
  for (const auto names : {base, added}) {
    for (const std::string_view name : names) {
      const bool content_bit = has_content && !IsListed(plain, name);
      if (!name.empty())
        rows.push_back({name, static_cast<std::uint8_t>(content_bit ? token | kWbxmlContentFlag : token)});
      ++token;
    }
  }
  return rows;
}

struct PageTables {
  std::vector<SYNCML_WBXML_TAG_ENTRY> ContentRows, EmptyRows;
  WbxmlTagTable Content, Empty;

  PageTables(std::span<const std::string_view> base, std::span<const std::string_view> added,
             std::span<const std::string_view> plain)
      : ContentRows(Rows(base, added, plain, true)),
        EmptyRows(Rows(base, added, plain, false)),
        Content(ContentRows),
        Empty(EmptyRows) {}
};

const PageTables& Tables(SyncMLWbxmlPage page, bool version_1_2) {
  static const PageTables syncml_11(kSyncML11, {}, kPlainInSyncML11);
  static const PageTables syncml_12(kSyncML11, kSyncML12, kPlainInSyncML12);
  static const PageTables metinf_11(kMetInf11, {}, {});
  static const PageTables metinf_12(kMetInf11, kMetInf12, {});
  static const PageTables devinf_11(kDevInf11, {}, kPlainInDevInf);
  static const PageTables devinf_12(kDevInf11, kDevInf12, kPlainInDevInf);
  switch (page) {
    case SyncMLWbxmlPage::SyncML:
      return version_1_2 ? syncml_12 : syncml_11;
    case SyncMLWbxmlPage::MetInf:
      return version_1_2 ? metinf_12 : metinf_11;
    case SyncMLWbxmlPage::DevInf:
      break;
  }
  return version_1_2 ? devinf_12 : devinf_11;
}

// The order in which the encoder looks a name up.
constexpr std::array kLookupOrder = {SyncMLWbxmlPage::SyncML, SyncMLWbxmlPage::MetInf, SyncMLWbxmlPage::DevInf};

}  // namespace

const WbxmlTagTable* GetSyncMLTagTable(SyncMLWbxmlPage page, std::string_view version, bool has_content) {
  if (version != "1.1" && version != "1.2") return nullptr;
  const PageTables& tables = Tables(page, version == "1.2");
  return has_content ? &tables.Content : &tables.Empty;
}

bool IsAlwaysEmptySyncMLTag(std::string_view name) { return IsListed(kAlwaysEmpty, name); }

std::optional<SyncMLWbxmlToken> GetWBXMLByte(std::string_view name, std::string_view version, bool devinf_mode,
                                             bool has_content) {
  for (const SyncMLWbxmlPage page : kLookupOrder) {
    if (devinf_mode && page != SyncMLWbxmlPage::DevInf) continue;
    const WbxmlTagTable* table = GetSyncMLTagTable(page, version, has_content);
    if (table == nullptr || name == kReservedSyncMLTag) continue;
    if (const auto token = table->GetWBXMLTagVal(name)) return SyncMLWbxmlToken{page, *token};
  }
  return std::nullopt;
}

std::optional<SyncMLWbxmlTag> GetWBXMLTagNameFromByte(std::uint8_t token, std::string_view version,
                                                      SyncMLWbxmlPage page) {
  for (const bool has_content : {true, false}) {
    const WbxmlTagTable* table = GetSyncMLTagTable(page, version, has_content);
    if (table == nullptr) return std::nullopt;
    if (const auto name = table->GetTagNameFromByte(token)) return SyncMLWbxmlTag{*name, !has_content};
  }
  return std::nullopt;
}

}  // namespace ombrelin
