// Decoders take any bytes, and undo what the encoders make of them.
#include <cstdint>
#include <cstdlib>

#include "foundation/base64.h"
#include "foundation/encoded_words.h"
#include "foundation/folder_name_coding.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "foundation/url_coding.h"
#include "foundation/xml_text.h"

using namespace ombrelin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // These results are dropped, since arbitrary bytes need not be valid in any of the encodings.
  // The checks below encode first, so there the decoder must give back exactly what went in.
  FromBase64(text);
  QP_Decode(text, Underscore::IsSpace);
  RemoveQPMarkup(text);
  DecodeURLHexChars(text);
  URL_Decode(text);
  Encode7BitToBitToUTF8(text);

  if (FromBase64(ToWrappedBase64(text)) != text) std::abort();
  if (QP_Decode(Encode_QuotedPrintable(text, {.EncodeZeroBytes = true, .LineLength = 72})) != text) std::abort();
  if (DecodeURLHexChars(EncodeDataInURLAsHexChars(text)) != text) std::abort();
  if (URL_Decode(String_URLEncode(text)) != text) std::abort();
  // The cut at 100 bytes may split a character, so validation comes after it. The round trip is
  // compared with the cleaned name, not with the raw input.
  const std::string name = RemoveCharacters(UTF8_Validate(text.substr(0, 100)), "/");
  if (Encode7BitToBitToUTF8(EncodeUTF8To7Bit_Ex(name)) != name) std::abort();
  return 0;
}
