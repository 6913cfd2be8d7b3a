/*
 * Saves a table by patching the file it was loaded from or, where that is impossible or not worth
 * it, by writing a full copy that replaces it. WriteStreamedIndex checks that the file is still
 * the loaded version, then PlanRewriteInPlace works out the patches without writing, and
 * RewriteInPlace applies them with an undo at hand. With no plan, RewriteInFull writes every row.
 * Both ways yield the layout of the new file, which must stay paired with the saved table, since
 * the next save places its patches by it.
 */
#include "store/index/files/streamed_writer.h"

#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "platform/process.h"
#include "store/index/files/file_rows.h"
#include "store/index/files/index_file.h"
#include "store/index/files/index_settings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kRootEndTag = "</BASEELEMENT>";

// A write in place that is cut short damages the index, and the flags in it are lost. The longer
// the tail, the likelier that is and the less it saves over replacing the file.
constexpr size_t kLongestTailInPlace = size_t{256} << 10;

struct Patch {
  int64_t Offset = 0;
  std::string Bytes{};
};

// A plan: Layout describes the file as it will be once Patches are applied in order and the file
// is cut after the root's end tag.
struct InPlaceRewrite {
  std::vector<Patch> Patches{};
  StreamedLayout Layout{};
};

void AppendEscaped(std::string& out, std::string_view text) {
  if (!NeedsXMLEscaping(text)) {
    out += text;
  } else if (StringIsValidASCII(text)) {
    out += ReplaceMultipleStrings(text, {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}});
  } else {
    out += EscapeReservedXmlCharacters(text);
  }
}

// Appends the row's element, and gives its length.
uint32_t SaveItem(std::string& out, const IndexItemPropertyContainer& row) {
  const size_t start = out.size();
  // The reader ends an attribute at the next quote, so a quote within the ID must be escaped; text
  // between tags does not need that.
  out.append("<ELEMENT ID=\"").append(EscapeReservedXmlCharacters(row.Id(), Quotes::Escape));
  out.append("\" UID=\"").append(row.Text("UID")).append("\">");
  for (const auto property : row) {
    if (property.IsKey()) continue;
    out.append("<").append(property.Key->Name).append(">");
    AppendEscaped(out, property.Value);
    out.append("</").append(property.Key->Name).append(">");
  }
  out.append("</ELEMENT>");
  return static_cast<uint32_t>(out.size() - start);
}

// RowsEnd must be the file offset where the next byte of out will land. With RowsEnd at 40, an
// element of 60 bytes gets offset 40 and length 60, and RowsEnd becomes 100.
void SaveItemAtEnd(std::string& out, const RowSlot& slot, StreamedLayout& layout) {
  const uint32_t length = SaveItem(out, *slot.Row);
  layout.Rows.PushBack({layout.RowsEnd, length});
  layout.RowsEnd += length;
}

FileResult<StreamedLayout> RewriteInFull(std::string_view path, const IndexTable& table, FileTime stamp) {
  auto copy = WorkingCopy::Begin(path, {.Modified = stamp});
  if (!copy) return copy.Error();

  const size_t block_size = GetIndexSettings().WriteCacheSize;
  std::string block = FormatRootStartTag(table.LastUid());
  StreamedLayout layout{.RowsEnd = static_cast<uint32_t>(block.size())};
  for (const RowSlot& slot : table.Slots()) {
    SaveItemAtEnd(block, slot, layout);
    // Rows gather until the block reaches the configured size; a size of 0 writes them one by one.
    // Clearing the block does not disturb the offsets, which the layout counts by itself.
    if (block.size() < block_size) continue;
    copy->Write(block);
    block.clear();
  }
  copy->Write(block.append(kRootEndTag));
  if (const FileStatus status = copy->Commit(); !status) return status.Error();
  return layout;
}

