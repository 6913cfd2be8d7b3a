/*
 * Turns the tags of an index file into a table of rows and, where the file allows it, the byte
 * extents by which a later save can patch it. ReadStreamedIndex pulls tags from a TagStream and
 * hands them in file order to a StreamedIndexParser, which tracks the open root, element and
 * property and stops the loop at its first fault. A whole file ends in Finish; a faulty or cut one
 * ends in Salvage, which gives up the extents. A failed read returns its error before either.
 */
#include "store/index/files/streamed_reader.h"

#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "store/index/files/file_rows.h"
#include "store/index/files/index_file.h"
#include "store/index/files/index_settings.h"
#include "store/index/files/streamed_writer.h"
#include "store/index/files/tag_stream.h"

namespace ombrelin {
namespace {

constexpr size_t kSmallestBlock = 8192;
constexpr size_t kDiagnosticBytes = 100;

using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

// Nothing when a name lacks its quoted value.
std::optional<Attributes> ParseAttributes(std::string_view text) {
  Attributes attributes;
  // Each pass takes one pair: from ID="a" UID="7" it takes ID with a, and leaves UID="7" for the
  // next. Text without a further "=" ends the loop and is ignored, so blanks alone give an empty
  // list, not nothing.
  while (const auto assignment = SplitOnce(text, "=")) {
    const auto opened = SplitOnce(assignment->second, "\"");
    const auto closed = opened ? SplitOnce(opened->second, "\"") : std::nullopt;
    if (!closed) return std::nullopt;
    attributes.emplace_back(Trim(assignment->first), closed->first);
    text = closed->second;
  }
  return attributes;
}

// Takes the tags in order, up to the first that is out of place.
class StreamedIndexParser {
 public:
  void Take(const StreamedTag& tag);

  /// The first fault found.
  const std::string& Error() const { return error_; }
  bool SawRoot() const { return root_ != Root::NotYet; }
  bool SawRootEnd() const { return root_ == Root::Closed; }

  StoredIndex Finish();

  /// The rows of the elements that were whole before the fault, and the last UID given.
  StoredIndex Salvage();

 private:
  enum class Root { NotYet, Open, Closed };

  void StartRoot(const StreamedTag& tag, std::string_view attributes);
  void EndRoot(const StreamedTag& tag);
  bool ElementTagIsInPlace();
  void StartElement(const StreamedTag& tag, std::string_view attribute_text);
  void EndElement(const StreamedTag& tag);
  bool PropertyTagIsInPlace(const StreamedTag& tag);
  void StartProperty(const StreamedTag& tag, std::string_view name);
  void EndProperty(const StreamedTag& tag, std::string_view name);
  void SetProperty(std::string_view name, std::string_view escaped);
  void Fail(std::string error);

  Root root_ = Root::NotYet;
  bool streamed_form_ = false;
  // Whether a save may patch this file. It takes a root start tag exactly as the writer forms it,
  // at offset 0, because the writer puts the new tag over the old one.
  bool rewritable_in_place_ = false;
  uint32_t last_uid_ = 0;
  uint32_t previous_uid_ = 0;

  std::optional<int64_t> element_offset_;  // while one is open
  bool element_deleted_ = false;
  std::optional<std::string> property_;  // while one is open
  // Reused from element to element: cleared at a start tag, filled by attributes and properties,
  // copied out at the end tag.
  IndexItemPropertyContainer row_;

