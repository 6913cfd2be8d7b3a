// The vCard and vCalendar tree: loading, lookups and rewriting for each version.
#include <cstdint>

#include "formats/vdata/property_encoding.h"
#include "formats/vdata/reformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ombrelin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const double version : {2.0, 2.1, 3.0}) ReformatVData(text, version, "uid");

  VDataReader reader;
  // The calls below use the root without a check, so input that does not load ends here.
  if (!reader.LoadFromBuffer(text)) return 0;
  reader.GetPropA("VEVENT.UID");
  reader.Root()->FindPropertyByTypes("TEL", "HOME FAX", VTypeMatch::SameSet);
  reader.Root()->FindLabelledProperty("X-ABLabel", "Anniversary", "X-ABDATE");
  reader.Root()->GetGroupedLabel("item1");
  // Elements that are not properties give null and are passed over. Serialising comes after the
  // loop, so the writer meets the tree as the change of encoding left it.
  for (VDataElement* element : reader.GenerateElementTable()) {
    if (VDataProperty* property = element->AsProperty()) ReformatProperty(*property, VEncoding::Base64);
  }
  reader.Serialize(3.0);
  return 0;
}
