#include "store/index/table/index_table.h"

#include <map>

#include <gtest/gtest.h>

#include "foundation/strings.h"
#include "store/index/table/table_changes.h"

namespace ombrelin {
namespace {

IndexItemPropertyContainer Row(std::string_view id, std::string_view subject) {
  IndexItemPropertyContainer row;
  row.Set("ID", id);
  row.Set("SUBJECT", subject);
  return row;
}

// The cache weighs each table by this count, which is kept as rows change rather than walked.
size_t Walked(const IndexTable& table) {
  size_t bytes = 0;
  for (const RowSlot& slot : table.Slots()) bytes += slot.Row ? 160 + slot.Row->MemoryUse() : 0;
  return bytes;
}

TEST(IndexTable, KeepsItsMemoryUseThroughEveryChange) {
  IndexTable table;
  for (int row = 0; row < 20; ++row) table.Add(Row("m" + std::to_string(row), std::string(row * 10, 's')));
  EXPECT_EQ(table.MemoryUse(), Walked(table));

  IndexTable copy(table);
  copy.Set(3, "SUBJECT", std::string(300, 'x'));
  copy.Set(4, "TO", "jo@example.test");
  copy.Unset(5, "SUBJECT");
  copy.Remove(6);
  copy.Add(Row("new", "a subject"));
  EXPECT_EQ(copy.MemoryUse(), Walked(copy));
  copy.Compact();
  EXPECT_EQ(copy.MemoryUse(), Walked(copy));
  EXPECT_EQ(table.MemoryUse(), Walked(table));
}

// Each row's UID, ID and subject, in the order of its slots.
std::vector<std::string> Contents(const IndexTable& table) {
  std::vector<std::string> rows;
  for (const RowSlot& slot : table.Slots()) {
    if (slot.Row) rows.push_back(Concat(std::to_string(slot.Uid), " ", slot.Row->Id(), " ", slot.Row->Text("SUBJECT")));
  }
  return rows;
}

// Whether every row is found by its UID and by its ID, at its slot.
void ExpectFound(const IndexTable& table) {
  for (size_t slot = 0; slot < table.Slots().size(); ++slot) {
    const RowSlot& place = table.Slots()[slot];
    if (!place.Row) continue;
    EXPECT_EQ(table.FindUid(place.Uid), slot);
    EXPECT_EQ(table.FindId(place.Row->Id()), slot);
    EXPECT_EQ(table.FindProperty("SUBJECT", place.Row->Text("SUBJECT")), slot);
  }
}

// Slots lie in chunks of 256 that a copy shares until it changes one: the changes here fall on the chunks' edges.
TEST(IndexTable, ACopyChangedAtTheEdgesOfItsChunksLeavesTheOriginalAsItWas) {
  IndexTable table;
  for (uint32_t uid = 2; uid <= 2000; uid += 2) {
    IndexItemPropertyContainer row = Row("m" + std::to_string(uid), "s" + std::to_string(uid));
    row.Set("UID", std::to_string(uid));
    table.Add(std::move(row));
  }
  ASSERT_TRUE(table.FindProperty("SUBJECT", "s2"));  // a lookup built before the copy, which the copy shares
  const std::vector<std::string> original = Contents(table);

  IndexTable copy(table);
  EXPECT_TRUE(copy.EditedSlots().empty());
  for (const size_t slot : {0, 255, 256, 511, 512, 999}) copy.Set(slot, "SUBJECT", "changed");
  copy.Set(767, "ID", "renamed");
  for (const size_t slot : {254, 257, 768}) copy.Remove(slot);
  for (const uint32_t uid : {1, 511, 2001}) {  // the second splits a full chunk
    IndexItemPropertyContainer row = Row("n" + std::to_string(uid), "added");
    row.Set("UID", std::to_string(uid));
    ASSERT_TRUE(copy.Add(std::move(row)));
  }
  EXPECT_EQ(copy.EditedSlots().size(), 10u);
  copy.Compact();
  EXPECT_EQ(copy.MemoryUse(), Walked(copy));

  EXPECT_EQ(Contents(table), original);
  EXPECT_EQ(table.MemoryUse(), Walked(table));
  ExpectFound(table);
  EXPECT_EQ(table.FindId("renamed"), std::nullopt);
  EXPECT_EQ(table.FindProperty("SUBJECT", "changed"), std::nullopt);
  EXPECT_EQ(copy.RowCount(), 1000u);
  EXPECT_EQ(copy.FindId("m510"), std::nullopt);
  EXPECT_EQ(copy.FindId("m1538"), std::nullopt);
  EXPECT_TRUE(copy.FindId("n511"));
  for (size_t slot = 0; slot < copy.Slots().size(); ++slot) {
    EXPECT_EQ(copy.FindUid(copy.Slots()[slot].Uid), slot);
    EXPECT_EQ(copy.FindId(copy.Slots()[slot].Row->Id()), slot);
  }

  const TableChanges changes = CompareTables(table, copy);
  EXPECT_EQ(changes.Removed, (std::vector<size_t>{254, 257, 768}));
  EXPECT_EQ(changes.Changed.size(), 7u);
  EXPECT_EQ(changes.Added.size(), 3u);

  // A copy of the copy counts none of its rows as its own, and changes none of the copy's.
  IndexTable second(copy);
  EXPECT_TRUE(second.EditedSlots().empty());
  const std::vector<std::string> first_copy = Contents(copy);
  second.Set(0, "SUBJECT", "again");
  second.Remove(1);
  second.Compact();
  EXPECT_EQ(Contents(copy), first_copy);
  EXPECT_EQ(second.EditedSlots(), std::vector<size_t>{0});
}

}  // namespace
}  // namespace ombrelin
