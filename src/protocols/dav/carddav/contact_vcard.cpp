#include "protocols/dav/carddav/contact_vcard.h"

#include "formats/vdata/reformat.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "store/items/item_values.h"

namespace ombrelin {

std::optional<std::string> ReturnVCARDProp(const IndexItem& item) {
  const std::string stored = StoreItem_GetText(item, "PR_BNP_VCARD").value_or("");
  if (stored.size() <= 1) return std::nullopt;
  const double version = GetVCARDTargetVersion();
  std::string uid = StoreItem_GetText(item, "PR_CONTACTUID").value_or("");
  if (uid.empty()) uid = item.Id();
  std::string text = stored;
  if (version >= 3.0) {
    text = ReformatVData(stored, static_cast<int>(version), uid);
  } else if (Contains(stored, "=?UTF-8?Q?")) {
    text = ReformatVData(stored, 0);
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace ombrelin
