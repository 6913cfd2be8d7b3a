#include "store/index/table/index_table.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ombrelin
