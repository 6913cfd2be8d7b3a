/*
 * Looks up the mailbox's option and the zone it names inside one guard, so an error in either
 * gives nothing.
 */
#include "store/items/mailbox_time_zone.h"

#include "foundation/errors.h"
#include "providers/options.h"

namespace ombrelin {

std::optional<TQ_VCAL_TZ> VCAL_GetMailboxTimeZone(std::string_view postoffice, std::string_view mailbox) {
  return Guarded(std::nullopt,
                 [&] { return VCAL_GetNamedTimeZone(MailBoxSetting_GetProperty(postoffice, mailbox, "TimeZone")); });
}

}  // namespace ombrelin
