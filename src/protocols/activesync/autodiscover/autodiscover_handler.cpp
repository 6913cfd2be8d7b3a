#include "protocols/activesync/autodiscover/autodiscover_handler.h"

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "http/reloadable_settings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/autodiscover/answer_files.h"
#include "protocols/activesync/autodiscover/built_answers.h"
#include "protocols/activesync/request_dumps.h"
#include "protocols/activesync/response.h"

namespace ombrelin {
namespace {

struct Answer {
  std::string Body;
  HandlerResult Result = HandlerResult::Handled;
};

std::optional<MailboxDetails> CallersAccount(const MESSAGECOMMANDPACK& command, std::string_view address) {
  auto account = GetMailboxDetailsFromEMailAddress(address);
  const bool own = account && !command.Mailbox.empty() && EqualsNoCase(account->Mailbox, command.Mailbox) &&
                   EqualsNoCase(account->Postoffice, command.Postoffice);
  return own ? account : std::nullopt;
}

std::optional<RequestedAddress> AutoDiscover_ExtractEmailFromRequest(const MESSAGECOMMANDPACK& command,
                                                                     const XmlDocument& request) {
  const std::string address = request.Select("Autodiscover/Request/EMailAddress").Text();
  if (address.empty()) {
    DebugLog("AutoDiscover request does not have an email address.\n");
    return std::nullopt;
  }
  const auto sides = SplitOnce(address, "@");
  if (!sides) {
    DebugLog("Email address (%s) in AutoDiscover request does not contain an @ symbol.\n", address);
    return std::nullopt;
  }
  return RequestedAddress{address, std::string(sides->first), std::string(sides->second),
                          CallersAccount(command, address)};
}

Answer ChooseAnswer(const MESSAGECOMMANDPACK& command) {
  const std::string_view request_text = command.Body;
  const auto request = XmlDocument::Parse(request_text);
  if (!request) {
    DebugLog("AutoDiscover request parse failure.\n");
    return {AutoDiscover_Error(AutodiscoverError::InvalidRequest)};
  }
  const Answer not_served{AutoDiscover_Error(AutodiscoverError::NotServed)};
  const AutodiscoverSchema schema = AutoDiscover_GetAcceptableSchema(request_text);
  if (schema == AutodiscoverSchema::MobileSync && !ActiveSyncEnabled()) return not_served;

  const auto address = AutoDiscover_ExtractEmailFromRequest(command, *request);
  if (auto custom = AutoDiscover_CustomResponse(schema, address.value_or(RequestedAddress())))
    return {std::move(*custom)};
  if (schema == AutodiscoverSchema::Other) {
    DebugLog("Unhandled AcceptableResponseSchema: %s\n",
             request->Select("Autodiscover/Request/AcceptableResponseSchema").Text());
    return not_served;
  }
  if (!AutodiscoverBestGuessEnabled()) return not_served;
  return {schema == AutodiscoverSchema::Outlook ? AutoDiscover_outlook(address) : AutoDiscover_mobilesync(address),
          address ? HandlerResult::Handled : HandlerResult::Failed};
}

HandlerReply AutoDiscover_MsgPOST(const MESSAGECOMMANDPACK& command) {
  HTTP_Debug dump(GetDeviceLoggingSubDir({.DeviceId = "_autodiscover"}), AutoDiscoverDebugEnabled());
  dump.Dump("Request", command.Body, "XML");
  DebugLog("Received AutoDiscover Request.\r\nHeaders:\r\n%s\r\nData:\r\n%s\n", command.RequestURI, command.Body);

  const Answer answer = ChooseAnswer(command);
  DebugLog("Sending AutoDiscover Response:\r\n%s\n", answer.Body);
  std::string message = AS_AppendStandardHeaders(kHttpOk, {.ContentType = "text/xml"}, answer.Body).Text();

  dump.WriteDebugParam_String("URI", command.RequestURI);
  dump.OutputDebug("Debug");
  dump.Dump("Response", answer.Body, "XML");
  dump.Dump("Response", message);
  return {answer.Result, std::move(message)};
}

}  // namespace

HandlerReply AutoDiscover_ProcessMessage(RequestAttributes& /*attributes*/, MESSAGECOMMANDPACK& command) {
  const bool addressed =
      StartsWithNoCase(command.HostName, "autodiscover.") || StartsWithNoCase(command.RequestURI, "/Autodiscover");
  if (!addressed || !AutoDiscoverEnabled()) return HandlerResult::NotHandled;

  if (command.HasMethod("POST")) {
    command.CommandName = "POST";
    return AutoDiscover_MsgPOST(command);
  }
  if (command.HasMethod("GET")) {
    command.CommandName = "GET";
    return {HandlerResult::Handled, AutoDiscover_MsgPOST(command).Text};
  }
  return HandlerResult::NotHandled;
}

}  // namespace ombrelin
