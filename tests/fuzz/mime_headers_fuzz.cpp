// The header readers take any bytes, and no value adds a header when it is written.
#include <cstdint>
#include <cstdlib>

#include "formats/mime/header_block.h"
#include "formats/mime/header_collection.h"
#include "formats/mime/header_editing.h"
#include "formats/mime/header_values.h"
#include "formats/mime/recipients.h"

using namespace ombrelin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The results are dropped: these calls show only that the readers get through any bytes.
  GetHeader(text, "To");
  GetHeaderItem(text, "To:");
  RFC822_GetHeaderValueFromBuffer(text, "To:");
  RFC822_GetHeaderValueFromBuffer(text, "", {.JoinSoftBreaks = true});
  RFC822_GetHeaderTagValueFromBufferAsString(text, "a");
  GetHeaderParameterFromBuffer(text, "a=");
  ParseHeaderParameters(text);
  RemoveHeaderFromMessageBuffer(text, "To");
  GetRecipientListAsString(AS_ParseRecipientString(text, RecipientType::To, {.DecodeNames = true}),
                           RecipientFilter::All, RecipientFormat::NameAndAddress);

  // The block starts with the field A and gains To, so exactly two fields must come out. With
  // "x\r\nB: 2" as the text, a line break written as it stands would start a third.
  if (SplitHeaderFields(SetOrAppendHeader("A: 1\r\n\r\n", "To", text)).size() != 2) std::abort();
  HeaderCollection headers;
  headers.Load(text, EncodedWords::Decode);
  // Decoding may turn an encoded word into a line break. Writing may yield fewer fields than were
  // loaded, but not more.
  if (SplitHeaderFields(headers.Serialise()).size() > headers.Headers().size()) std::abort();
  return 0;
}
