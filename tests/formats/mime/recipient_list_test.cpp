/*
 * Tests that AddRecipient takes one address per call, bare or in SMTP brackets, and appends it to
 * the list's text in bracketed form.
 */
#include "formats/mime/recipient_list.h"

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

TEST(RecipientList, TakesOneRecipientForEachAddressUpToItsMaximum) {
  RecipientList list;
  for (const char* address : {"", "[]", "a@x.test];[SF:po/jo", "[SMTP:a@x.test];[SF:po/jo]", "[SMTP:a@x.test"}) {
    EXPECT_EQ(AddRecipient(list, address), AddRecipientResult::Unusable) << address;
  }
  EXPECT_EQ(AddRecipient(list, "a@x.test", 2), AddRecipientResult::Added);
  EXPECT_EQ(AddRecipient(list, "[SMTP:b@x.test]", 2), AddRecipientResult::Added);
  // The third argument caps the whole list, so this sound address is refused too.
  EXPECT_EQ(AddRecipient(list, "c@x.test", 2), AddRecipientResult::TooMany);
  EXPECT_EQ(list.Text, "[SMTP:a@x.test];[SMTP:b@x.test]");
}

}  // namespace
}  // namespace ombrelin