// The smallest UID that was changed or added; 0 for none.
uint32_t FirstModifiedUID(const IndexTable& after, const TableChanges& changes) {
  // Relies on both lists being in ascending slot order, so that their fronts are the smallest.
  // Changed slots 4 and 9 with added slot 7 give the UID in slot 4. Removed rows do not count.
  size_t slot = after.RowCount();
  if (!changes.Changed.empty()) slot = changes.Changed.front().NewSlot;
  if (!changes.Added.empty()) slot = std::min(slot, changes.Added.front());
  return slot < after.RowCount() ? after.Slots()[slot].Uid : 0;
}

// A changed row that is no longer than before is written where it stands, and blanks fill the rest of its place, so
// that a change to an old row of a large folder moves none of the rows after it. Gives the changes left for the tail.
TableChanges PatchRowsInPlace(const StreamedLayout& old_layout, const IndexTable& after, TableChanges changes,
                              std::vector<Patch>& patches) {
  auto change = changes.Changed.begin();
  for (; change != changes.Changed.end(); ++change) {
    const StreamedLayout::Extent place = old_layout.Rows[change->OldSlot];
    std::string element;
    // A new element of 100 bytes in a place of 120 gets 20 blanks; one of 121 ends the loop. That
    // row and the changes after it are left over, even those that would fit, because the tail is
    // rewritten from there on.
    if (SaveItem(element, *after.Slots()[change->NewSlot].Row) > place.Length) break;
    element.resize(place.Length, ' ');
    patches.push_back({place.Offset, std::move(element)});
  }
  changes.Changed.erase(changes.Changed.begin(), change);
  return changes;
}

// The element's start tag with "-" for each character of its values.
std::optional<Patch> MakeTombstone(const File& file, StreamedLayout::Extent row) {
  auto element = file.ReadAt(row.Offset, row.Length);
  // If no element starts at the noted offset, the plan is dropped and the file is written in full.
  if (!element || !element->starts_with("<ELEMENT")) return std::nullopt;

  std::string tag(TerminateAtChar(*element, '>'));
  bool quoted = false;
  // ID="ab" UID="7" becomes ID="--" UID="-". The length stays the same, so nothing after it moves,
  // and the element's properties remain in the file for the reader to skip.
  for (char& c : tag) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      c = '-';
    }
  }
  return Patch{row.Offset, std::move(tag)};
}

// Nothing when the file is better replaced.
std::optional<InPlaceRewrite> PlanRewriteInPlace(const File& file, const StoredIndex& before, const IndexTable& after,
                                                 const TableChanges& changes) {
  // The caller must have made sure that before has both a Layout and a File.
  const StreamedLayout& old_layout = *before.Layout;
  std::vector<Patch> row_patches;
  const TableChanges left = PatchRowsInPlace(old_layout, after, changes, row_patches);
  const uint32_t first_uid = FirstModifiedUID(after, left);
  // The tail starts at the first old row whose UID is not below the first one left to write. With
  // old UIDs 1, 2, 3, 5 and a new 4, three rows are kept and the tail starts at the row of 5. With
  // nothing left to write, the tail is just what follows the last row.
  const size_t kept_rows = first_uid != 0 ? before.Table.LowerBound(first_uid) : old_layout.Rows.size();
  const uint32_t tail_offset =
      kept_rows < old_layout.Rows.size() ? old_layout.Rows[kept_rows].Offset : old_layout.RowsEnd;
  const auto old_tail_length = static_cast<size_t>(before.File->Size - tail_offset);
  if (old_tail_length > kLongestTailInPlace) return std::nullopt;

  // The new start tag must be as long as the old one, or it would run into the first row or leave
  // a gap before it.
  InPlaceRewrite rewrite{.Patches = {{0, FormatRootStartTag(after.LastUid())}},
                         .Layout = {.Rows = old_layout.Rows, .RowsEnd = tail_offset}};
  std::ranges::move(row_patches, std::back_inserter(rewrite.Patches));
  StreamedLayout& layout = rewrite.Layout;
  std::ranges::copy_if(old_layout.Tombstones, std::back_inserter(layout.Tombstones),
                       [&](uint32_t offset) { return offset < tail_offset; });

  // The rows before the tail keep their places, less those that were removed.
  layout.Rows.Truncate(kept_rows);
  std::vector<size_t> removed_rows;
  for (const size_t removed : changes.Removed) {
    // Removed rows within the tail need no tombstone, as the tail is written over. Stopping here
    // relies on ascending order.
    if (removed >= kept_rows) break;
    const std::optional<Patch> tombstone = MakeTombstone(file, old_layout.Rows[removed]);
    if (!tombstone) return std::nullopt;
    layout.Tombstones.push_back(static_cast<uint32_t>(tombstone->Offset));
    rewrite.Patches.push_back(*tombstone);
    removed_rows.push_back(removed);
  }
  layout.Rows.Erase(removed_rows);

  std::string tail;
  // The kept rows, less the removed ones, fill the first slots of the new table: with 10 kept and
  // 2 of them removed, the tail begins at slot 8.
  for (size_t slot = layout.Rows.size(); slot < after.RowCount(); ++slot) {
    SaveItemAtEnd(tail, after.Slots()[slot], layout);
    if (tail.size() > kLongestTailInPlace) return std::nullopt;
  }
  // Blanks over the rest of the old tail keep the file well-formed until it is cut.
  tail += kRootEndTag;
  tail.resize(std::max(tail.size(), old_tail_length), ' ');
  // Must come last. A row patched above may lie in the tail when a new row goes in ahead of it,
  // and then the tail's bytes have to win.
  rewrite.Patches.push_back({tail_offset, std::move(tail)});
  return rewrite;
}

