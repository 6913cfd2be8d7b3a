/*
 * Finds a text in the address list or in mailbox folders and writes the hits as one XML answer.
 * The handler turns the Store element into a query, whose store name and collection id then pick
 * the way: the directory walk, a single folder, or the folders of the loaded tree that can be
 * located. All of them put their Result elements into one sorted map, which sets the order of the
 * answer and drops duplicates. The results are written only after the search has ended, because
 * the inner status and the totals depend on the outcome.
 */
#include "protocols/activesync/commands/search.h"

#include <cstdlib>
#include <limits>
#include <map>

#include "formats/mime/message_parser.h"
#include "foundation/base64.h"
#include "foundation/encoded_words.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "protocols/activesync/commands/folder_items.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/items/item_conversion.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/server_ids.h"
#include "providers/directory.h"
#include "sync/sync_engine.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "Search";
constexpr std::string_view kDirectoryStore = "GAL";

enum class SearchStatus { Success = 1, InvalidRequest = 2, NotFound = 6 };

/// By their text, by which they are sorted; the same item found twice is listed once.
using SearchResults = std::map<std::string, AS_Writer>;

// The key is copied out before the writer is moved. emplace leaves an entry that is already there
// untouched, so a second result with the same text is dropped.
void AddResult(SearchResults& results, AS_Writer result) {
  std::string text = result.Xml();
  results.emplace(std::move(text), std::move(result));
}

struct SearchRange {
  long Start = 0;
  long End = 99;

  /// At least 1; a range of any width is counted without overflow.
  std::size_t Limit() const {
    // The default 0 to 99 gives 100, and 5 to 9 gives 5. Subtracting as unsigned keeps a negative
    // start from overflowing, and the widest possible range returns its width as it is, because
    // adding 1 would wrap to 0.
    if (End < Start) return 1;
    const unsigned long width = static_cast<unsigned long>(End) - static_cast<unsigned long>(Start);
    return width == std::numeric_limits<unsigned long>::max() ? width : width + 1;
  }
};

struct SearchQuery {
  std::string Store;
  std::string Text;
  /// The one folder to search, as the device calls it; empty for all of them.
  std::string CollectionId;
  SearchRange Range{};
};

struct KindClass {
  StoreKind Kind;
  std::string_view Class;
};

constexpr KindClass kClasses[] = {
    {StoreKind::Mail, "Email"}, {StoreKind::Contacts, "Contact"}, {StoreKind::Calendar, "Calendar"},
    {StoreKind::Tasks, "Task"}, {StoreKind::Notes, "Note"},       {StoreKind::Sms, "SMS"},
};

std::string_view AS_Proc_GetClassFromMessageClass(StoreKind kind) {
  for (const KindClass& known : kClasses) {
    if (known.Kind == kind) return known.Class;
  }
  // A kind outside the table is reported as mail.
  return "Email";
}

// The directory entry's fields that a search looks at, each followed by a blank.
constexpr std::string_view kDirectorySearchFields[] = {"PR_DISPLAY_NAME", "PR_EMAIL_ADDRESS", "PR_COMPANY_NAME",
                                                       "PR_NICKNAME",     "PR_GIVEN_NAME",    "PR_SURNAME"};

// Every run of white space as one blank, so that a phrase is found across a line break.
std::string OneBlankApart(std::string_view text) {
  // Leading white space is dropped, but one blank at the end stays: a blank, "big", CR LF, "deal"
  // and a tab become "big deal ".
  std::string joined;
  joined.reserve(text.size());
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!blank) {
      joined += c;
    } else if (!joined.empty() && joined.back() != ' ') {
      joined += ' ';
    }
  }
  return joined;
}

// Both sides are brought to single blanks, so line breaks and tabs in either make no difference.
// RemoveQPMarkup is applied to the searched text only.
bool TextMatches(std::string_view searched, std::string_view text) {
  return ContainsNoCase(OneBlankApart(RemoveQPMarkup(searched)), OneBlankApart(text));
}

SearchRange ReadRange(XmlNode store) {
  SearchRange range;
  const std::string text = store.Child("Options").Child("Range").Text();
  if (text.empty()) return range;
  // Either end may be left out and keeps its default: "10-" gives 10 to 99, "-5" gives 0 to 5, and
  // "7" without a hyphen gives 7 to 99.
  const auto parts = SplitOnce(text, "-");
  const std::string first(parts ? parts->first : std::string_view(text));
  // As atol reads them, but a number out of range is cut to the nearest limit.
  if (!first.empty()) range.Start = std::strtol(first.c_str(), nullptr, 10);
  if (parts && !parts->second.empty()) range.End = std::strtol(std::string(parts->second).c_str(), nullptr, 10);
  return range;
}

