/*
 * Tests parsing a recipient line into a RecipientSet and writing that set back as text. The set is
 * ordered by address and holds an address once, whatever the case of its letters. Filters and
 * formats apply only on output, so one set can serve several of them.
 */
#include "formats/mime/recipients.h"

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

std::string Rewritten(std::string_view text, RecipientFormat format, const RecipientParseOptions& options = {}) {
  return GetRecipientListAsString(AS_ParseRecipientString(text, RecipientType::To, options), RecipientFilter::All,
                                  format);
}

TEST(Recipients, ComeOnceEachInAddressOrder) {
  for (const auto& [text, expected] : {
           // An address without a name still gets the blank before its bracket.
           std::pair{R"("Zed, Jo" <z@x.test>, a@x.test)", R"( <a@x.test>;"Zed, Jo" <z@x.test>)"},
           {R"("A"<a@x.test>; "B \" <;" <b@x.test> (note), A@X.TEST)", R"("A" <a@x.test>;"B \" <;" <b@x.test>)"},
           {"\r\n Jo <jo@local> ,nobody,, undisclosed-recipients:;", R"("Jo" <jo@local>)"},
           {"<>, \"open", ""},
       }) {
    EXPECT_EQ(Rewritten(text, RecipientFormat::NameAndAddress), expected);
  }
}

TEST(Recipients, Options) {
  const std::string_view text = "=?utf-8?Q?J=C3=B6?= <z@x.test>, Al <a@x.test>, 555";
  EXPECT_EQ(Rewritten(text, RecipientFormat::DisplayName, {.DecodeNames = true}), "Al;Jö");
  EXPECT_EQ(Rewritten(text, RecipientFormat::Address, {.MaxCount = 1}), "z@x.test");
  EXPECT_EQ(Rewritten(text, RecipientFormat::Address, {.AcceptAnyAddress = true}), "555;a@x.test;z@x.test");
}

TEST(Recipients, AreFilteredByType) {
  RecipientSet all = AS_ParseRecipientString("t@x.test", RecipientType::To);
  all.merge(AS_ParseRecipientString("b@x.test, t@x.test", RecipientType::Bcc));
  all.merge(AS_ParseRecipientString("f@x.test", RecipientType::From));
  EXPECT_EQ(GetRecipientListAsString(all, RecipientFilter::ToCcAndBcc, RecipientFormat::Smtp),
            "[SMTP:b@x.test];[SMTP:t@x.test]");
  EXPECT_EQ(GetRecipientListAsString(all, RecipientFilter::Bcc, RecipientFormat::Address), "b@x.test");
}

TEST(Recipients, AnAddressCannotAddASpoolEntry) {
  for (const bool accept_any : {false, true}) {
    // "];[" would close the entry and open another, so the address is dropped even if any address
    // is accepted.
    EXPECT_EQ(Rewritten("<a@x.test];[SF:po/boss>, b@x.test", RecipientFormat::Smtp, {.AcceptAnyAddress = accept_any}),
              "[SMTP:b@x.test]");
  }
}

}  // namespace
}  // namespace ombrelin