  std::vector<IndexItemPropertyContainer> rows_;
  StreamedLayout layout_;
  std::string error_;
};

// Splits the tag into a name and the attribute text after it, then lets the name choose the
// handler. A self-closing root or element runs through both its start and its end handler, so it
// leaves the same state as a pair of tags.
void StreamedIndexParser::Take(const StreamedTag& tag) {
  std::string_view content = tag.Content;
  if (content.starts_with('?')) return;  // the declaration of a document that a DOM saved

  const bool end_tag = content.starts_with('/');
  const bool self_closing = !end_tag && content.ends_with('/');
  if (end_tag) content.remove_prefix(1);
  if (self_closing) content.remove_suffix(1);
  const size_t name_length =
      std::ranges::find_if(content, [](char c) { return c == ' ' || IsControl(c); }) - content.begin();
  const std::string_view name = content.substr(0, name_length);
  const std::string_view attributes = content.substr(name_length);

  if (name == "BASEELEMENT") {
    if (!end_tag) StartRoot(tag, attributes);
    if (end_tag || self_closing) EndRoot(tag);
  } else if (name == "ELEMENT") {
    if (!ElementTagIsInPlace()) return;
    if (!end_tag) StartElement(tag, attributes);
    if (end_tag || self_closing) EndElement(tag);
  } else if (PropertyTagIsInPlace(tag)) {
    // A self-closing property carries no text, so it sets nothing and opens nothing.
    if (end_tag) EndProperty(tag, name);
    if (!end_tag && !self_closing) StartProperty(tag, name);
  }
}

void StreamedIndexParser::StartRoot(const StreamedTag& tag, std::string_view attributes) {
  if (root_ != Root::NotYet) {
    return Fail("Encountered root element start tag after already encountering a root element start tag");
  }
  root_ = Root::Open;
  // Attributes that cannot be parsed count as none: the last UID stays 0 and the file is taken for
  // the old form, without a fault.
  for (const auto& [name, value] : ParseAttributes(attributes).value_or(Attributes())) {
    if (name != "LASTUID") continue;
    last_uid_ = ParseLastUid(value);
    streamed_form_ = value.starts_with('x');
  }
  rewritable_in_place_ = tag.Offset == 0 && Concat("<", tag.Content, ">") == FormatRootStartTag(last_uid_);
}

void StreamedIndexParser::EndRoot(const StreamedTag& tag) {
  if (root_ == Root::NotYet) return Fail("Encountered root element end tag before root element start tag");
  if (root_ == Root::Closed) {
    return Fail("Encountered root element end tag after already encountering a root element end tag");
  }
  if (element_offset_) return Fail("Encountered root element end tag within an element");
  root_ = Root::Closed;
  // New rows go where the root's end tag stands. For a self-closing root this is the offset of the
  // root itself, but such a tag never equals the writer's start tag, so Finish drops the layout.
  layout_.RowsEnd = static_cast<uint32_t>(tag.Offset);
}

bool StreamedIndexParser::ElementTagIsInPlace() {
  if (root_ == Root::NotYet) Fail("Encountered element tag before encountering a root element start tag");
  if (root_ == Root::Closed) Fail("Encountered element tag after already encountering a root element end tag");
  if (property_) Fail(Concat("Encountered element start tag nested within a property (", *property_, ")"));
  // Take is not called again after a fault, so an error here can only come from this tag.
  return error_.empty();
}

void StreamedIndexParser::StartElement(const StreamedTag& tag, std::string_view attribute_text) {
  if (element_offset_) return Fail("Encountered element start tag nested within another element");
  const std::optional<Attributes> attributes = ParseAttributes(attribute_text);
  if (!attributes) return Fail(Concat("Unable to parse ID attribute, Tag=[", tag.Content, "]"));

  element_offset_ = tag.Offset;
  element_deleted_ = false;
  row_.Clear();
  for (const auto& [name, value] : *attributes) {
    // Either attribute is enough to mark a removed row. From then on SetProperty ignores what the
    // element holds, and the checks for an ID and for the order of UIDs are passed over, since a
    // tombstone has neither.
    if ((name == "ID" || name == "UID") && IsTombstoneValue(value)) element_deleted_ = true;
    SetProperty(name, value);
  }
  if (element_deleted_) return;
  if (row_.Id().empty()) return Fail("Encountered element start tag without an ID");

  const uint32_t uid = row_.Number("UID");
  if (uid == 0 || !streamed_form_) return;
  // In the streamed form 3, 7, 5 is a fault at 5. An equal UID passes here and is left to
  // BuildIndexTable. Rows with UID 0, and files of the old form, are not held to any order.
  if (uid < previous_uid_) {
    Fail(Printf("Encountered element with UID out of order. This UID=%u, Previous UID=%u, Largest/Last UID=%u", uid,
                previous_uid_, last_uid_));
  }
  previous_uid_ = uid;
}

void StreamedIndexParser::EndElement(const StreamedTag& tag) {
  if (!element_offset_) return Fail("Encountered element end tag before encountering a matching element start tag");
  const auto offset = static_cast<uint32_t>(*element_offset_);
  element_offset_.reset();
  // A tombstone gives no row and no extent. Its offset is kept because the writer counts
  // tombstones to decide when to rewrite the file.
  if (element_deleted_) return layout_.Tombstones.push_back(offset);

  // The next save must give such a row its UID in the file, which it cannot do in place.
  if (row_.Number("UID") == 0) rewritable_in_place_ = false;
  rows_.push_back(row_);
  // Rows and extents grow together, so the same index finds both. An element from byte 40 up to
  // 100 gives offset 40 and length 60; blanks after its end tag are not counted.
  layout_.Rows.PushBack({offset, static_cast<uint32_t>(tag.End() - offset)});
}

bool StreamedIndexParser::PropertyTagIsInPlace(const StreamedTag& tag) {
  if (element_offset_) return true;
  Fail(Concat("Encountered property tag (", tag.Content,
              root_ == Root::NotYet   ? ") before encountering a root element start tag"
              : root_ == Root::Closed ? ") after already encountering a root element end tag"
                                      : ") outside an element"));
  return false;
}

void StreamedIndexParser::StartProperty(const StreamedTag& tag, std::string_view name) {
  if (property_) {
    return Fail(
        Concat("Encountered property start tag (", tag.Content, ") nested within another property (", *property_, ")"));
  }
  property_ = name;
}

void StreamedIndexParser::EndProperty(const StreamedTag& tag, std::string_view name) {
  if (property_ != name) {
    return Fail(Concat("Encountered property end tag (", tag.Content,
                       ") that does not match previous property start tag (", property_.value_or(""), ")"));
  }
  property_.reset();
  // ID and UID come from the start tag's attributes alone; a property of that name is checked for
  // nesting but cannot replace them.
  if (name != "ID" && name != "UID") SetProperty(name, tag.TextBefore);
}

void StreamedIndexParser::SetProperty(std::string_view name, std::string_view escaped) {
  if (element_deleted_ || !IsStorablePropertyName(name)) return;
  if (escaped.find('&') == npos) return row_.Set(name, escaped);
  row_.Set(name, UnescapeReservedXmlCharacters(escaped));
}

void StreamedIndexParser::Fail(std::string error) {
  if (error_.empty()) error_ = std::move(error);
}

StoredIndex StreamedIndexParser::Finish() {
  // Moves the collected rows out, as Salvage does, so one parser can give only one result.
  StoredIndex stored{.Table = BuildIndexTable(std::move(rows_), last_uid_, DuplicateUid::Refuse),
                     .OldForm = !streamed_form_};
  // A refused row is in the file but not in the table, so only a full rewrite gets rid of it.
  if (rewritable_in_place_ && stored.Table.RowCount() == layout_.Rows.size()) stored.Layout = std::move(layout_);
  return stored;
}

// Leaves Layout unset, so that the next save cannot patch a damaged file and writes it anew in
// full.
StoredIndex StreamedIndexParser::Salvage() {
  return {.Table = BuildIndexTable(std::move(rows_), last_uid_, DuplicateUid::Refuse),
          .OldForm = !streamed_form_,
          .Damaged = true};
}

std::string DescribeMissingRoot(const File& file) {
  return Printf("Did not find root element start tag [%ld:%s]", file.Info().value_or({}).Size,
                ReplaceControlCharacters(file.ReadAt(0, kDiagnosticBytes).value_or("")));
}

}  // namespace

FileResult<StoredIndex> ReadStreamedIndex(const File& file, std::string_view path) {
  const int64_t started = TickCount();
  TagStream tags(file, std::max<size_t>(GetIndexSettings().ReadCacheSize, kSmallestBlock));
  StreamedIndexParser parser;
  while (parser.Error().empty()) {
    const std::optional<StreamedTag> tag = tags.Next();
    if (!tag) break;
    parser.Take(*tag);
  }
  // Next gives nothing both at the end of the file and after a failed read. Without this check
  // first, a read error would pass for a file cut short, and a partial table would be returned as
  // its content.
  if (!tags.Status()) return tags.Status().Error();

  if (!parser.Error().empty() || !parser.SawRootEnd()) {
    const std::string error = !parser.Error().empty() ? parser.Error()
                              : parser.SawRoot()      ? "Did not find root element end tag"
                                                      : DescribeMissingRoot(file);
    ReportSerializationError(Concat("Malformed index detected: ", error, " (", GetParentFromPath(path), ")\n"));
    return parser.Salvage();
  }

  StoredIndex stored = parser.Finish();
  DebugLog("[Thread:%u]StreamXMLStoreIndexSerialiser::DeserialiseHook Elapse: %ld, Item= %s, Count=%lu, Instance=0\n",
           CurrentThreadId(), TickCount() - started, path, stored.Table.RowCount());
  return stored;
}

}  // namespace ombrelin