// `size_before`, where known, spares the cut where the patches end the file at `size` by themselves.
FileStatus ApplyPatches(File& file, const std::vector<Patch>& patches, int64_t size, FileTime stamp,
                        std::optional<int64_t> size_before = std::nullopt) {
  FileStatus status;
  std::optional<int64_t> end = size_before;
  for (const Patch& patch : patches) {
    if (status) status = file.WriteAt(patch.Offset, patch.Bytes);
    if (end) end = std::max(*end, patch.Offset + static_cast<int64_t>(patch.Bytes.size()));
  }
  // If the file was 1000 bytes and the last patch ends at 1060, the wanted size, no cut is needed.
  // If 920 is wanted, it is. With no known size before, the cut is always made.
  if (status && end != size) status = file.Truncate(size);
  // Set after the writes, which would themselves change the time that the next save compares.
  if (status) status = file.SetModifiedTime(stamp);
  return status ? file.Flush() : status;
}

FileStatus RewriteInPlace(File& file, const FileInfo& old_file, const InPlaceRewrite& rewrite, FileTime stamp) {
  std::vector<Patch> undo;
  // All old bytes are read before the first write, so a failed read leaves the file untouched.
  for (const Patch& patch : rewrite.Patches) {
    auto old_bytes = file.ReadAt(patch.Offset, patch.Bytes.size());
    if (!old_bytes) return old_bytes.Error();
    undo.push_back({patch.Offset, std::move(*old_bytes)});
  }

  const auto size = static_cast<int64_t>(rewrite.Layout.RowsEnd + kRootEndTag.size());
  const FileStatus status = ApplyPatches(file, rewrite.Patches, size, stamp, old_file.Size);
  // No size is passed as known, since a failed write may have left the end anywhere; the old time
  // goes back too.
  if (!status) ApplyPatches(file, undo, old_file.Size, old_file.Modified);
  return status;
}

// A writer that ignored the lock may have moved every row since the load, and a patch would land in
// the middle of them.
bool IsAsLoaded(const File& file, const StoredIndex& before, std::string_view path) {
  const FileResult<FileInfo> on_disk = file.Info();
  if (!on_disk || !before.File) return false;
  if (before.File->SameVersion(*on_disk)) return true;
  LogChangedSinceLoad(*before.File, before.Table.LastUid(), *on_disk, GetParentFromPath(path));
  return false;
}

