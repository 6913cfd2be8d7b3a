#include "protocols/activesync/request.h"

#include <charconv>

#include "formats/wbxml/activesync_codec.h"
#include "formats/wbxml/tag_scanner.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "http/request_record.h"
#include "protocols/activesync/device/device_cache_manager.h"
#include "protocols/activesync/request_dumps.h"

namespace ombrelin {
namespace {

std::string_view MailboxOfLogin(std::string_view login) {
  if (Contains(login, "@")) return TerminateAtChar(login, '@');
  return GetDelimitedItemEx(login, Contains(login, "/") ? "/" : "\\", 2).value_or(login);
}

// 0 for a text that is no number.
double ToVersion(std::string_view text) {
  double version = 0;
  std::from_chars(text.data(), text.data() + text.size(), version, std::chars_format::fixed);
  return version;
}

}  // namespace

bool RequiresWBXMLProcessing(std::string_view content_type) {
  return ContainsNoCase(content_type, "wbxml") || ContainsNoCase(content_type, "vnd.ms-sync");
}

AS_HTTPRequest::AS_HTTPRequest(const MESSAGECOMMANDPACK& command)
    : Login(command.Mailbox), Line(CrackRequest(command.RequestURI)) {
  Identity.Postoffice = command.Postoffice;
  Identity.Mailbox = command.TargetMailbox.empty() ? MailboxOfLogin(Login) : command.TargetMailbox;
  Identity.DeviceId = Line.DeviceId;
  client_version_ = Line.ClientVersion.value_or(client_version_);
  CrackHeaders(command);
  device_ = DeviceCacheManager::Cache().getCacheForDevice(Identity);
  if (IsToBeDumped(*this)) {
    Debug = HTTP_Debug(GetDeviceLoggingSubDir(Identity), true, TimeStamp);
    DumpRequestSummary(*this, command.Headers);
  }
}

void AS_HTTPRequest::CrackHeaders(const MESSAGECOMMANDPACK& command) {
  const auto header = [&](std::string_view name) { return command.Header(name).value_or(""); };
  ContentType = header("Content-Type");
  ProtocolVersion = header("MS-ASProtocolVersion");
  UserAgent = header("User-Agent");
  AcceptLanguage = header("Accept-Language");
  TransactionId = header("X-TransactionID");
  Host = header("Host");
  if (!ProtocolVersion.empty()) client_version_ = ToVersion(ProtocolVersion);
  if (std::string key = header("X-MS-PolicyKey"); !key.empty()) Line.PolicyKey = std::move(key);
  if (header("MS-ASAcceptMultiPart") == "T") Line.AcceptMultipart = true;
}

std::optional<std::string_view> AS_HTTPRequest::GetArgument(std::string_view name) const {
  const auto found = Line.Arguments.find(name);
  if (found == Line.Arguments.end()) return std::nullopt;
  return found->second;
}

std::string AS_HTTPRequest::getClientVersionAsString() const {
  return ProtocolVersion.empty() ? Printf("%g", client_version_) : ProtocolVersion;
}

bool AS_HTTPRequest::ApplyCodePage(std::string_view data) {
  if (data.empty() || !RequiresWBXMLProcessing(ContentType)) {
    body_ = data;
    return true;
  }
  auto xml = WBXML_To_XML(data);
  if (xml) body_ = std::move(*xml);
  return xml.has_value();
}

XmlNode AS_HTTPRequest::Root() {
  if (!std::exchange(parsed_, true) && MSXML_CreateDOMInstance(kNoXmlLibraryMessage)) {
    const bool has_nul = body_.find('\0') != npos;
    document_ = has_nul ? XmlDocument::Parse(ReplaceCharacter(body_, '\0', ' ')) : XmlDocument::Parse(body_);
  }
  return document_ ? document_->Root() : XmlNode();
}

XmlNode AS_HTTPRequest::Root(std::string_view name) {
  const XmlNode root = Root();
  return root.Name() == name ? root : XmlNode();
}

std::optional<std::string> AS_HTTPRequest::ElementBytes(std::string_view name) const {
  return FindElementBytes(body_, name);
}

void AS_HTTPRequest::ReleaseBeforeWaiting() {
  document_.reset();
  std::string().swap(body_);
  Line.Arguments.clear();
}

void AS_HTTPRequest::OutputDebug(std::string_view label, AfterDump after) {
  if (!Debug.IsEnabled()) return;
  const bool both = !Identity.Mailbox.empty() && !label.empty();
  Debug.OutputDebug(both ? Concat(Identity.Mailbox, "-", label) : Identity.Mailbox, after);
}

}  // namespace ombrelin
