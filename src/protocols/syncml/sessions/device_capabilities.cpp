// What a client's device information says it accepts: the capability of one content type, and its properties and
// values. SyncML 1.2 nests properties inside their capability; 1.0 and 1.1 list them flat after a `CTType`. Names and
// values are compared here, never spliced into a query.
#include <vector>

#include "foundation/strings.h"
#include "platform/ascii.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"

namespace ombrelin {
namespace {

void Descendants(XmlNode node, std::string_view name, std::vector<XmlNode>& found) {
  for (const XmlNode child : node.Children()) {
    if (child.LocalName() == name) found.push_back(child);
    Descendants(child, name, found);
  }
}

std::vector<XmlNode> Descendants(XmlNode node, std::string_view name) {
  std::vector<XmlNode> found;
  if (node) Descendants(node, name, found);
  return found;
}

std::string OuterXml(XmlNode node) {
  XmlWriter writer(XmlReader::Store);
  node.WriteTo(writer);
  return writer.Finish();
}

bool IsFlatForm(std::string_view ver_dtd) { return ver_dtd == "1.0" || ver_dtd == "1.1"; }

/// From the text of a flat capability block: the part for `content_type`, when its VERSION lists `version`.
std::optional<std::string> FlatBlock(std::string_view ctcap, std::string_view content_type, std::string_view version) {
  const std::string type_tag = Concat("<CTType>", content_type, "</CTType>");
  const size_t type_at = stristr(ctcap, type_tag);
  if (type_at == npos) return std::nullopt;
  const std::string_view from_type = ctcap.substr(type_at);
  const size_t version_at = stristr(from_type, "<PropName>VERSION</PropName>");
  if (version_at == npos) return std::nullopt;
  if (!version.empty()) {
    std::string_view version_property = from_type.substr(version_at + 1);
    version_property = version_property.substr(0, stristr(version_property, "<PropName>"));
    const bool lists_values = stristr(version_property, "<ValEnum>") != npos;
    if (lists_values && stristr(version_property, Concat("<ValEnum>", version, "</ValEnum>")) == npos) {
      return std::nullopt;
    }
  }
  size_t end = stristr(from_type.substr(1), "<CTType>");
  end = end == npos ? stristr(from_type, "</CTCap>") : end + 1;
  return Concat("<CTCap>", from_type.substr(0, end), "</CTCap>");
}

bool IsAlwaysAccepted(std::string_view property) {
  return EqualsAnyNoCase(property, {"X-FUNAMBOL-ANNIVERSARY", "BDAY", "NOTE", "TEL"});
}

// Asked of a SyncML 1.2 client: properties and values anywhere in its document count.
bool PropValueExistsInCTCap(const DevInfCap& query, std::string_view property, std::string_view value) {
  const XmlNode root = query.Document ? query.Document->Root() : query.DevInfNode;
  bool listed = false;
  bool has_values = false;
  for (const XmlNode candidate : Descendants(root, "Property")) {
    if (candidate.ChildText("PropName") != property) continue;
    listed = true;
    has_values = has_values || candidate.Child("ValEnum");
  }
  if (!listed) return false;
  if (IsAlwaysAccepted(property) || !has_values) return true;
  for (const XmlNode listed_value : Descendants(root, "ValEnum")) {
    if (listed_value.Text() == value) return true;
  }
  return false;
}

// Asked of a SyncML 1.0 or 1.1 client: the elements after each `PropName` of the property, up to the next.
bool PropValueExistsInCTCap_LegacyModel(const DevInfCap& query, std::string_view property, std::string_view attributes,
                                        std::string_view value, std::string_view item_version) {
  XmlNode node = query.CTCapNode.Child("CTType");
  if (!node) return false;
  enum class Candidate { None, Open, Failed };
  Candidate candidate = Candidate::None;
  for (node = node.NextSibling(); node; node = node.NextSibling()) {
    const std::string_view name = node.LocalName();
    if (name == "CTType") return false;
    if (name == "PropName") {
      if (candidate == Candidate::Open) return true;  // no value list
      candidate = EqualsNoCase(node.Text(), property) ? Candidate::Open : Candidate::None;
      continue;
    }
    if (candidate == Candidate::None) continue;
    if (name == "ValEnum") {
      if (node.Text() == value) return true;
      candidate = Candidate::Failed;
    } else if (name == "ParamName" && ToInt(item_version) == 3 && !attributes.empty()) {
      return true;
    }
  }
  return candidate == Candidate::Open;
}

}  // namespace

bool DevInfCap::BindCTCap(std::string_view content_type, std::string_view version) {
  CTCapNode = {};
  CTCapDocument.reset();
  if (!DevInfNode || content_type.empty() || VerDTD.empty()) return false;

  if (VerDTD == "1.2") {
    for (const XmlNode store : Descendants(DevInfNode, "DataStore")) {
      for (const XmlNode ctcap : store.Children("CTCap")) {
        if (ctcap.ChildText("CTType") != content_type) continue;
        if (!version.empty() && ctcap.ChildText("VerCT") != version) continue;
        CTCapNode = ctcap;
        return true;
      }
    }
    return false;
  }
  if (!IsFlatForm(VerDTD)) return false;
  for (const XmlNode ctcap : Descendants(DevInfNode, "CTCap")) {
    const auto block = FlatBlock(OuterXml(ctcap), content_type, version);
    if (!block) continue;
    CTCapDocument = XmlDocument::Parse(*block);
    if (!CTCapDocument) return false;
    CTCapNode = CTCapDocument->Root();
    return true;
  }
  return false;
}

bool DevInfCap::CTCapPropValueExists(std::string_view property, std::string_view attributes, std::string_view value,
                                     std::string_view item_version) {
  if (!CTCapNode || VerDTD.empty()) return false;
  if (VerDTD == "1.2") return PropValueExistsInCTCap(*this, property, value);
  if (IsFlatForm(VerDTD)) return PropValueExistsInCTCap_LegacyModel(*this, property, attributes, value, item_version);
  return false;
}

bool SyncMLServer_TaskDataStoreExistsInClientDevInf(const DeviceIdentity& device) {
  DevInfCap query(device.DeviceId);
  if (!query.BindDevInf(DeviceDataMgr().GetDevInfoAsXML(device))) return false;
  for (const XmlNode store : Descendants(query.DevInfNode, "DataStore")) {
    if (ContainsNoCase(store.ChildText("SourceRef").value_or(""), "task")) return true;
  }
  return false;
}

bool SyncMLServer_TaskBeginPropExistsInClientDevInf(const DeviceIdentity& device) {
  DevInfCap query(device.DeviceId);
  if (!query.BindDevInf(DeviceDataMgr().GetDevInfoAsXML(device))) return false;
  if (!query.BindCTCap("text/x-vcalendar", "2.0") && !query.BindCTCap("text/x-vcalendar", "1.0")) return false;
  return query.CTCapPropValueExists("BEGIN", "", "VTODO", "2.0");
}

}  // namespace ombrelin
