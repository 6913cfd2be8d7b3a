/*
 * Picks the card text that a client receives for a contact: the stored text, or a rewrite of it
 * when the configured version or encoded words call for one.
 */
#include "protocols/dav/carddav/contact_vcard.h"

#include "formats/vdata/reformat.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "store/items/item_values.h"

namespace ombrelin {

namespace {

constexpr std::string_view kVersion3 = "3.0";
// Contact files are kept in this version.
constexpr std::string_view kStoredVersion = "2.1";

}  // namespace

std::string_view ServedVCardVersion() { return GetVCARDTargetVersion() >= 3.0 ? kVersion3 : kStoredVersion; }

std::optional<std::string> ReturnVCARDProp(const IndexItem& item) {
  const std::string stored = StoreItem_GetText(item, "PR_BNP_VCARD").value_or("");
  // A text of one character or none counts as no card.
  if (stored.size() <= 1) return std::nullopt;
  std::string uid = StoreItem_GetText(item, "PR_CONTACTUID").value_or("");
  // The item's id stands in for a missing UID, which only the rewrite to 3.0 is given.
  if (uid.empty()) uid = item.Id();
  std::string text = stored;
  if (ServedVCardVersion() == kVersion3) {
    text = ReformatVData(stored, 3.0, uid);
  } else if (Contains(stored, "=?UTF-8?Q?")) {
    text = ReformatVData(stored, 0);
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace ombrelin
