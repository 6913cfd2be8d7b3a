#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/charsets.h"
#include "foundation/encoded_words.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "foundation/transfer_encoding.h"

namespace ombrelin {
namespace {

using namespace std::string_literals;
using TextPair = std::pair<std::string_view, std::string_view>;

std::string EveryByte() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(Base64, AgreesWithTheExamplesOfRfc4648) {
  for (const auto& [data, text] : {TextPair{"", ""},
                                   {"f", "Zg=="},
                                   {"fo", "Zm8="},
                                   {"foo", "Zm9v"},
                                   {"foob", "Zm9vYg=="},
                                   {"fooba", "Zm9vYmE="},
                                   {"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(ToBase64(data), text);
    EXPECT_EQ(FromBase64(text), data);
  }
}

TEST(Base64, SkipsWhiteSpaceAndRefusesAnythingElse) {
  EXPECT_EQ(FromBase64("Zm\r\n9v Yg=\r\n=\r\n"), "foob");
  EXPECT_EQ(FromBase64("Zm9vYg"), "foob");
  for (const char* bad : {"Zm9v!", "Z", "Z===", "Zg=", "Zm8==", "Zm9v=", "Zg==Zg==", "=", "Zm\xff"}) {
    EXPECT_EQ(FromBase64(bad), std::nullopt) << bad;
  }
}

// A text that comes in pieces decodes as the whole would, wherever it is cut.
TEST(Base64, DecodesATextInPiecesCutAnywhere) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"Zm9vYmFy", "foobar"},     {"Zm\r\n9v Yg=\r\n=\r\n", "foob"}, {"Zm9vYg", "foob"},
      {"Zm9vYmE=", "fooba"},      {"Zm9v!", std::nullopt},           {"Zg=", std::nullopt},
      {"Zg==Zg==", std::nullopt}, {"Zm9vY", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      std::string data;
      Base64Decoder decoder(data);
      const bool first = decoder.Add(text.substr(0, cut));
      const bool second = decoder.Add(text.substr(cut));
      const bool decoded = first && second && decoder.Finish();
      EXPECT_EQ(decoded ? std::optional(data) : std::nullopt, expected) << text << " cut at " << cut;
    }
  }
}

// Long texts are encoded several groups at a time: every length up to ten such steps, against a reading of the bits
// six at a time.
TEST(Base64, EncodesEveryLengthAsDigitsOfSixBits) {
  constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string bytes = EveryByte();
  for (size_t length = 0; length <= 60; ++length) {
    const std::string data = bytes.substr(length * 37 % 196, length);
    std::string expected;
    for (size_t bit = 0; bit < data.size() * 8; bit += 6) {
      unsigned digit = 0;
      for (size_t at = bit; at < bit + 6; ++at) {
        const bool set = at < data.size() * 8 && (static_cast<unsigned char>(data[at / 8]) >> (7 - at % 8) & 1);
        digit = digit << 1 | (set ? 1 : 0);
      }
      expected += kDigits[digit];
    }
    expected.append((4 - expected.size() % 4) % 4, '=');
    EXPECT_EQ(ToBase64(data), expected) << length;
    EXPECT_EQ(FromBase64(ToWrappedBase64(data)), data) << length;
  }
}

TEST(Base64, WrapsAt72Characters) {
  const std::string text = ToWrappedBase64(EveryByte());
  EXPECT_EQ(text.find("\r\n"), 72u);
  EXPECT_EQ(MIMEUtility_RemoveWrapping(text), ToBase64(EveryByte()));
  EXPECT_EQ(FromBase64(text), EveryByte());
}

TEST(QuotedPrintable, EncodesAsItsOptionsSay) {
  EXPECT_EQ(Encode_QuotedPrintable("a=b ?_\t\xc3\xa9\r\nc"), "a=3Db =3F=5F=09=C3=A9\r\nc");
  EXPECT_EQ(Encode_QuotedPrintable("a b", {.UnderscoreForSpace = true}), "a_b");
  EXPECT_EQ(Encode_QuotedPrintableString("a\r\nb"), "a=0D=0Ab");
  EXPECT_EQ(Encode_QuotedPrintable("a\0b"s), "a");
  EXPECT_EQ(Encode_QuotedPrintable("a\0b"s, {.EncodeZeroBytes = true}), "a=00b");
  EXPECT_EQ(Encode_QuotedPrintable("abcdef\r\nab=c", {.LineLength = 5}), "abcd=\r\nef\r\nab=\r\n=3Dc");
  EXPECT_EQ(Encode_QuotedPrintable("abcdef", {.LineLength = 5, .FoldWithSpace = true}), "abcd=\r\n ef");
}

TEST(QuotedPrintable, DecodesAndKeepsWhatIsNoEscape) {
  for (const auto& [text, data] : {TextPair{"=41=\r\nB", "AB"},
                                   {"a=\nb=c3=A9", "ab\xc3\xa9"},
                                   {"a=4", "a=4"},
                                   {"=zz=", "=zz="},
                                   {"a_b_c", "a_b_c"}}) {
    EXPECT_EQ(QP_Decode(text), data);
  }
  EXPECT_EQ(QP_Decode("a_bc", Underscore::IsSpace), "a bc");
}

TEST(TransferEncoding, ConvertsBetweenKnownEncodingsOnly) {
  const auto printable = MIMEUtility_Convert_Encoding(ToBase64(EveryByte()), "BASE64", "Quoted-Printable");
  ASSERT_TRUE(printable);
  EXPECT_EQ(DecodeTransferEncoding(*printable, "quoted-printable"), EveryByte());
  EXPECT_EQ(MIMEUtility_Convert_Encoding("foo", "7Bit", "base64"), "Zm9v");
  EXPECT_EQ(MIMEUtility_Convert_Encoding("a\r\nb", "base64", "Base64"), "a\r\nb");
  EXPECT_FALSE(MIMEUtility_Convert_Encoding("a", "x-uuencode", ""));
  EXPECT_FALSE(MIMEUtility_Convert_Encoding("a", "", "x-uuencode"));
  EXPECT_EQ(DecodeTransferEncoding("not base64!", "base64"), "not base64!");
}

TEST(Charsets, NamesAndConversions) {
  for (const auto& [name, code_page] : {std::pair{"utf-8", 65001},
                                        {"cp65001", 65001},
                                        {"Latin1", 28591},
                                        {"iso-2022-jp", 50221},
                                        {"euc-kr", 949},
                                        {"klingon", 0},
                                        {"", 0}}) {
    EXPECT_EQ(GetCodePageFromCharsetName(name), code_page) << name;
  }
  EXPECT_EQ(ConvertCharset("windows-1252", "\x80\xe9"), "€é");
  EXPECT_EQ(ConvertCharset("", "мир", "koi8-r"), "\xcd\xc9\xd2");
  EXPECT_EQ(ConvertCharset("utf-8", "é", "UTF-16"), "\xe9\0"s);
  EXPECT_EQ(ConvertCharset("klingon", "\xff", "KLINGON"), "\xff");

  std::string text = "a";
  EXPECT_FALSE(ConvertCharsetStringAppend("klingon", "\xff", text));
  EXPECT_EQ(text, "a\xff");
}

TEST(EncodedWords, Decoding) {
  for (const auto& [text, plain] : {
           TextPair{"=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?= <k@dkuug.dk>", "Keld Jørn Simonsen <k@dkuug.dk>"},
           {"(=?ISO-8859-1?Q?a?= b)", "(a b)"},
           {"(=?ISO-8859-1?Q?a?=\r\n  =?ISO-8859-1?Q?b?=)", "(ab)"},
           {"(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", "(a b)"},
           {"\r\n =?utf-8*de?b?w6Q=?=", "ä"},
           {"=?utf-8?Q?=C3=A4?=", "ä"},
           {"a=?utf-8?B?!!?=b", "ab"},
           {"=?klingon?Q?=E4?=", "\xe4"},
           {"=?klingon?Q?plain?=", "plain"},
           {"=?ISO-8859-1?Q?\xe9t\xe9?=", "été"},
           {"is x=? or =?utf-8?Q?y?=", "is x=? or y"},
           {"=?utf-8?Q?open", "=?utf-8?Q?open"},
           {"=?", "=?"},
       }) {
    EXPECT_EQ(RemoveQPMarkup(text), plain);
  }
  EXPECT_EQ(DecodeEncodedWords("=?UTF-8?Q?=C3=A4_b=5F?=", {.Decode = false}), "=C3=A4 b=5F");
  EXPECT_EQ(DecodeEncodedWords("=?UTF-8?Q?a=5Fb?=", {.UnderscoreRule = true}), "a b");
  EXPECT_EQ(DecodeEncodedWords("ä =?UTF-8?Q?=C3=A4?=", {.TargetCharset = "latin1", .ConvertPlain = true}), "\xe4 \xe4");
  EXPECT_EQ(DecodeEncodedWords("=?UTF-8?Q?caf\xc3\xa9?=", {.TargetCharset = "latin1"}), "caf\xe9");
}

TEST(EncodedWords, OnlyNonAsciiTextIsEncoded) {
  EXPECT_EQ(QPEncodeBufferToString("a b?"), "a b?");
  EXPECT_EQ(QPEncodeBufferToString("é b?\r\n"), "=?UTF-8?Q?=C3=A9_b=3F=0D=0A?=");
}

}  // namespace
}  // namespace ombrelin
