/*
 * Pins the exact text of the URL coders and of the folder-name coding, which is checked in both
 * directions. The URL coders differ in what they escape, in hex case and in how they treat broken
 * escapes, so one can't replace another.
 */
#include "foundation/url_coding.h"

#include <gtest/gtest.h>

#include "foundation/folder_name_coding.h"

namespace ombrelin {
namespace {

TEST(UrlCoding, Encoders) {
  EXPECT_EQ(EncodeDataInURLAsHexChars("a b/c@d_é.-~\t"), "a%20b%2Fc%40d_%C3%A9.-~%09");
  EXPECT_EQ(EncodeURLHexChars("a/b.c_é~", PathCharacters::Encode), "a%2fb%2ec%5f%c3%a9~");
  EXPECT_EQ(String_URLEncode("a/b\\c.d-e f"), "a/b\\c.d-e%20f");
  EXPECT_EQ(EncodePathAsHREF("\\Sent Items//a&b/"), "/Sent%20Items/a%26b");
}

TEST(UrlCoding, Decoders) {
  // %#66; is a decimal code, here B, and its semicolon may be absent, as after %#67. Escapes
  // without a usable number stay as written.
  EXPECT_EQ(DecodeURLHexChars("%41%c3%A9+%#66;%#67x%zz%#;%4"), "Aé+BCx%zz%#;%4");
  EXPECT_EQ(DecodeURLHexChars("%2541"), "%41");
  EXPECT_EQ(URL_Decode("a+%41%zzb%42"), "a+AzzbB");
  EXPECT_EQ(URL_Decode("a%4"), "a%4");
}

TEST(FolderNameCoding, NamesSurviveBothWays) {
  // A run from & to - holds base64 of UTF-16 with a comma in place of the slash: ü is 00 FC, which
  // gives APw.
  for (const auto& [name, stored] : {std::pair{"Sent Items", "Sent Items"},
                                     {"Entwürfe", "Entw&APw-rfe"},
                                     {"台北", "&U,BTFw-"},
                                     {"日本語", "&ZeVnLIqe-"},
                                     {"R&D + ü&", "R&-D + &APw-&-"},
                                     {"a_b%", "a&AF8-b&ACU-"},
                                     {"😀-", "&2D3eAA--"}}) {
    EXPECT_EQ(EncodeUTF8To7Bit(name), stored);
    EXPECT_EQ(Encode7BitToBitToUTF8(stored), name);
  }
}

TEST(FolderNameCoding, GivesNoSeparator) { EXPECT_EQ(EncodeUTF8To7Bit("a/b\\c"), "a-b&AFw-c"); }

TEST(FolderNameCoding, EveryUnderscoreCanStayLiteral) {
  for (const char* name : {"_", "_Docs", "Docs_", "a__b"}) EXPECT_EQ(EncodeUTF8To7Bit_Ex(name), name);
  EXPECT_EQ(EncodeUTF8To7Bit_Ex("ü_ü"), "&APw-_&APw-");
  EXPECT_EQ(Encode7BitToBitToUTF8("&APw-_&APw-"), "ü_ü");
}

}  // namespace
}  // namespace ombrelin
