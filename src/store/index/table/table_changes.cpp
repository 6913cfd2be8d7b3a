/*
 * Finds what turned one table into another and repeats it on a third that another writer may have
 * changed meanwhile. CompareTables walks both slot lists in step by ascending UID and passes over
 * the chunks that they share. ReplayChanges looks its results up in `theirs` by ID and applies
 * removals, then changes, then additions. Where `theirs` already has the row, ReplayRow carries
 * over single properties and ReplayFlags single flags.
 */
#include "store/index/table/table_changes.h"

#include <algorithm>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

using Row = IndexItemPropertyContainer;

// Their flags, less those that we cleared and with those that we set.
std::string ReplayFlags(std::string_view before, std::string_view after, std::string_view theirs) {
  // Flags are compared without regard to case. From "\Seen \Flagged" before, "\Flagged \Answered"
  // after and "\Seen \Flagged \Draft" in theirs comes "\Flagged \Draft \Answered".
  if (theirs == before) return std::string(after);
  const auto has = [](const std::vector<std::string_view>& flags, std::string_view flag) {
    return std::ranges::any_of(flags, [&](std::string_view other) { return EqualsNoCase(other, flag); });
  };
  const auto old_flags = SplitDelimitedString(before, ' ');
  const auto new_flags = SplitDelimitedString(after, ' ');
  auto flags = SplitDelimitedString(theirs, ' ');
  std::erase_if(flags, [&](std::string_view flag) { return has(old_flags, flag) && !has(new_flags, flag); });
  for (const std::string_view flag : new_flags) {
    if (!has(old_flags, flag) && !has(flags, flag)) flags.push_back(flag);
  }
  return stringVectorJoin(flags, " ");
}

// True when both writers moved the modified date.
bool ReplayRow(const Row& before, const Row& after, IndexTable& theirs, size_t slot) {
  // A copy, because Set and Unset below change the slot's row while its former flags and date are
  // still needed.
  const Row their_row = *theirs.Slots()[slot].Row;
  for (const auto [key, value] : before) {
    if (after.Text(key->Name).empty()) theirs.Unset(slot, key->Name);
  }
  for (const auto [key, value] : after) {
    if (key->Name != "UID" && value != before.Text(key->Name)) theirs.Set(slot, key->Name, value);
  }

  // The loop above may have put our whole flag list in place, without the flags that they set, so
  // the list is merged anew from their former one. READ then follows the merged flags where these
  // differ from ours.
  if (after.Text("FLAGSTATUS") != before.Text("FLAGSTATUS")) {
    const std::string flags =
        ReplayFlags(before.Text("FLAGSTATUS"), after.Text("FLAGSTATUS"), their_row.Text("FLAGSTATUS"));
    theirs.Set(slot, "FLAGSTATUS", flags);
    if (flags != after.Text("FLAGSTATUS")) theirs.Set(slot, "READ", ContainsNoCase(flags, "\\SEEN") ? "1" : "0");
  }

  const uint32_t old_stamp = before.Number("MODIFIEDDATE");
  const uint32_t our_stamp = after.Number("MODIFIEDDATE");
  const uint32_t their_stamp = their_row.Number("MODIFIEDDATE");
  // If the replay left their row as it was, their date still fits it. Otherwise the later date
  // wins: from 100, our 120 and their 150 give 150, not the 120 set above.
  if (our_stamp == old_stamp || their_stamp == old_stamp || their_row == *theirs.Slots()[slot].Row) return false;
  theirs.Set(slot, "MODIFIEDDATE", std::to_string(std::max(our_stamp, their_stamp)));
  return true;
}

}  // namespace

TableChanges CompareTables(const IndexTable& before, const IndexTable& after) {
  const TableSlots& old_slots = before.Slots();
  const TableSlots& new_slots = after.Slots();
  TableChanges changes{.LastUidRaised = after.LastUid() != before.LastUid()};

  size_t old_slot = 0;
  size_t new_slot = 0;
  // Row by row up to the given slots of each.
  const auto compare_until = [&](size_t new_end, size_t old_end) {
    for (; new_slot < new_end; ++new_slot) {
      const RowSlot& current = new_slots[new_slot];
      while (old_slot < old_end && old_slots[old_slot].Uid < current.Uid) changes.Removed.push_back(old_slot++);
      if (old_slot == old_end || old_slots[old_slot].Uid != current.Uid) {
        changes.Added.push_back(new_slot);
        continue;
      }
      const RowSlot& previous = old_slots[old_slot];
      if (previous.Row != current.Row && *previous.Row != *current.Row) changes.Changed.push_back({old_slot, new_slot});
      ++old_slot;
    }
    while (old_slot < old_end) changes.Removed.push_back(old_slot++);
  };
  // A chunk that both share holds the same rows in both, and the rows before it in each are those to compare.
  const auto uid = [](const RowSlot& slot) { return slot.Uid; };
  new_slots.ForEachSharedChunk(old_slots, uid, [&](size_t new_first, size_t old_first, size_t count) {
    // As UIDs ascend, rows before the shared chunk in one table cannot match rows after it in the
    // other. If it starts at new slot 10 and old slot 12, those first 10 and 12 rows are compared,
    // then both positions jump past the chunk.
    if (new_slot < new_first || old_slot < old_first) compare_until(new_first, old_first);
    new_slot += count;
    old_slot += count;
  });
  compare_until(new_slots.size(), old_slots.size());
  return changes;
}

std::vector<std::string> ReplayChanges(const IndexTable& before, const IndexTable& after, IndexTable& theirs) {
  const TableChanges changes = CompareTables(before, after);
  std::vector<std::string> stamped_twice;

  for (const size_t removed : changes.Removed) {
    if (const auto slot = theirs.FindId(before.Slots()[removed].Row->Id())) theirs.Remove(*slot);
  }
  for (const auto [old_slot, new_slot] : changes.Changed) {
    const Row& old_row = *before.Slots()[old_slot].Row;
    const Row& new_row = *after.Slots()[new_slot].Row;
    const auto slot = theirs.FindId(old_row.Id());
    if (slot && ReplayRow(old_row, new_row, theirs, *slot)) stamped_twice.emplace_back(new_row.Id());
  }
  for (const size_t added : changes.Added) {
    Row row = *after.Slots()[added].Row;
    if (const auto slot = theirs.FindId(row.Id())) {
      // Their rescan met the item's file before we saved its row.
      if (ReplayRow({}, row, theirs, *slot)) stamped_twice.emplace_back(row.Id());
      continue;
    }
    // They may have given this UID to another row: with ours 41 and their last 43, the row goes in
    // without it.
    if (row.Number("UID") <= theirs.LastUid()) row.Remove("UID");
    theirs.Add(std::move(row));
  }
  // Has to follow the additions: raised earlier, the last UID would make the test above strip the
  // UIDs of our new rows.
  theirs.RaiseLastUid(after.LastUid());
  theirs.Compact();
  return stamped_twice;
}

}  // namespace ombrelin
