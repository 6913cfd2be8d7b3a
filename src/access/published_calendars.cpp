/*
 * Works out what an anonymous caller may do with a published calendar: the server's setting
 * decides first, then the mailbox's, then whether a GET or HEAD names a published file.
 * WEBCAL_GetAnonyousAuthMask turns the mode into an access letter.
 */
#include "access/published_calendars.h"

#include "http/configuration.h"
#include "http/url_scheme.h"
#include "providers/options.h"

namespace ombrelin {

PublishMode WEBCAL_GetAuthenticationMode(const MESSAGECOMMANDPACK& command) {
  // Any value but 0 ends the search, so a server set to None (3) overrules a mailbox set to Full
  // (2).
  if (const int server_mode = GetPublishAccessMode()) return static_cast<PublishMode>(server_mode);
  const TQ_RESOURCE& resource = command.Resource;
  if (resource.ResourceKind != URLPrefixKind::WebCal) return PublishMode::None;

  const std::string owner = MailboxScopeText(resource.ResourcePostoffice, resource.ResourceMailbox);
  if (const int own_mode = GetOptionValue(OptionScope::Mailbox, owner, "Publish Access Mode")) {
    return static_cast<PublishMode>(own_mode);
  }
  // Only fetching: a REPORT on the file's URL would search the calendar itself.
  const bool is_fetch = command.HasMethod("GET") || command.HasMethod("HEAD");
  return is_fetch && WEBCAL_GetFileNameFromRequest(command.RequestURI) ? PublishMode::Read : PublishMode::None;
}

std::string WEBCAL_GetAnonyousAuthMask(const MESSAGECOMMANDPACK& command) {
  if (!WEBCAL_IsCalendarRequest(command.RequestURI)) return {};
  switch (WEBCAL_GetAuthenticationMode(command)) {
    case PublishMode::Read:
      return "R";
    case PublishMode::Full:
      return "F";
    default:
      return {};
  }
}

}  // namespace ombrelin
