/*
 * Finds the Windows code page behind a character set name and converts text between two named
 * sets. Names are looked up, without regard to case, in a map that is built from one table at
 * first use. A conversion decodes the bytes of the source code page to wide text and encodes that
 * in the target code page, so no pair of sets needs code of its own. The appending form wraps the
 * plain one and falls back to the unconverted bytes, so its caller gets some text either way.
 */
#include "foundation/charsets.h"

#include <unordered_map>

#include "foundation/strings.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

struct CodePageNames {
  int CodePage;
  // A name cannot itself hold a blank, since the lookup map is filled by splitting at each one.
  std::string_view Names;  // separated by blanks
};

// One row for each code page, with the names that lead to it. Related names may lead to different
// pages: CP819 gives 1252, while ISO-8859-1 gives 28591. No row may use code page 0, which is the
// answer for an unknown name. Case does not matter when a name is added, as the map ignores it.
constexpr CodePageNames kCodePages[] = {
    {65001, "CP65001 UTF8 UTF-8"},
    {1200, "CP1200 UTF16LE UTF-16LE UCS-2LE UTF16 UTF-16 UCS-2"},
    {1201, "CP1201 UTF16BE UTF-16BE UCS-2BE unicodeFFFE"},
    {12000, "CP12000 UTF32LE UTF-32LE UTF32 UTF-32 UCS-4LE"},
    {12001, "CP12001 UTF32BE UTF-32BE UCS-4BE"},
    {20127, "ANSI_X3.4-1968 ANSI_X3.4-1986 ASCII CP367 IBM367 ISO-IR-6 ISO646-US ISO_646.IRV:1991 US US-ASCII CSASCII"},
    {1252, "CP819 IBM819 CP1252 MS-ANSI WINDOWS-1252"},
    {28591, "ISO-8859-1 ISO-IR-100 ISO8859-1 ISO_8859-1 ISO_8859-1:1987 L1 LATIN1 CSISOLATIN1"},
    {1250, "CP1250 MS-EE WINDOWS-1250"},
    {1251, "CP1251 MS-CYRL WINDOWS-1251"},
    {1253, "CP1253 MS-GREEK WINDOWS-1253"},
    {1254, "CP1254 MS-TURK WINDOWS-1254"},
    {1255, "CP1255 MS-HEBR WINDOWS-1255"},
    {1256, "CP1256 MS-ARAB WINDOWS-1256"},
    {1257, "CP1257 WINBALTRIM WINDOWS-1257"},
    {1258, "CP1258 WINDOWS-1258"},
    {850, "850 CP850 IBM850 CSPC850MULTILINGUAL"},
    {862, "862 CP862 IBM862 CSPC862LATINHEBREW DOS-862"},
    {866, "866 CP866 IBM866 CSIBM866"},
    {154, "CP154 CYRILLIC-ASIAN PT154 PTCP154 CSPTCP154"},
    {1133, "CP1133 IBM-CP1133"},
    {874, "CP874 WINDOWS-874"},
    {51932, "CP51932 MS51932 WINDOWS-51932 euc-jp"},
    {932,
     "CP932 MS932 SHIFFT_JIS SHIFFT_JIS-MS SJIS SJIS-MS SJIS-OPEN SJIS-WIN WINDOWS-31J WINDOWS-932 CSWINDOWS31J "
     "shift_jis shift-jis"},
    {50221, "CP50221 ISO-2022-JP ISO-2022-JP-MS ISO2022-JP ISO2022-JP-MS MS50221 WINDOWS-50221 csISO2022JP"},
    {936, "CP936 GBK MS936 WINDOWS-936 gb2312"},
    {950, "CP950 BIG5 BIG-5 BIG-FIVE"},
    {949, "CP949 UHC EUC-KR ks_c_5601-1987"},
    {1361, "CP1361 JOHAB"},
    {437, "437 CP437 IBM437 CSPC8CODEPAGE437"},
    {737, "CP737 ibm737"},
    {775, "CP775 IBM775 CSPC775BALTIC"},
    {852, "852 CP852 IBM852 CSPCP852"},
    {853, "CP853"},
    {855, "855 CP855 IBM855 CSIBM855"},
    {857, "857 CP857 IBM857 CSIBM857"},
    {858, "CP858 IBM00858"},
    {860, "860 CP860 IBM860 CSIBM860"},
    {861, "861 CP-IS CP861 IBM861 CSIBM861"},
    {863, "863 CP863 IBM863 CSIBM863"},
    {864, "CP864 IBM864 CSIBM864"},
    {865, "865 CP865 IBM865 CSIBM865"},
    {869, "869 CP-GR CP869 IBM869 CSIBM869"},
    {1125, "CP1125"},
    {37, "IBM037"},
    {500, "IBM500"},
    {708, "ASMO-708"},
    {720, "DOS-720"},
    {870, "IBM870"},
    {875, "cp875"},
    {1026, "IBM1026"},
    {1047, "IBM01047"},
    {1140, "IBM01140"},
    {1141, "IBM01141"},
    {1142, "IBM01142"},
    {1143, "IBM01143"},
    {1144, "IBM01144"},
    {1145, "IBM01145"},
    {1146, "IBM01146"},
    {1147, "IBM01147"},
    {1148, "IBM01148"},
    {1149, "IBM01149"},
    {10000, "macintosh"},
    {10001, "x-mac-japanese"},
    {10002, "x-mac-chinesetrad"},
    {10003, "x-mac-korean"},
    {10004, "x-mac-arabic"},
    {10005, "x-mac-hebrew"},
    {10006, "x-mac-greek"},
    {10007, "x-mac-cyrillic"},
    {10008, "x-mac-chinesesimp"},
    {10010, "x-mac-romanian"},
    {10017, "x-mac-ukrainian"},
    {10021, "x-mac-thai"},
    {10029, "x-mac-ce"},
    {10079, "x-mac-icelandic"},
    {10081, "x-mac-turkish"},
    {10082, "x-mac-croatian"},
    {20000, "x-Chinese_CNS"},
    {20001, "x-cp20001"},
    {20002, "x_Chinese-Eten"},
    {20003, "x-cp20003"},
    {20004, "x-cp20004"},
    {20005, "x-cp20005"},
    {20105, "x-IA5"},
    {20106, "x-IA5-German"},
    {20107, "x-IA5-Swedish"},
    {20108, "x-IA5-Norwegian"},
    {20261, "x-cp20261"},
    {20269, "x-cp20269"},
    {20273, "IBM273"},
    {20277, "IBM277"},
    {20278, "IBM278"},
    {20280, "IBM280"},
    {20284, "IBM284"},
    {20285, "IBM285"},
    {20290, "IBM290"},
    {20297, "IBM297"},
    {20420, "IBM420"},
    {20423, "IBM423"},
    {20424, "IBM424"},
    {20833, "x-EBCDIC-KoreanExtended"},
    {20838, "IBM-Thai"},
    {20866, "koi8-r"},
    {20871, "IBM871"},
    {20880, "IBM880"},
    {20905, "IBM905"},
    {20924, "IBM00924"},
    {20936, "x-cp20936"},
    {20949, "x-cp20949"},
    {21025, "cp1025"},
    {21866, "koi8-u"},
    {28592, "iso-8859-2 iso8859-2 latin2"},
    {28593, "iso-8859-3 iso8859-3 latin3"},
    {28594, "iso-8859-4 iso8859-4 latin4"},
    {28595, "iso-8859-5 iso8859-5"},
    {28596, "iso-8859-6 iso8859-6"},
    {28597, "iso-8859-7 iso8859-7"},
    {28598, "iso-8859-8 iso8859-8"},
    {28599, "iso-8859-9 iso8859-9 latin5"},
    {28603, "iso-8859-13 iso8859-13 latin7"},
    {28605, "iso-8859-15 iso8859-15 latin9 latin-9"},
    {29001, "x-Europa"},
    {38598, "iso-8859-8-i iso8859-8-i"},
    {50225, "iso-2022-kr iso2022-kr"},
    {50227, "x-cp50227"},
    {51936, "EUC-CN"},
    {52936, "hz-gb-2312"},
    {54936, "GB18030"},
    {57002, "x-iscii-de"},
    {57003, "x-iscii-be"},
    {57004, "x-iscii-ta"},
    {57005, "x-iscii-te"},
    {57006, "x-iscii-as"},
    {57007, "x-iscii-or"},
    {57008, "x-iscii-ka"},
    {57009, "x-iscii-ma"},
    {57010, "x-iscii-gu"},
    {57011, "x-iscii-pa"},
};

