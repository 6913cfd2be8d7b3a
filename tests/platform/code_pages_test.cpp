/*
 * Checks that text survives the way into and out of a code page, and what becomes of text that
 * does not fit.
 */
#include "platform/code_pages.h"

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

TEST(CodePages, ConvertBothWays) {
  // Page 50221 switches character sets by escape sequences, so the encoder must switch back at the
  // end to give the same bytes.
  const struct {
    int CodePage;
    std::string_view Bytes;
    std::u16string_view Text;
  } cases[] = {
      {kCodePageAnsi, "\x80", u"€"}, {28591, "\xE9", u"é"},      {28605, "\xA4", u"€"},
      {1251, "\xC6", u"Ж"},          {20866, "\xF6", u"Ж"},      {850, "\x82", u"é"},
      {932, "\x93\xFA", u"日"},      {936, "\xC8\xD5", u"日"},   {949, "\xC7\xD1", u"한"},
      {950, "\xA4\xE9", u"日"},      {10000, "\x8E", u"é"},      {50221, "\x1B$BF|\x1B(B", u"日"},
      {1201, "\x20\xAC", u"€"},      {54936, "\xC8\xD5", u"日"}, {kCodePageUtf8, "😀", u"😀"},
  };
  for (const auto& [code_page, bytes, text] : cases) {
    EXPECT_EQ(DecodeCodePage(bytes, code_page), text) << code_page;
    EXPECT_EQ(EncodeCodePage(text, code_page), bytes) << code_page;
  }
}

TEST(CodePages, WhatDoesNotFitIsReplaced) {
  EXPECT_EQ(EncodeCodePage(u"a日", 1252), "a?");
  // The stray byte and the cut-off two-byte sequence each become a single replacement character.
  EXPECT_EQ(ToUtf8(ToUtf16("a\xC0z\xE2\x82")), "a\uFFFDz\uFFFD");
  EXPECT_FALSE(DecodeCodePage("a", 12345));
}

}  // namespace
}  // namespace ombrelin
