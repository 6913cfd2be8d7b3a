/*
 * Reads and writes an index as an XML document. Reading tries the text in slices, then as one
 * document, and at last salvages the rows that are whole. The first two gather rows in `DomRows`,
 * whose `Finish` builds the table. Writing sends the rows in blocks to a working copy, which takes
 * the file's place on commit.
 */
#include "store/index/files/dom_form.h"

#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "foundation/xml_writer.h"
#include "store/index/files/file_rows.h"
#include "store/index/files/index_file.h"
#include "store/index/files/index_settings.h"

namespace ombrelin {
namespace {

// A lower bound, not a limit: the reader cuts at the first row end at or after this offset, and
// the writer ends a block with the row that reaches it.
constexpr size_t kBlockSize = 60'000;

bool IsTombstone(XmlNode element) {
  const auto uid = element.Attribute("UID");
  return IsTombstoneValue(element.Attribute("ID").value_or("")) || (uid && IsTombstoneValue(*uid));
}

// Attributes are set after the child elements, so where a name occurs as both, the attribute is
// set last. Clearing first lets the caller reuse one container for all rows.
void ReadRow(XmlNode element, IndexItemPropertyContainer& row) {
  row.Clear();
  for (XmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    if (IsStorablePropertyName(child.Name())) row.Set(child.Name(), child.Text());
  }
  for (const auto& [name, value] : element.Attributes()) {
    if (IsStorablePropertyName(name)) row.Set(name, value);
  }
}

// Gathers the rows of one document, or of the slices of one.
class DomRows {
 public:
  /// False when the text is no index.
  bool Add(std::string_view xml) {
    const std::optional<XmlDocument> document = XmlDocument::Parse(xml);
    if (!document || document->Root().Name() != "BASEELEMENT") return false;

    if (const auto last_uid = document->Root().Attribute("LASTUID")) last_uid_ = *last_uid;
    IndexItemPropertyContainer row;
    // The count goes up for tombstones too, as `continue` still runs the loop's step. Without a
    // LASTUID it serves as the last UID: five elements, two of them tombstones, give 5.
    for (XmlNode element = document->Root().FirstChild(); element; element = element.NextSibling(), ++elements_) {
      if (IsTombstone(element)) continue;
      ReadRow(element, row);
      rows_.push_back(row);
    }
    return true;
  }

  // Moves the rows out, so it is called once, after the last `Add`.
  StoredIndex Finish() {
    const uint32_t last_uid = last_uid_ ? ParseLastUid(*last_uid_) : elements_;
    return {.Table = BuildIndexTable(std::move(rows_), last_uid, DuplicateUid::MoveToNextFree),
            .OldForm = !last_uid_ || !last_uid_->starts_with('x')};
  }