void LogSaveParameters(std::string_view path, bool full_rewrite, uint32_t first_uid) {
  const std::string text = Printf(
      "SerialiseHook:: Folder: %s. Params: FullRewriteRequired =%d, Index->FirstModifiedUID=%u, LoadState = 4, "
      "IsFiltered = 0, IsFieldFiltered = 0.\n",
      path, full_rewrite, first_uid);
  ReportSerializationError(text);
  DebugMessage(text);
}

}  // namespace

// The reader compares a file's first tag with this text, so after a change here existing files are
// rewritten in full at their next save.
std::string FormatRootStartTag(uint32_t last_uid) {
  return Concat("<BASEELEMENT LASTUID=\"", FormatLastUid(last_uid), "\">");
}

void LogChangedSinceLoad(const FileInfo& loaded, uint32_t last_uid, const FileInfo& on_disk, std::string_view folder) {
  if (on_disk.Size != loaded.Size) {
    DebugLog(
        "Index file size has changed from %ld (cached) to %ld (on disk); LastUID (cached) = %lu : %s. Cached offset "
        "information is now inaccurate. Index will be rewritten in full.\n",
        loaded.Size, on_disk.Size, last_uid, folder);
  }
  if (on_disk.Modified != loaded.Modified) {
    DebugLog(
        "Index file date has changed from %ld to %ld: %s. Cached offset information is now inaccurate. Index will be "
        "rewritten in full.\n",
        loaded.Modified.Ticks, on_disk.Modified.Ticks, folder);
  }
}

// With a threshold of 50, 49 tombstones still allow a patch and 50 do not. With 0, a single one is
// enough, but a file without any never qualifies.
bool NeedsGarbageCollection(const StoredIndex& stored) {
  if (!stored.Layout || stored.Layout->Tombstones.empty()) return false;
  return stored.Layout->Tombstones.size() >= GetIndexSettings().GarbageCollectionThreshold;
}

FileResult<StreamedLayout> WriteStreamedIndex(std::string_view path, const StoredIndex& before, const IndexTable& after,
                                              const TableChanges& changes, FileTime stamp) {
  const int64_t started = TickCount();
  const bool may_patch = before.Layout && !before.Damaged && !NeedsGarbageCollection(before);
  // The error only says that there is no file to patch. A failed open ends the same way, in a full
  // rewrite.
  FileResult<File> file = may_patch ? CreateFileWithRetry(path, OpenMode::Update) : FileError::FileNotFound;
  std::optional<InPlaceRewrite> in_place =
      file && IsAsLoaded(*file, before, path) ? PlanRewriteInPlace(*file, before, after, changes) : std::nullopt;

  const uint32_t first_uid = FirstModifiedUID(after, changes);
  if (GetIndexSettings().DebugSaves) LogSaveParameters(path, !in_place, first_uid);
  if (in_place) {
    // A failed patch is returned to the caller, not followed by a full rewrite.
    if (const FileStatus status = RewriteInPlace(*file, *before.File, *in_place, stamp); !status) return status.Error();
  }
  // Moving the layout out leaves in_place set, so the log below can still tell which way was
  // taken.
  FileResult<StreamedLayout> layout = in_place ? std::move(in_place->Layout) : RewriteInFull(path, after, stamp);

  const FileInfo loaded = before.File.value_or(FileInfo());
  DebugLog(
      "[Thread:%u]StreamXMLStoreIndexSerialiser::SerialiseHook Date: %ld Size: %ld Rewrite: %d From: %u Elapse: %ld, "
      "Item: %s, Count: %lu\n",
      CurrentThreadId(), loaded.Modified.Ticks, loaded.Size, !in_place, first_uid, TickCount() - started,
      GetParentFromPath(path), after.RowCount());
  return layout;
}

}  // namespace ombrelin
