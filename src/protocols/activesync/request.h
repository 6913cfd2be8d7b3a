// One ActiveSync request, cracked and decoded. It refers to nothing of the host's, so it can outlive the call that
// brought it. Belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "http/transaction_dump.h"
#include "protocols/activesync/request_line.h"
#include "sync/state_paths.h"

namespace ombrelin {

class DeviceCache;
struct MESSAGECOMMANDPACK;

class AS_HTTPRequest {
 public:
  /// Reads the URI and the headers, and finds the device's state.
  explicit AS_HTTPRequest(const MESSAGECOMMANDPACK& command);

  /// Whose mailbox is served, and to which device.
  DeviceIdentity Identity;
  std::string Login;
  /// The command, device type, arguments and options. Policy key and multipart flag include what the headers say.
  AS_RequestLine Line;

  std::string ProtocolVersion;  ///< Empty without the header.
  std::string ContentType;
  std::string UserAgent;
  std::string AcceptLanguage;
  std::string TransactionId;
  std::string Host;

  /// No two requests of a process have the same. It names the dump files.
  std::int64_t TimeStamp = UniqueTimeStamp();
  /// Enabled when this request is dumped.
  HTTP_Debug Debug;

  std::string RequestId() const { return std::to_string(TimeStamp); }

  /// The URL argument with exactly this name.
  std::optional<std::string_view> GetArgument(std::string_view name) const;

  /// 14.0 when the client named no version.
  double getClientVersionAsDouble() const { return client_version_; }
  std::string getClientVersionAsString() const;

  bool UserAgentIsAppleDevice() const { return UserAgent.starts_with("Apple-"); }

  /// Stays in memory for as long as the request does.
  DeviceCache& Device() const { return *device_; }

  /// Takes the body, decoding it when the content type says WBXML. False when it cannot be decoded.
  [[nodiscard]] bool ApplyCodePage(std::string_view data);

  /// XML text without prefixes, or what was sent when that was not WBXML. Empty without a body.
  const std::string& Body() const { return body_; }

  /// The body's root element, parsed on first use; null when the body is not XML. Texts are as the device sent them,
  /// except that a NUL has become a blank.
  XmlNode Root();

  /// The same, but null also when the root has another name.
  XmlNode Root(std::string_view name);

  /// The text of the body's first element of that name, NULs included. This is how MIME is read.
  std::optional<std::string> ElementBytes(std::string_view name) const;

  /// Frees what a request that is going to wait no longer reads: the body, whose nodes all become invalid, and the
  /// URL's arguments, which only commands that never wait look up.
  void ReleaseBeforeWaiting();

  /// Writes `Debug` to the device's dump directory.
  void OutputDebug(std::string_view label = {}, AfterDump after = AfterDump::Clear);

 private:
  void CrackHeaders(const MESSAGECOMMANDPACK& command);

  double client_version_ = 14.0;
  std::shared_ptr<DeviceCache> device_;
  std::string body_;
  bool parsed_ = false;
  std::optional<XmlDocument> document_;
};

/// Whether a body of this content type travels as WBXML.
bool RequiresWBXMLProcessing(std::string_view content_type);

}  // namespace ombrelin
