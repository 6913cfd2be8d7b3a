/*
 * Decides whether a request may proceed, and records on what ground and with which access level.
 * GetResourceAuthorization first checks the credentials, if any were offered, then parses the
 * request and finds the resource it addresses. From there a caller with a valid login goes to
 * AuthorizeUser and one without credentials to AuthorizeStranger. Both end either in Grant, which
 * writes the ground and the level into the command, or in a refusal that writes neither.
 */
#include "access/authorization.h"

#include "access/credentials.h"
#include "access/published_calendars.h"
#include "access/resources.h"
#include "foundation/debug_log.h"
#include "http/autodiscover_schema.h"
#include "http/configuration.h"
#include "http/reloadable_settings.h"
#include "platform/ascii.h"
#include "store/folders/folder_access.h"

namespace ombrelin {
namespace {

AuthResult Grant(MESSAGECOMMANDPACK& command, AccessGrant ground, std::string access_level) {
  command.Grant = ground;
  command.Resource.AccessLevel = std::move(access_level);
  return AuthResult::Granted;
}

AuthResult RefusePublishedCalendar(const MESSAGECOMMANDPACK& command) {
  DebugLog(
      "TQ-IXXXX: [%ld] Access to ICS file denied as mailbox does not allow anonymous connections to ICS resources.\r\n",
      command.ConnectionId);
  return AuthResult::Refused;
}

bool IsOwnMailbox(const MESSAGECOMMANDPACK& command) {
  // Postoffice and mailbox must both match, as two postoffices can each have a mailbox "jo". A
  // resource of the postoffice itself is nobody's own mailbox.
  return !IsPostofficeResource(command.Resource) &&
         EqualsNoCase(command.Resource.ResourcePostoffice, command.Postoffice) &&
         EqualsNoCase(command.Resource.ResourceMailbox, command.Mailbox);
}

AuthResult AuthorizeUser(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  const AccessGrant ground = attributes.IsActiveSync ? AccessGrant::ActiveSyncLogin : AccessGrant::Login;
  const TQ_RESOURCE& resource = command.Resource;
  // No rights are looked up in these two cases. The owner leaves here, so the published calendar
  // test below concerns other users.
  if (resource.ResourceText.empty() || IsOwnMailbox(command)) return Grant(command, ground, "F");

  // A login does not open a calendar that is closed to anonymous callers. When it is open, the
  // mask serves merely as this test, and the user's level still comes from CALDAV_HasAccess.
  if (resource.ResourceKind == URLPrefixKind::WebCal && WEBCAL_GetAnonyousAuthMask(command).empty()) {
    return RefusePublishedCalendar(command);
  }
  if (const auto rights = CALDAV_HasAccess(command.Postoffice, command.Mailbox, resource)) {
    return Grant(command, ground, *rights);
  }
  DebugLog("TQ-IXXXX: [%ld] Valid credentials supplied, but access to %s as %s was denied.\r\n", command.ConnectionId,
           resource.ResourceText, command.Mailbox);
  return AuthResult::Refused;
}

AuthResult AuthorizeStrangerWithoutResource(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  // Autodiscovery goes without a login only if it is enabled, is not set to require one, and the
  // body does not ask for the MobileSync schema.
  if (attributes.IsAutodiscover && AutoDiscoverEnabled() && !AutoDiscoverRequiresAuthentication() &&
      AutoDiscover_GetAcceptableSchema(command.Body) != AutodiscoverSchema::MobileSync) {
    DebugLog("TQ-IXXXX: [%ld] Access to resource did not require authentication.\r\n", command.ConnectionId);
    return Grant(command, AccessGrant::Autodiscover, "F");
  }
  DebugLog("TQ-IXXXX: [%ld] Access to resource requires authentication.\r\n", command.ConnectionId);
  return AuthResult::Refused;
}

AuthResult AuthorizeStranger(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  const TQ_RESOURCE& resource = command.Resource;
  if (resource.ResourceText.empty()) return AuthorizeStrangerWithoutResource(attributes, command);

  if (resource.ResourceKind == URLPrefixKind::WebCal) {
    // Here the mask itself becomes the access level, and an empty one means that the calendar is
    // not published.
    const std::string rights = WEBCAL_GetAnonyousAuthMask(command);
    return rights.empty() ? RefusePublishedCalendar(command) : Grant(command, AccessGrant::WebCal, rights);
  }
  // The stranger takes on the anonymous mailbox of the resource's own postoffice, so that shares
  // are looked up as for a user. These names stay in the command even when the answer is a
  // refusal.
  command.Mailbox = kAnonymousMailbox;
  command.Postoffice = resource.ResourcePostoffice;
  if (const auto rights = CALDAV_HasAccess(command.Postoffice, command.Mailbox, resource)) {
    return Grant(command, AccessGrant::AnonymousShare, *rights);
  }
  DebugLog("TQ-IXXXX: [%ld] Access to resource as anonymous user denied.\r\n", command.ConnectionId);
  return AuthResult::Refused;
}

std::optional<std::string> OfferedCredentials(const MESSAGECOMMANDPACK& command) {
  // The comparison is with the whole header, so "Bearer" followed by a token still goes to
  // validation. A bare "Bearer" with tokens disallowed counts as no credentials, and the caller is
  // treated as a stranger.
  auto credentials = command.Header("Authorization");
  // Some clients open with a bare "Bearer" to learn whether tokens are wanted.
  if (credentials == "Bearer" && !AllowTokenAuthentication()) return std::nullopt;
  return credentials;
}

}  // namespace

AuthResult GetResourceAuthorization(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  ServiceAuth_Clear(command);
  command.CommandName = "AUTH";

  const auto credentials = OfferedCredentials(command);
  if (credentials) {
    // The service is told from the URI because the attributes are not parsed until further down.
    const std::string_view service = IsActiveSyncRequest(command.RequestURI) ? kActiveSyncService : kHTTPMailService;
    const AuthResult result = ValidateCredential(*credentials, command, service);
    // A failed login ends the request here. It never falls back to a stranger's rights, even where
    // a stranger would be let in, and the attributes stay as the caller passed them.
    if (result != AuthResult::Granted) return result;
  }

  attributes.ParseRequest(command);
  // DAV paths take no part in the resource lookup below and are closed to callers without
  // credentials.
  if (attributes.IsDAVPath) return credentials ? AuthorizeUser(attributes, command) : AuthResult::Refused;

  auto resource = GetResourceFromRequest(command, attributes);
  if (!resource) {
    DebugLog("TQ-IXXXX: [%ld] Could not get resource from request %s\r\n", command.ConnectionId, command.RequestURI);
    return AuthResult::Refused;
  }
  command.Resource = std::move(*resource);
  return credentials ? AuthorizeUser(attributes, command) : AuthorizeStranger(attributes, command);
}

}  // namespace ombrelin
