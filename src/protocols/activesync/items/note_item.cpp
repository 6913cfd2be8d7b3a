#include "protocols/activesync/items/note_item.h"

#include "formats/mime/message_parser.h"
#include "protocols/activesync/items/property_writers.h"

namespace ombrelin {

std::optional<AS_ItemData> AS_GetNoteAsString(const STOREINDEXTYPE& index, std::string_view id,
                                              const ItemFetch& fetch) {
  const std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  if (!item) return std::nullopt;
  AS_ItemData data;
  AS_Writer& xml = data.Xml;
  AS_WriteProp(xml, *item, "PR_SUBJECT", "Notes:Subject", PropCode::Text);
  xml.Element("Notes:MessageClass", "IPM.StickyNote");

  const std::optional<std::string> path = StoreIndex_GetItemFilePath(*item);
  const SectionKind wanted =
      fetch.Options.BodyTypeIsSupported(AS_BodyType::Html) ? SectionKind::Html : SectionKind::PlainText;
  const std::optional<BodySection> body =
      path ? MessageParser::GetBodySectionFromFile(*path, wanted, MissingAlternative::Convert) : std::nullopt;
  if (body) {
    const auto scope = xml.Nest("AirSyncBase:Body");
    xml.Element("AirSyncBase:Type",
                static_cast<int>(body->Kind == SectionKind::Html ? AS_BodyType::Html : AS_BodyType::PlainText));
    AS_WriteProp(xml, "AirSyncBase:Data", body->Body);
  }
  return data;
}

std::optional<AS_ItemUpdate> AS_SetNoteProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data,
                                                  UpdateMode /*mode*/, const ItemWriter& /*writer*/) {
  if (!data) return std::nullopt;
  const std::string id = item.Id();
  AS_SetProp("PR_SUBJECT", "Subject", data, index, item, id, PropCode::Text);
  if (const XmlNode body = data.Child("Body")) {
    if (body.ChildText("Type") == "2") AS_SetProp("PR_BODY_HTML", "Data", body, index, item, id, PropCode::Verbatim);
    AS_SetProp("PR_BODY", "Data", body, index, item, id, PropCode::Verbatim);
  }
  return AS_ItemUpdate{};
}

}  // namespace ombrelin
