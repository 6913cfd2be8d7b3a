#include "store/index/flat_item.h"

#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

struct TextField {
  FetchMask Mask;
  std::string_view Name;
  std::string STOREINDEXITEM::*Member;
};

constexpr TextField kTextFields[] = {
    {FetchMask::Flags, "FLAGSTATUS", &STOREINDEXITEM::FLAGSTATUS},
    {FetchMask::Subject, "SUBJECT", &STOREINDEXITEM::SUBJECT},
    {FetchMask::From, "FROM", &STOREINDEXITEM::FROM},
    {FetchMask::To, "TO", &STOREINDEXITEM::TO},
    {FetchMask::Cc, "CC", &STOREINDEXITEM::CC},
    {FetchMask::MessageDate, "MESSAGEDATE", &STOREINDEXITEM::MESSAGEDATE},
};

bool Covers(FetchMask mask, FetchMask field) { return mask == FetchMask::All || mask == field; }

}  // namespace

STOREINDEXITEM GetStoreIndexItemFromNode(const IndexItem& item, FetchMask mask) {
  STOREINDEXITEM record{.UID = item.GetPropertyAsInteger("UID"),
                        .SEQ = item.GetPropertyAsInteger("SEQ"),
                        .IDX = item.GetPropertyAsInteger("IDX")};
  for (const TextField& field : kTextFields) {
    if (Covers(mask, field.Mask)) record.*field.Member = item.GetPropertyAsString(field.Name);
  }
  if (Covers(mask, FetchMask::Importance)) record.IMPORTANCE = item.GetPropertyAsInteger("IMPORTANCE");
  if (mask == FetchMask::All) {
    record.RECEIVED = item.GetPropertyAsString("RECEIVED");
    record.SIZE = item.GetPropertyAsInteger("SIZE");
    record.ATTACHMENTS = item.GetPropertyAsInteger("ATTACHMENTS");
  }
  return record;
}

void SetNodeValues(IndexItem& item, FetchMask mask, const STOREINDEXITEM& record) {
  for (const TextField& field : kTextFields) {
    if (Covers(mask, field.Mask)) item.SetNodeText(field.Name, record.*field.Member);
  }
  if (Covers(mask, FetchMask::Importance)) item.SetProperty("IMPORTANCE", static_cast<uint32_t>(record.IMPORTANCE));
}

std::optional<STOREINDEXITEM> GetStoreItemByMessageID(const STOREINDEXTYPE& index, std::string_view id,
                                                      FetchMask mask) {
  const std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  if (!item) return std::nullopt;
  return GetStoreIndexItemFromNode(*item, mask);
}

bool SetStoreItemByMessageID(STOREINDEXTYPE& index, std::string_view id, FetchMask mask, const STOREINDEXITEM& record) {
  std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  if (!item) return false;
  SetNodeValues(*item, mask, record);
  StoreIndex_MarkAsDirty(index);
  return true;
}

void SetStoreItemValues(XmlNode element, FetchMask mask, const STOREINDEXITEM& record) {
  for (const TextField& field : kTextFields) {
    if (!Covers(mask, field.Mask)) continue;
    SetNodeElementTextProperty(element, field.Name, record.*field.Member);
    if (field.Mask == FetchMask::Flags) {
      SetNodeElementTextProperty(element, "READ", ContainsNoCase(record.FLAGSTATUS, "\\SEEN") ? "1" : "0");
    } else if (field.Mask == FetchMask::MessageDate) {
      SetNodeElementTextProperty(element, "IMPORTANCE", std::to_string(record.IMPORTANCE));
    }
  }
}

XmlNode GetDocumentNodeByIndex(const XmlDocument& document, size_t place) {
  XmlNode element = document.Root().FirstChild();
  for (; element && place > 0; --place) element = element.NextSibling();
  if (!element) WriteStandardOutput("GetDocumentNodeByIndex Failed. Error:\n");
  return element;
}

}  // namespace ombrelin
