/*
 * Turns a contact's vCard into an index row and the row back into a vCard. Loading brings the text
 * to the stored form, clears the row and sets a value for each line whose name the index takes;
 * the note and the photo stay in the file. Setting either of them only stages it, and reading
 * looks at the staged value before the file. A save joins the row, the staged values and what the
 * old file still holds into a new card, and drops the staged values once that is written.
 */
#include "store/items/contacts/contact_file.h"

#include <algorithm>
#include <vector>

#include "formats/vdata/property_encoding.h"
#include "formats/vdata/reformat.h"
#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "platform/process.h"
#include "store/items/contacts/contact_names.h"
#include "store/items/contacts/vcard_fields.h"
#include "store/items/item_storage.h"

namespace ombrelin {
namespace {

constexpr double kStoredVersion = 2.1;

// A value from a quoted-printable line becomes one encoded word: "Zoë" is stored as
// "=?UTF-8?Q?Zo=C3=AB?=". An empty text is passed on as it is, so that no encoded word without
// content arises.
std::string ReadRowField(std::string_view text, const VContentLine& line) {
  if (text.empty() || !IsQuotedPrintableProperty(line.Attributes)) return MakeStringSafeForXML(text);
  return Concat("=?UTF-8?Q?", Encode_QuotedPrintableString(text), "?=");
}

// The order of the tests matters: the identifier comes first because it is looked up as it stands
// and must not become an encoded word.
std::string ReadRowValue(const VContentLine& line, std::string_view row_name) {
  if (row_name == "CONTACTUID") return MakeStringSafeForXML(GetVCardText(line));
  if (row_name == "BDAY" || row_name == "ANNIVERSARY") {
    // A date that cannot be parsed falls through and is kept as text, so a loose birthday is not
    // lost.
    if (const auto date = ConvertVCALTimetoFILETIME(GetVCardText(line))) return FileTimeToISOTime(*date);
  }
  if (!IsStructuredContactProperty(row_name)) return ReadRowField(GetVCardText(line), line);
  std::vector<std::string> fields = GetVCardFields(line);
  // A ";" inside a field would count as a separator once the fields are joined, so it becomes "_":
  // the fields "Smith; Co" and "Sales" are stored as "Smith_ Co;Sales".
  for (std::string& field : fields) field = ReadRowField(ReplaceCharacter(field, ';', '_'), line);
  return stringVectorJoin(fields, ";");
}

/// An address that its type would put in a place already filled takes the next free one, as an upload does; with
/// none free, it is left out (empty), so that the first three stay.
std::string AddressRowName(const IndexItem& item, std::string row_name) {
  // Looks at the row as filled so far, so the order of the card's lines decides which address
  // keeps its place: of two untyped ones, the first takes EMAIL_PREF_INTERNET and the second moves
  // on.
  const auto filled = [&](std::string_view name) { return !item.GetPropertyAsString(name).empty(); };
  if (std::ranges::find(kEmailRowNames, row_name) == std::end(kEmailRowNames) || !filled(row_name)) return row_name;
  const auto free = std::ranges::find_if_not(kEmailRowNames, filled);
  return free == std::end(kEmailRowNames) ? std::string() : std::string(*free);
}

void FillRow(IndexItem& item, std::string_view card) {
  // The stamp and the client's name must be read before the row is cleared, as no line of the card
  // brings them back.
  const std::string stamp = item.GetPropertyAsString("MODIFIEDDATE");
  // The card does not hold the name that its client put it under.
  const std::string client_name = item.GetPropertyAsString(kClientNameProperty);
  item.ClearNonKeyProperties();
  if (!stamp.empty()) item.SetAttributeText("MODIFIEDDATE", stamp);
  if (!client_name.empty()) item.SetAttributeText(kClientNameProperty, client_name);
  for (const VContentLine& line : SplitVContentLines(card)) {
    const std::string row_name = AddressRowName(item, VCardNameToIndexName(GetVCardLineName(line), line.Attributes));
    // This test drops the empty name of an address without a place, and also NOTE and PHOTO, which
    // the name table places in the file.
    if (IsContactIndexPropertyName(row_name)) item.SetNodeText(row_name, ReadRowValue(line, row_name));
  }
}

// A quoted-printable note is decoded from its joined raw value, with the line's own parameters. A
// card without a note and one with an empty note both give an empty text.
std::string ReadNote(std::string_view card) {
  const VCALPropertyFinder finder(card);
  const VContentLine* line = finder.FindVCALProperty("NOTE");
  if (!line) return {};
  if (!IsQuotedPrintableProperty(line->Attributes)) return GetVCardText(*line);
  return DecodeQuotedPrintableValue(JoinVValue(*line), line->Attributes);
}

/// The photo with the line breaks it was stored with.
std::string ReadPhoto(std::string_view card) {
  const VCALPropertyFinder finder(card);
  const VContentLine* line = finder.FindVCALProperty("PHOTO");
  return line ? std::string(line->Value) : std::string();
}

/// Indents every line but the first, so that none can pass for a property.
std::string FoldPhoto(std::string_view photo) {
  // With "\r" turned into "\n", a "\r\n" leaves an empty piece that the loop skips. "AAAA\r\n
  // BBBB" thus comes out unchanged, so a photo carried over from the old file is not folded deeper
  // at each save.
  const std::string text = ReplaceCharacter(photo, '\r', '\n');
  std::vector<std::string_view> lines;
  for (const std::string_view line : SplitDelimitedString(text, '\n')) {
    if (!Trim(line).empty()) lines.push_back(Trim(line));
  }
  return stringVectorJoin(lines, "\r\n ");
}

std::string WriteRowLines(const IndexItem& item) {
  std::string lines;
  for (const auto& [row_name, value] : item.GetPropertiesAsMap()) {
    // WriteCard adds these four itself: VERSION and REV have fixed places, and the note and photo
    // do not come from the row.
    if (IsIndexOnlyContactProperty(row_name) || EqualsAnyNoCase(row_name, {"VERSION", "REV", "NOTE", "PHOTO"}))
      continue;
    const std::string name = IndexNameToVCardName(row_name);
    if (EqualsAnyNoCase(name, {"BDAY", "X-ANNIVERSARY"}) && IsNoDateText(value)) continue;
    // A line break inside a value would begin a new property in the card, so breaks are stripped.
    lines += Concat(name, ":", StripLineBreaks(value), "\r\n");
  }
  return lines;
}

std::string WriteCard(const IndexItem& item, std::string_view note, std::string_view photo) {
  std::string card = Concat("BEGIN:VCARD\r\nVERSION:2.1\r\n", WriteRowLines(item));
  if (!note.empty()) {
    card += Concat("NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:", Encode_QuotedPrintableString(note), "\r\n");
  }
  // The empty line after the data ends a base64 value in vCard 2.1.
  if (!photo.empty()) card += Concat("PHOTO;TYPE=JPEG;ENCODING=BASE64:", photo, "\r\n\r\n");
  const std::string revision = StripLineBreaks(item.GetPropertyAsString("REV"));
  // A row that has a REV keeps it; the current time only fills in for a missing one.
  card += Concat("REV:", revision.empty() ? FileTimeToGMTVCALTime(Now()) : revision, "\r\nEND:VCARD\r\n");
  // In the form that indexing gives it, so that the row's encoded words reach no client and a scan has nothing to do.
  return ReformatVData(card, kStoredVersion);
}

}  // namespace

bool Contact_LoadVCFIntoItem(IndexItem& item) {
  const auto text = ReadItemFile(item);
  const std::string card = text ? ReformatVData(*text, kStoredVersion) : std::string();
  // Leaving before FillRow keeps the old row whole when there is no usable card.
  if (card.empty()) return false;
  FillRow(item, card);
  // The file is written only when its form changed. If it did not, or if the write fails, the row
  // takes the stamp of the file as it stands; a failed rewrite still counts as loaded, since the
  // row is already filled.
  if (card == *text || !WriteItemFile(item, card)) AdoptFileStamp(item);
  return true;
}

bool Contact_SaveToFile(IndexItem& item) {
  if (!item.HasItemSelected()) {
    WriteStandardOutput("The Index node we are attempting to save is not initialized or does not exist\n");
    return false;
  }
  const auto old_file = ReadItemFile(item);
  // A missing file is a new contact. Any other read error ends the save, because the note and
  // photo of the old file could not be carried over and the new card would replace them with
  // nothing.
  if (!old_file && !old_file.NotFound()) {
    WriteStandardOutput(Printf("Error: Could not open vcf file for input. Error Code: %ld\r\n", old_file.Error()));
    return false;
  }
  const std::string old_card = old_file.value_or({});
  // A staged value wins even when it is empty, which is how a note or photo is removed; only
  // without one does the old card supply it.
  const std::string note = GetStagedFileValue(item, "NOTE").value_or(ReadNote(old_card));
  const std::string photo = GetStagedFileValue(item, "PHOTO").value_or(ReadPhoto(old_card));
  const std::string card = WriteCard(item, note, FoldPhoto(photo));
  if (card.empty() || !WriteItemFile(item, card)) {
    WriteStandardOutput(Printf("Unable to save contact to %s\n", StoreIndex_GetItemFilePath(item).value_or("")));
    return false;
  }
  // Dropped only after the write succeeded, so a failed save leaves the staged values for the next
  // attempt.
  DropStagedFileValues(item);
  return true;
}

std::optional<std::string> Contact_GetVCFProperty(const IndexItem& item, std::string_view store_name) {
  std::optional<std::string> value = GetStagedFileValue(item, store_name);
  if (!value) {
    // For "VCARD" the text read here is already the answer; for the other two names it is narrowed
    // to their line.
    value = ReadItemFile(item).value_or({});
    if (store_name == "NOTE") value = ReadNote(*value);
    if (store_name == "PHOTO") value = ReadPhoto(*value);
  }
  if (store_name == "PHOTO") value = RemoveCharacters(*value, kWhiteSpace);
  return value->empty() ? std::nullopt : value;
}

bool Contact_SetVCFProperty(IndexItem& item, std::string_view store_name, std::string_view value) {
  // "VCARD" is refused here: the whole card can be read but not replaced.
  return (store_name == "NOTE" || store_name == "PHOTO") && StageFileValue(item, store_name, value);
}

}  // namespace ombrelin
