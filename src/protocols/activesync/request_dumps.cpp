#include "protocols/activesync/request_dumps.h"

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "http/logs/log_text.h"
#include "http/reloadable_settings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/request.h"

namespace ombrelin {
namespace {

enum class DumpFilter { DeviceId = 1, Mailbox = 2, Postoffice = 3, Login = 4 };

constexpr std::string_view kPasswordTag = "<Password";
constexpr std::string_view kMask = "********";

bool DebugCriteriaMatches(const AS_HTTPRequest& request) {
  switch (static_cast<DumpFilter>(DebugFilterMode())) {
    case DumpFilter::DeviceId:
      return ContainsNoCase(request.Identity.DeviceId, DebugFilterText());
    case DumpFilter::Mailbox:
      return ContainsNoCase(request.Identity.Mailbox, DebugFilterText());
    case DumpFilter::Postoffice:
      return ContainsNoCase(request.Identity.Postoffice, DebugFilterText());
    case DumpFilter::Login:
      return ContainsNoCase(request.Login, DebugFilterText());
  }
  return true;
}

std::string DumpPath(const AS_HTTPRequest& request, std::string_view suffix) {
  const std::string name = Concat(request.RequestId(), "-", request.Identity.Mailbox, suffix);
  return JoinPath(GetDeviceLoggingSubDir(request.Identity), GetValidFilesystemString(name));
}

bool CommandTakesPasswords(const AS_HTTPRequest& request) {
  return EqualsAnyNoCase(request.Line.Command, {"Settings", "Search", "ItemOperations"});
}

bool HasPassword(const AS_HTTPRequest& request) {
  return CommandTakesPasswords(request) && Contains(request.Body(), kPasswordTag);
}

std::string WithoutPasswords(std::string_view xml) {
  const auto document = XmlDocument::Parse(xml);
  if (!document) return std::string(xml.substr(0, xml.find(kPasswordTag)));
  for (XmlNode password : document->SelectAll("//Password[not(ancestor::Password)]")) password.SetText(kMask);
  return document->Xml();
}

}  // namespace

std::string GetDeviceLoggingSubDir(const DeviceIdentity& device) {
  std::string owner;
  if (!device.Mailbox.empty())
    owner = Concat(device.Mailbox, device.Postoffice.empty() ? "" : "@", device.Postoffice, "-");
  const std::string id = device.DeviceId.empty() ? "Unspecified" : GetSafeDeviceId(device.DeviceId);
  return JoinPath(initActiveSyncLogDirectory(), GetValidFilesystemString(owner + id));
}

bool IsToBeDumped(const AS_HTTPRequest& request) {
  return ActiveSyncLogTransactions() && DebugCriteriaMatches(request);
}

void DumpFile(const AS_HTTPRequest& request, std::string_view suffix, std::string_view content) {
  if (request.Debug.IsEnabled()) WriteDumpFile(DumpPath(request, suffix), content);
}

void DumpRequestSummary(const AS_HTTPRequest& request, std::string_view headers) {
  std::string text = "Variables\r\n---------\r\n";
  const auto add = [&](std::string_view label, std::string_view value) {
    text += Concat(label, LogField(value), "\r\n");
  };
  add("Cmd: ", request.Line.Command);
  add("DeviceId: ", request.Identity.DeviceId);
  add("DeviceType: ", request.Line.DeviceType);
  add("Login: ", request.Login);
  add("TransactionID: ", request.TransactionId);
  add("Mailbox: ", request.Identity.Mailbox);
  add("Postoffice: ", request.Identity.Postoffice);
  add("User: ", request.Line.User);
  add("Client Version (MS-ASProtocolVersion): ", request.getClientVersionAsString());
  add("SaveInSent: ", request.Line.SaveInSent ? "1" : "0");
  add("MultipartResponse: ", request.Line.AcceptMultipart ? "1" : "0");
  text += "\r\nArguments\r\n---------\r\n";
  for (const auto& [name, value] : request.Line.Arguments) add(LogField(name) + ": ", value);
  text += "\r\n\r\nHeaders\r\n-------\r\n";
  DumpFile(request, "-Request.TXT", text + WithoutCredentials(headers));
}

void DumpRawBody(const AS_HTTPRequest& request, std::string_view data) {
  if (!request.Debug.IsEnabled()) return;
  const bool undecoded = !data.empty() && request.Body().empty();
  if (HasPassword(request) || (undecoded && CommandTakesPasswords(request))) return;
  const std::string path = DumpPath(request, "-Request.WBXML");
  WriteDumpFile(path, data, DumpCreation::OnlyWhenAbsent);
  DebugLog("Processing Request: %s\n", path);
}

void DumpDecodedBody(const AS_HTTPRequest& request) {
  if (!request.Debug.IsEnabled()) return;
  DumpFile(request, "-Request.XML", HasPassword(request) ? WithoutPasswords(request.Body()) : request.Body());
}

void DumpRefusal(const AS_HTTPRequest& request, std::string_view error) {
  WriteDumpFile(DumpPath(request, "-Request.XML"), XmlWriter().Element("error", error).Finish());
}

}  // namespace ombrelin