/// An unnamed character set is UTF-8.
std::string_view CharsetOrUTF8(std::string_view charset) { return charset.empty() ? "UTF-8" : charset; }

}  // namespace

int GetCodePageFromCharsetName(std::string_view name) {
  // Built once, on the first call, which C++ also guarantees when several threads arrive together.
  // The keys are views, not copies, so they have to point into the literals of `kCodePages`, which
  // last as long as the program.
  static const auto by_name = [] {
    std::unordered_map<std::string_view, int, HashNoCase, EqualNoCase> map;
    for (const auto& [code_page, names] : kCodePages) {
      // `emplace` keeps what is already there, so if a name stood in two rows, the earlier row
      // would win.
      for (const std::string_view one : SplitDelimitedString(names, ' ')) map.emplace(one, code_page);
    }
    return map;
  }();
  const auto found = by_name.find(name);
  // The whole name has to match apart from case; nothing is trimmed and no part of a name is
  // tried.
  return found == by_name.end() ? 0 : found->second;
}

std::optional<std::string> ConvertCharset(std::string_view from_charset, std::string_view text,
                                          std::string_view to_charset) {
  from_charset = CharsetOrUTF8(from_charset);
  to_charset = CharsetOrUTF8(to_charset);
  // Only the names are compared, before any lookup, so a set that the table does not hold can
  // still be copied to itself, and its bytes are not checked. UTF8 and UTF-8 differ as names: they
  // pass this line and go through the decoder and encoder, both with 65001.
  if (EqualsNoCase(from_charset, to_charset)) return std::string(text);

  const int from = GetCodePageFromCharsetName(from_charset);
  const int to = GetCodePageFromCharsetName(to_charset);
  // One unknown name is enough to give up, before any of the text is decoded.
  if (from == 0 || to == 0) return std::nullopt;
  // Either half may fail. Without wide text there is nothing to encode, so `wide` is tested before
  // it is read.
  const auto wide = DecodeCodePage(text, from);
  return wide ? EncodeCodePage(*wide, to) : std::nullopt;
}

bool ConvertCharsetStringAppend(std::string_view from_charset, std::string_view text, std::string& result,
                                std::string_view to_charset) {
  // Nothing to convert, and nothing to copy twice.
  if (EqualsNoCase(CharsetOrUTF8(from_charset), CharsetOrUTF8(to_charset))) {
    // An empty source name reaches this branch too when the target is UTF-8, because both names
    // were defaulted for the comparison.
    result += text;
    return true;
  }
  const auto converted = ConvertCharset(from_charset, text, to_charset);
  // Both arms are views, so the choice makes no further copy; `converted` holds the bytes until
  // they are appended. The answer alone tells the two cases apart.
  result += converted ? std::string_view(*converted) : text;
  return converted.has_value();
}

}  // namespace ombrelin