SearchQuery ReadQuery(XmlNode store) {
  SearchQuery query{.Store = store.Child("Name").Text(), .Range = ReadRange(store)};
  const XmlNode text = store.Child("Query");
  // A query that holds elements has no text of its own.
  query.Text = text.FirstChild() && !text.FirstChild().Name().empty() ? std::string() : text.Text();
  // Has an effect only when the query has no text of its own. And is tried before Or, and the
  // first group with a FreeText ends the loop; its CollectionId is read in the same pass. A
  // CollectionId found in And is kept even when the text comes from Or.
  for (const XmlNode group : {text.Child("And"), text.Child("Or")}) {
    if (!query.Text.empty()) break;
    query.Text = group.Child("FreeText").Text();
    if (query.CollectionId.empty()) query.CollectionId = group.Child("CollectionId").Text();
  }
  // Last resort for a query made of other elements: whatever text the Query element gives as a
  // whole.
  if (query.Text.empty()) query.Text = text.Text();
  return query;
}

// Writes the directory entry as the address list's elements.
AS_Writer AS_GetGALEntryAsString(const AS_HTTPRequest& request, const DirectoryEntry& entry) {
  static constexpr std::pair<std::string_view, std::string_view> kFields[] = {
      {"gal:Phone", "PR_OFFICE_TELEPHONE_NUMBER"},
      {"gal:Office", "PR_DEPARTMENT_NAME"},
      {"gal:Title", "PR_TITLE"},
      {"gal:Company", "PR_COMPANY_NAME"},
      {"gal:Alias", "PR_NICKNAME"},
      {"gal:FirstName", "PR_GIVEN_NAME"},
      {"gal:LastName", "PR_SURNAME"},
      {"gal:HomePhone", "PR_HOME_TELEPHONE_NUMBER"},
      {"gal:MobilePhone", "PR_CELLULAR_TELEPHONE_NUMBER"},
      {"gal:EmailAddress", "PR_EMAIL_ADDRESS"},
  };
  const auto property = [&](std::string_view name) { return GetDirectoryPropertyAsString(entry, name).value_or(""); };
  AS_Writer xml;
  AS_WriteProp(xml, "gal:DisplayName", StripLineBreaks(Trim(RemoveQPMarkup(property("PR_DISPLAY_NAME")))));
  for (const auto& [tag, name] : kFields) AS_WriteProp(xml, tag, RemoveQPMarkup(property(name)));
  if (NamespaceIsSupported(request, AS_CodePage::Gal, 16)) {
    // The decoded image serves only as a test that the data is Base64 of a type GetImageType
    // names; what is written is the Base64 text itself. The limit counts the characters of that
    // text, so one of 50176 or more is not decoded.
    const std::string picture(TrimLeft(property("PR_ATTACHMENT_CONTACTPHOTO"), ":"));
    const std::optional<std::string> image = picture.size() < 50176 ? FromBase64(picture) : std::nullopt;
    if (image && !GetImageType(*image).empty()) AS_WriteProp(xml, "gal:Picture", picture);
  }
  return xml;
}

void AS_Proc_DoSearch_Directory(const AS_HTTPRequest& request, std::string_view text, SearchResults& results) {
  const DirectoryFilter filter{.Postoffice = request.Identity.Postoffice};
  for (auto entry = Directory_FindFirstEntry(filter); entry; entry = Directory_FindNextEntry(filter, *entry)) {
    std::string searched;
    // The fields are joined into one string, so a phrase may run over neighbours: given name Ann
    // and surname Lee are found by "ann lee". The order of the field list therefore matters.
    for (const std::string_view field : kDirectorySearchFields) {
      const std::string value = GetDirectoryPropertyAsString(*entry, field).value_or("");
      if (!value.empty()) searched += Concat(value, " ");
    }
    if (!TextMatches(searched, text)) continue;
    const AS_Writer properties = AS_GetGALEntryAsString(request, *entry);
    if (properties.IsEmpty()) continue;
    // Both elements must be closed before AddResult takes the text as the key, hence the inner
    // block.
    AS_Writer result;
    {
      const auto element = result.Nest("Result");
      const auto inner = result.Nest("Properties");
      result.Append(properties);
    }
    AddResult(results, std::move(result));
  }
}

