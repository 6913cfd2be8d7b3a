#include "foundation/strings.h"

#include <gmock/gmock.h>

#include "foundation/html_text.h"
#include "foundation/printf.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(Strings, SearchIgnoresCaseAndNeverFindsNothing) {
  EXPECT_EQ(stristr("\\answered \\seen", "SEEN"), 11U);
  EXPECT_EQ(stristr("abc", ""), npos);
  EXPECT_EQ(stristr("abc", "c", 9), npos);
  EXPECT_EQ(FindAfterSubString("HOST: \t a", "host:", kBlanks), "a");
  EXPECT_EQ(SkipHeaderWhiteSpaceEx(" \r\n\tvalue"), "value");
  EXPECT_EQ(SkipHeaderWhiteSpaceEx(" \r\nNext:"), "\r\nNext:");
}

TEST(Strings, QuotesAndEscapesHideWhatTheyHold) {
  const std::pair<std::string_view, size_t> cases[] = {
      {R"(CN="a:b":x)", 8}, {R"(CN=a\:b:x)", 7}, {R"(CN="a\":b":x)", 10}, {R"(CN="a:b)", npos}, {"", npos},
  };
  for (const auto& [text, at] : cases) EXPECT_EQ(FindOutsideQuotes(text, ":;"), at) << text;
}

TEST(Strings, TextBetweenMarkers) {
  constexpr std::string_view kTag = R"(<R LASTUID="x0000002A">)";
  EXPECT_EQ(GetSubStringEx(kTag, "LASTUID=\"", "\"")->Rest, ">");
  EXPECT_EQ(GetSubString(kTag, "LASTUID=\"", "\"", 4), "x000");
  EXPECT_FALSE(GetSubStringEx(kTag, "LASTUID=\"", "\"", 4, IfTooLong::Fail));
  EXPECT_EQ(GetSubString("[]a]", "[", "]"), "]a");
  EXPECT_FALSE(GetSubString("[", "[", "]"));
  EXPECT_FALSE(ReturnSubStringEx("a=rest", "a=", ";")->Closed);
  EXPECT_EQ(GetTaggedString("<a></a>", "<a>", "</a>")->Value, "");
}

TEST(Strings, DelimitedLists) {
  EXPECT_EQ(GetNumDelimitedItemsEx("a,,c,d", ","), 4);
  EXPECT_EQ(GetNumDelimitedItemsEx("", ","), 0);
  EXPECT_EQ(GetDelimitedItemEx("aANDbandc", "and", 3, Case::Insensitive), "c");
  EXPECT_FALSE(GetDelimitedItemEx("a,b", ",", 3));
  EXPECT_THAT(SplitDelimitedString("a,b,,d", ',', 2), ElementsAre("a", "b,,d"));
  EXPECT_THAT(GetNamedProperyMap(R"(uri="/a,b=c", nc=1, bare)", ','),
              ElementsAre(Pair("nc", "1"), Pair("uri", "/a,b=c")));

  std::string list = "Seen;x;SEEN;;y";
  EXPECT_TRUE(RemoveDelimitedItem(list, "seen", ";"));
  EXPECT_EQ(list, "x;;y");
}

TEST(Strings, ReplacedTextIsLookedAtAgainOnlyWhereAskedAndAllowed) {
  EXPECT_EQ(ReplaceMultipleStrings("<&>", {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}}), "&lt;&amp;&gt;");
  for (const auto& [settings, expected] : {std::pair("", "a//b"), std::pair("UseBufferAppendMode = 0", "a/b")}) {
    const Sandbox box(settings);
    std::string text = "a////b";
    stringReplace(text, "//", "/", {.Rescan = true});
    EXPECT_EQ(text, expected);
    EXPECT_EQ(stringReplace(text, "a", "aa", {.Rescan = true}), 1);
  }
}

TEST(Strings, NumbersAndCuts) {
  EXPECT_EQ(ToInt(" -12x"), -12);
  EXPECT_EQ(ToInt("99999999999999999999"), INT32_MAX);
  EXPECT_FALSE(ParseInteger("12x"));
  EXPECT_EQ(CutUtf8("a€b", 3), "a");
  EXPECT_EQ(Printf("%ld %lu %08lx %d%% %s %.1f", -1, -1, -2, true, std::string_view("ab", 1), 12.1),
            "-1 4294967295 fffffffe 1% a 12.1");
  EXPECT_EQ(Printf("%s %d", "too few"), "%s %d");
}

TEST(HtmlText, ConvertsBothWays) {
  EXPECT_EQ(ConvertTextToHTML("a<b & c\r\nd"), "a&lt;b &amp; c<br>d");
  EXPECT_EQ(ConvertHtmlToText("<head>no</head><BODY x=1>a<BR/><pre>&amp;lt;</pre><p id=1>&euro; < 2</body>no"),
            "a\r\n&lt;\r\n€ < 2");
}

}  // namespace
}  // namespace ombrelin