 private:
  std::vector<IndexItemPropertyContainer> rows_;
  std::optional<std::string> last_uid_;
  uint32_t elements_ = 0;
};

// A parsed document takes six times the room of its text, so the rows are parsed a block at a time, each block under
// the file's own root. Nothing when a slice is malformed, which a cut inside a comment or CDATA makes it too.
std::optional<StoredIndex> ReadInSlices(std::string_view text) {
  constexpr std::string_view kRowEnd = "</ELEMENT>";
  const std::string_view head = text.substr(0, text.find("<ELEMENT"));
  std::string_view rest = text.substr(head.size());
  DomRows rows;
  // The head is repeated in front of each slice, so one as large as a block turns slicing off.
  // Text without a row is all head and is parsed in one go.
  for (size_t cut; head.size() < kBlockSize && (cut = rest.find(kRowEnd, kBlockSize)) != npos;) {
    if (!rows.Add(Concat(head, rest.substr(0, cut), kRowEnd, "</BASEELEMENT>"))) return std::nullopt;
    rest.remove_prefix(cut + kRowEnd.size());
  }
  // What remains still has the file's own closing tag, so none is added here.
  if (!rows.Add(Concat(head, rest))) return std::nullopt;
  return rows.Finish();
}

// A row's UID is its slot's, as a table never changes it.
void WriteRow(XmlWriter& xml, const RowSlot& slot) {
  xml.Open("ELEMENT").Attribute("ID", slot.Row->Id()).Attribute("UID", std::to_string(slot.Uid));
  for (const auto property : *slot.Row) {
    if (!property.IsKey()) xml.Element(property.Key->Name, property.Value);
  }
  xml.Close();
}

// The rows of a damaged file that are whole, each read on its own, and the last UID of its root when that is whole.
StoredIndex Salvage(std::string_view text) {
  constexpr std::string_view kRowStart = "<ELEMENT", kRowEnd = "</ELEMENT>";
  std::vector<IndexItemPropertyContainer> rows;
  IndexItemPropertyContainer row;
  for (size_t start = text.find(kRowStart); start != npos; start = text.find(kRowStart, start + 1)) {
    const size_t end = text.find(kRowEnd, start);
    // With no row end after this start, no later row can be whole either.
    if (end == npos) break;
    const std::string_view piece = text.substr(start, end + kRowEnd.size() - start);
    // A row cut off where another begins is not whole.
    if (piece.find(kRowStart, 1) != npos) continue;
    const auto document = XmlDocument::Parse(Concat("<BASEELEMENT>", piece, "</BASEELEMENT>"));
    const XmlNode element = document ? document->Root().FirstChild() : XmlNode();
    if (!element || IsTombstone(element)) continue;
    ReadRow(element, row);
    // A row needs both an id and a UID other than zero to be kept, since a damaged file gives
    // nothing to replace them with.
    if (!row.Id().empty() && row.Number("UID") != 0) rows.push_back(row);
  }

  uint32_t last_uid = 0;
  // Only the text before the first row is searched, so nothing inside a row can pass for the root.
  // Without a readable root, `last_uid` stays 0.
  const size_t root = text.substr(0, text.find(kRowStart)).find("<BASEELEMENT");
  const size_t close = root == npos ? npos : text.find('>', root);
  if (close != npos) {
    const std::string_view tag = text.substr(root, close + 1 - root);
    // The start tag is closed by hand to parse on its own, unless it closes itself.
    const auto document = XmlDocument::Parse(tag.ends_with("/>") ? std::string(tag) : Concat(tag, "</BASEELEMENT>"));
    const auto value = document ? document->Root().Attribute("LASTUID") : std::nullopt;
    if (value) last_uid = ParseLastUid(*value);
  }
  return {.Table = BuildIndexTable(std::move(rows), last_uid, DuplicateUid::Refuse), .Damaged = true};
}

}  // namespace

FileResult<StoredIndex> ReadDomIndex(const File& file, std::string_view path) {
  if (!MSXML_CreateDOMInstance(
          "Tessaroute Folder Indexing Library is not compatible with the version of XML installed on this computer")) {
    return FileError::DeviceFault;
  }
  const auto info = file.Info();
  if (!info) return info.Error();
  const auto text = file.ReadAt(0, static_cast<size_t>(info->Size));
  if (!text) return text.Error();

  if (std::optional<StoredIndex> stored = ReadInSlices(*text)) return std::move(*stored);
  // Starts with an empty gatherer, as the failed slices may already have added rows. Damage is not
  // returned as an error: the salvaged rows come back marked `Damaged`.
  if (DomRows whole; whole.Add(*text)) return whole.Finish();
  ReportSerializationError(Concat("Failed to load DOM: ", path));
  return Salvage(*text);
}

FileStatus WriteDomIndex(std::string_view path, const IndexTable& table, std::span<const uint32_t> order,
                         FileTime stamp) {
  const bool old_format = GetIndexSettings().OldDomFormat;
  XmlWriter root(XmlReader::Store);
  root.Open("BASEELEMENT");
  root.Attribute("LASTUID", old_format ? std::to_string(table.LastUid()) : FormatLastUid(table.LastUid()));
  if (table.RowCount() == 0) return ReplaceFile(path, root.CloseShort().Finish(), {.Modified = stamp});

  auto copy = WorkingCopy::Begin(path, {.Modified = stamp});
  if (!copy) return copy.Error();
  const std::string root_tags = root.Finish();
  // The last '<' begins the root's closing tag. What precedes it is written before the rows and
  // the rest after them.
  const size_t root_end = root_tags.rfind('<');
  copy->Write(root_tags.substr(0, root_end));
  const size_t rows = table.Slots().size();
  for (size_t next = 0; next < rows;) {
    XmlWriter block(XmlReader::Store);
    for (; next < rows && block.Xml().size() < kBlockSize; ++next) {
      // `order` maps positions in the file to slots: 2, 0, 1 writes slot 2 first. When not empty
      // it needs an entry for each slot.
      WriteRow(block, table.Slots()[order.empty() ? next : order[next]]);
    }
    copy->Write(block.Xml());
  }
  copy->Write(root_tags.substr(root_end));
  return copy->Commit();
}

}  // namespace ombrelin