// The row is tested first, so that a message is read only when its subject does not match already.
bool AS_Proc_IndexItemMeetsCriteria(const SyncFolder& folder, const IndexItem& item, std::string_view text,
                                    StoreKind kind) {
  // The kind decides which columns of the row are tested; a kind not listed here never matches.
  switch (kind) {
    case StoreKind::Mail: {
      for (const std::string_view name : {"SUBJECT", "FROM", "TO"}) {
        if (TextMatches(item.GetPropertyAsString(name), text)) return true;
      }
      const auto body = MessageParser::GetBodySectionFromFile(JoinPath(folder.Directory, item.Id()),
                                                              SectionKind::PlainText, MissingAlternative::Convert);
      return body && TextMatches(body->Body, text);
    }
    case StoreKind::Contacts:
      // A contact is found by its address as well as by its name.
      for (const std::string_view name : {"FN", "N", "EMAIL_PREF_INTERNET"}) {
        if (TextMatches(item.GetPropertyAsString(name), text)) return true;
      }
      return false;
    case StoreKind::Calendar:
    case StoreKind::Tasks:
    case StoreKind::Notes:
    case StoreKind::Sms:
      return TextMatches(item.GetPropertyAsString("SUBJECT"), text);
    default:
      return false;
  }
}

// Runs one query over one folder at a time, gathering into the caller's map. It holds references
// and a view of the query's text, so the request, the query, the tree and the results must outlive
// it, while the device's options are copied at construction.
class FolderSearch {
 public:
  // `tree` names the folders as a folder sync would, also for a device that never ran one.
  FolderSearch(AS_HTTPRequest& request, std::string_view text, const SearchRange& range, SYNC_Engine& tree,
               SearchResults& results)
      : request_(request),
        text_(text),
        limit_(range.Limit()),
        tree_(tree),
        options_(request.Device().GetDeviceOptions()),
        results_(results) {}

  void Search(const SyncFolder& folder) {
    const StoreKind kind = GetFolderItemKind(folder);
    STOREINDEXTYPE index;
    StoreIndex_SetCurrentFolder(index, folder.Postoffice, folder.Mailbox, folder.Folder, kind);
    // A folder whose index has no paths or cannot be opened is passed over and adds no results.
    if (!StoreIndex_SetPaths(index) || StoreIndex_Open(index, IndexOpenMode::Reuse) == IndexOpenResult::Failed) return;
    const std::string collection_id = tree_.GetFolderClientId(folder.FolderId);
    const ItemFetch fetch{
        .Request = request_,
        .Options = options_,
        .Mode = FetchMode::Item,
        .ReferenceFolder = folder.IsShared() ? std::string_view(folder.FolderId) : std::string_view()};
    // Counts the matches of this folder alone; rows that fail the test do not use up the limit.
    std::size_t found = 0;
    for (const IndexItem& item : index.SortedIndex.SelectAll()) {
      if (found >= limit_) break;
      if (!AS_Proc_IndexItemMeetsCriteria(folder, item, text_, kind)) continue;
      const std::string id = item.Id();
      // The item may yield no data; it is then still listed, with the class of its folder's kind
      // and an empty Properties element.
      const std::optional<AS_ItemData> data = AS_GetItemAsString(index, id, fetch);
      AS_Writer result;
      {
        const auto element = result.Nest("Result");
        result.Element("AirSync:Class",
                       data && !data->Class.empty() ? data->Class : AS_Proc_GetClassFromMessageClass(kind));
        result.CDataElement("AirSync:CollectionId", collection_id);
        // Collection and item in one value, joined by a bar; a reply or forward that gives a
        // LongId in place of a folder id splits it there again.
        result.CDataElement("LongId", Concat(collection_id, "|", ItemId_Filter_Send(id)));
        const auto properties = result.Nest("Properties");
        if (data) result.Append(data->Xml);
      }
      AddResult(results_, std::move(result));
      ++found;
    }
  }

 private:
  AS_HTTPRequest& request_;
  std::string_view text_;
  std::size_t limit_;
  SYNC_Engine& tree_;
  const DeviceOptions options_;
  SearchResults& results_;
};

