#include "http/request_record.h"

#include <algorithm>

#include "formats/mime/header_values.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "http/arriving_body.h"
#include "http/logs/log_text.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr std::string_view kHeaderBlockEnd = "\r\n\r\n";
constexpr size_t kMaxHostNameLength = 512;
constexpr size_t kMaxVerbLength = 19;
constexpr size_t kMaxVersionLength = 10;

struct AgentMark {
  std::string_view Text;
  ClientFamily Family;
};

// A later match overrides an earlier one.
constexpr AgentMark kAgentMarks[] = {
    {" Lightning/", ClientFamily::Lightning},
    {" Sunbird/", ClientFamily::Sunbird},
    {"ZideOne/", ClientFamily::ZideOne},
    {"Z1HttpConnection/", ClientFamily::ZideOne},
    {"iPhone/", ClientFamily::Apple},
    {"IOS/", ClientFamily::Apple},
    {"Funambol BlackBerry Plug-in", ClientFamily::FunambolBlackBerry},
    {"Funambol Android Sync Client", ClientFamily::FunambolAndroid},
    {"OS X/", ClientFamily::Apple},
};

std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

void SetUserAgent(MESSAGECOMMANDPACK& command) {
  const std::string agent = command.Header("User-Agent").value_or("");
  if (agent == "RIM") command.ClientKind = ClientFamily::Rim;
  for (const AgentMark& mark : kAgentMarks) {
    if (ContainsNoCase(agent, mark.Text)) command.ClientKind = mark.Family;
  }
}

void PreProcessHeaders(MESSAGECOMMANDPACK& command) {
  if (const auto host = command.Header("Host")) {
    command.HostName = host->substr(0, kMaxHostNameLength);
  } else {
    WriteStandardOutput("Unable to determine the host name using host headers.");
  }
  SetUserAgent(command);
}

void SplitRequest(std::string_view request, MESSAGECOMMANDPACK& command, int64_t arrived_apart = 0) {
  const size_t marker = request.find(kHeaderBlockEnd);
  if (marker == npos) return;
  const std::string_view headers = request.substr(0, marker + kHeaderBlockEnd.size());
  const std::string_view body = request.substr(headers.size());

  const auto announced = GetHeaderItem(headers, "Content-Length:");
  command.ContentLength = announced ? std::max<int64_t>(ToInt64(*announced), 0) : std::ssize(body) + arrived_apart;
  command.Body = body.substr(0, static_cast<size_t>(command.ContentLength));

  if (headers.size() > kMaxHeaderBlockLength) return;
  command.Headers = headers;
  // A login in the URL serves nothing and would reach every log that names the URL.
  command.RequestURI = WithoutURLCredentials(GetDelimitedItemEx(FirstLine(headers), " ", 2).value_or(""));
}

}  // namespace

std::optional<std::string> MESSAGECOMMANDPACK::Header(std::string_view name) const {
  const auto value = GetHeaderItem(Headers, Concat(name, ":"));
  if (!value) return std::nullopt;
  return std::string(Trim(*value));
}

bool MESSAGECOMMANDPACK::HasMethod(std::string_view method) const { return StartsWithNoCase(Headers, method); }

MESSAGECOMMANDPACK InitMessageCommandPack(std::string_view request) { return InitMessageCommandPack(request, {}, 0); }

MESSAGECOMMANDPACK InitMessageCommandPack(std::string_view headers, std::string body, int64_t arrived) {
  MESSAGECOMMANDPACK command;
  command.ServiceTag = "HTTP-IIS";
  command.ConnectionId = CurrentThreadId();
  command.StartTime = TQ_TimeStamp();
  command.StartClock = TickCount();
  SplitRequest(headers, command, arrived);
  if (!body.empty()) {
    body.resize(std::min(body.size(), static_cast<size_t>(command.ContentLength)));
    command.Body = std::move(body);
  }
  PreProcessHeaders(command);
  return command;
}

bool MESSAGECOMMANDPACK::IsBodyComplete() const {
  return (StoredBody ? StoredBody->Received() : static_cast<int64_t>(Body.size())) >= ContentLength;
}

void ServiceAuth_Clear(MESSAGECOMMANDPACK& command) {
  command.Mailbox.clear();
  command.Postoffice.clear();
  command.TargetMailbox.clear();
  command.AuthAccount.clear();
  command.AuthScheme.clear();
  command.AuthState = CredentialState::None;
  command.AuthorizationResult = AuthResult::Refused;
  command.Grant = AccessGrant::NotAsked;
  command.Resource = {};
}

bool MESSAGECOMMANDPACK::AllowsKeepAlive() const {
  const auto version = GetHTTPVersion(Headers);
  const auto options = Header("Connection").value_or("");
  const auto names = [&](std::string_view option) {
    return std::ranges::any_of(SplitDelimitedString(options, ','),
                               [&](std::string_view given) { return EqualsNoCase(Trim(given), option); });
  };
  if (version == "1.1") return !names("close");
  return version == "1.0" && names("keep-alive");
}

RequestVerb CrackRequestVerb(std::string_view headers) {
  const std::string_view line = FirstLine(headers);
  const std::string_view verb = TerminateAtChar(line, ' ');
  const std::string_view rest = TrimLeft(line.substr(verb.size()), " ");
  return {verb, rest.starts_with('"') ? TerminateAtChar(rest.substr(1), '"') : TerminateAtChar(rest, ' ')};
}

std::optional<std::string_view> GetHTTPVerb(std::string_view headers) {
  const size_t blank = headers.find(' ');
  if (blank == 0 || blank > kMaxVerbLength) return std::nullopt;
  return headers.substr(0, blank);
}

std::optional<std::string_view> GetHTTPVersion(std::string_view headers) {
  const auto version = GetSubStringEx(headers, " HTTP/", "\r\n", kMaxVersionLength, IfTooLong::Fail);
  if (!version) return std::nullopt;
  return version->Value;
}

bool AgentRequiresRefresh(const MESSAGECOMMANDPACK& command) {
  const ClientFamily family = command.ClientKind;
  return family != ClientFamily::ZideOne && family != ClientFamily::Apple && family != ClientFamily::Rim;
}

bool PreserveURIs(const MESSAGECOMMANDPACK& command) { return command.ClientKind == ClientFamily::Rim; }

}  // namespace ombrelin
