#include "store/index/files/dom_form.h"

#include <algorithm>

#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "foundation/xml_writer.h"
#include "store/index/files/file_rows.h"
#include "store/index/files/index_file.h"
#include "store/index/files/index_settings.h"

namespace ombrelin {
namespace {

bool IsTombstone(XmlNode element) {
  const auto uid = element.Attribute("UID");
  return IsTombstoneValue(element.Attribute("ID").value_or("")) || (uid && IsTombstoneValue(*uid));
}

void ReadRow(XmlNode element, IndexItemPropertyContainer& row) {
  row.Clear();
  for (XmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    if (IsStorablePropertyName(child.Name())) row.Set(child.Name(), child.Text());
  }
  for (const auto& [name, value] : element.Attributes()) {
    if (IsStorablePropertyName(name)) row.Set(name, value);
  }
}

StoredIndex ReadDocument(XmlNode root) {
  std::vector<IndexItemPropertyContainer> rows;
  IndexItemPropertyContainer row;
  uint32_t elements = 0;
  for (XmlNode element = root.FirstChild(); element; element = element.NextSibling(), ++elements) {
    if (IsTombstone(element)) continue;
    ReadRow(element, row);
    rows.push_back(row);
  }

  const auto last_uid = root.Attribute("LASTUID");
  return {
      .Table =
          BuildIndexTable(std::move(rows), last_uid ? ParseLastUid(*last_uid) : elements, DuplicateUid::MoveToNextFree),
      .OldForm = !last_uid || !last_uid->starts_with('x'),
  };
}

void WriteRow(XmlWriter& xml, const IndexItemPropertyContainer& row) {
  xml.Open("ELEMENT").Attribute("ID", row.Id()).Attribute("UID", row.Text("UID"));
  for (const auto property : row) {
    if (!property.IsKey()) xml.Element(property.Key->Name, property.Value);
  }
  xml.Close();
}

}  // namespace

FileResult<StoredIndex> ReadDomIndex(const File& file, std::string_view path) {
  if (!MSXML_CreateDOMInstance(
          "Tessaroute Folder Indexing Library is not compatible with the version of XML installed on this computer")) {
    return FileError::DeviceFault;
  }
  const auto info = file.Info();
  if (!info) return info.Error();

  std::optional<XmlDocument> document;
  {
    const auto text = file.ReadAt(0, static_cast<size_t>(info->Size));
    if (!text) return text.Error();
    document = XmlDocument::Parse(*text);
  }
  if (document && document->Root().Name() == "BASEELEMENT") return ReadDocument(document->Root());

  ReportSerializationError(Concat("Failed to load DOM: ", path));
  return StoredIndex{.Damaged = true};
}

FileStatus WriteDomIndex(std::string_view path, const IndexTable& table, FileTime stamp) {
  const bool old_format = GetIndexSettings().OldDomFormat;
  std::vector<std::pair<std::string_view, const IndexItemPropertyContainer*>> rows;
  rows.reserve(table.RowCount());
  for (const RowSlot& slot : table.Slots()) rows.emplace_back(slot.Row->Id(), slot.Row.get());
  if (old_format) std::ranges::sort(rows);

  XmlWriter xml(XmlReader::Store);
  xml.Open("BASEELEMENT");
  xml.Attribute("LASTUID", old_format ? std::to_string(table.LastUid()) : FormatLastUid(table.LastUid()));
  for (const auto& [id, row] : rows) WriteRow(xml, *row);
  return ReplaceFile(path, xml.CloseShort().Finish(), {.Modified = stamp});
}

}  // namespace ombrelin