// Nothing means the address list, which has no path. A name other than the two known ones is taken
// as the folder's path itself.
std::optional<std::string> GetRelativePathFromStoreName(std::string_view name) {
  if (EqualsNoCase(name, kDirectoryStore)) return std::nullopt;
  if (EqualsNoCase(name, "Mailbox")) return std::string("/Inbox");
  return std::string(name);
}

// False when the store names no folder that the user may search.
bool AS_Proc_DoSearch(AS_HTTPRequest& request, const SearchQuery& query, SearchResults& results) {
  const std::optional<std::string> path = GetRelativePathFromStoreName(query.Store);
  if (!path) {
    AS_Proc_DoSearch_Directory(request, query.Text, results);
    return true;
  }
  SYNC_Engine tree;
  const bool listed = tree.LoadFolderTree(request.Identity, SyncLoadMode::StoreAndSaved) != SyncLoadResult::Failed;
  FolderSearch search(request, query.Text, query.Range, tree, results);
  // One folder is searched when the query has a collection id or the store is named by a path, and
  // the collection id wins over the store's name. Only a plain Mailbox search goes on to the whole
  // tree.
  if (!query.CollectionId.empty() || !EqualsNoCase(query.Store, "Mailbox")) {
    // The collection id names the folder, as every other command takes it.
    const std::optional<SyncFolder> folder =
        query.CollectionId.empty() ? LocateSyncFolder(request.Identity, *path)
                                   : FolderMapper(request.Identity).GetFolderIdFromCollectionId(query.CollectionId);
    // The root is refused like an unknown folder, and the caller answers either with NotFound.
    if (!folder || folder->IsRoot()) return false;
    search.Search(*folder);
    return true;
  }
  // Only the walk below needs the list of folders, so a tree that failed to load does not stop the
  // search of a single folder above.
  if (!listed) return true;
  for (const auto& [id, folder_entry] : tree.Master.Items()) {
    if (const std::optional<SyncFolder> folder = LocateSyncFolder(request.Identity, id)) search.Search(*folder);
  }
  return true;
}

// An answer that found nothing has an empty result and no range: there is no first or last result to name.
void WriteResults(AS_Writer& xml, const SearchResults& results) {
  if (results.empty()) xml.Empty("Result");
  for (const auto& [text, result] : results) xml.Append(result);
  // Three results give the range 0-2 and the total 3. With none, size() - 1 would wrap to a huge
  // number, so the test is needed.
  if (!results.empty()) xml.Element("Range", Concat("0-", std::to_string(results.size() - 1)));
  xml.Element("Total", results.size());
}

}  // namespace

HandlerResult AS_Cmd_Search(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    request.Debug.ClearDebug();
    AS_Writer xml = response.StartBody(kCommand);
    const XmlNode root = request.Root(kCommand);
    if (!root) {
      request.Debug.WriteDebugText("Error: Could not parse XML request");
      xml.Status(SearchStatus::InvalidRequest);
      response.SetBody(std::move(xml));
      return HandlerResult::Handled;
    }
    // The status of the command itself; the outcome of the search is a second Status inside the
    // Store element.
    xml.Status(SearchStatus::Success);
    const XmlNode store = root.Child("Store");
    if (!store) {
      request.Debug.WriteDebugText("Error: Could not find store in XML request");
      response.SetBody(std::move(xml));
      return HandlerResult::Handled;
    }
    // Must come before the search, because FolderSearch copies the device's options when it is
    // built.
    request.Device().ApplyOptions(store);
    const SearchQuery query = ReadQuery(store);
    HTTP_Debug& dump = request.Debug;
    dump.WriteDebugParam_String("Path", GetRelativePathFromStoreName(query.Store).value_or("$VCFROOT"));
    dump.WriteDebugParam_String("Store", query.Store);
    dump.WriteDebugParam_String("Query", query.Text);
    dump.WriteDebugParam_Value("RangeStart", query.Range.Start);
    dump.WriteDebugParam_Value("RangeEnd", query.Range.End);

    SearchResults results;
    const bool searched = AS_Proc_DoSearch(request, query, results);
    {
      const auto response_element = xml.Nest("Response");
      const auto store_element = xml.Nest("Store");
      xml.Status(searched ? SearchStatus::Success : SearchStatus::NotFound);
      if (searched) WriteResults(xml, results);
    }
    response.SetBody(std::move(xml));
    request.OutputDebug(kCommand);
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
