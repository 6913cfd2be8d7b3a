// The answer to one ActiveSync request. A command fills it in:
//
//     AS_Writer xml = response.StartBody("Settings");
//     xml.Status(SettingsStatus::Success);
//     AS_WriteProp(xml, "AccountName", name);
//     response.SetBody(std::move(xml));
//
// A response that is left alone is an empty 200. It belongs to one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/wbxml/activesync_codec.h"
#include "http/handler.h"
#include "protocols/activesync/body_writer.h"
#include "protocols/activesync/request.h"

namespace ombrelin {

inline constexpr std::string_view kWbxmlContentType = "application/vnd.ms-sync.wbxml";
inline constexpr std::string_view kMultipartContentType = "application/vnd.ms-sync.multipart";

/// What the header lines of an answer say. An empty text gives no line.
struct AS_ResponseHeaders {
  std::string ContentType{kWbxmlContentType};
  std::string ContentTransferEncoding;
  std::string TransactionId;
  bool SendServer = true;
  bool SendVersion = true;
};

/// A message with the ActiveSync header lines and `body`.
HttpResponse AS_AppendStandardHeaders(std::string_view status_line, const AS_ResponseHeaders& headers,
                                      std::string body);

/// Always owned by a shared pointer, so that it can be held back (see push/event_response.h).
class AS_HTTPResponse : public std::enable_shared_from_this<AS_HTTPResponse> {
 public:
  /// Cracks the request too.
  explicit AS_HTTPResponse(const MESSAGECOMMANDPACK& command);

  AS_HTTPRequest Request;
  AS_ResponseHeaders Headers;
  /// The namespaces of the command, and the one for names without a prefix. The dispatcher sets both.
  AS_PageSet Pages;
  std::string_view DefaultNamespace;
  /// The id under which the answer is held back; empty otherwise.
  std::string EventId;

  /// Whether the host takes answers that are held back.
  bool IsAsynchronous() const { return handler_ != nullptr; }

  /// A writer with the root element open and the namespaces declared.
  AS_Writer StartBody(std::string_view root) const;

  /// Closes what is still open and makes it the body.
  void SetBody(AS_Writer xml);

  /// A body of nothing but the root and its status.
  template <typename Code>
  void SetStatusBody(std::string_view root, Code status) {
    AS_Writer xml = StartBody(root);
    xml.Status(status);
    SetBody(std::move(xml));
  }

  /// A body that is sent as it is.
  void SetRawBody(std::string bytes, std::string_view content_type);

  /// No body, content type, "Server" or version line: how sent mail and a Sync without news are answered.
  void SetBareAnswer();

  /// A whole message, which is sent instead of everything else.
  void SetPreparedResponse(HttpResponse response);

  /// The prepared response by which clients before 12.1 are told to provision.
  void SetRetryAfterProvision();

  /// Adds a part behind the WBXML, and gives its number for the "Part" element.
  int AddMultipartBody(std::string bytes);

  /// Encodes the body and composes the message, once. `result` counts only with a prepared response.
  HandlerReply ProcessPostResponse(HandlerResult result = HandlerResult::Handled);

  /// The XML of the body, for dumps; also after it has been encoded.
  const std::string& BodyXml() const { return xml_; }

  /// Tells the host that the answer held back is ready. False when the client has gone.
  bool IssueEventResponse() const;

 private:
  std::string ApplyFullResponseBody();
  std::string JoinParts(std::string_view wbxml);

  EventResponseHandler handler_;
  std::string xml_;
  std::string raw_body_;
  std::vector<std::string> parts_;
  /// Rare, and so kept apart: a response that waits is held for minutes, thousands at a time.
  std::unique_ptr<HttpResponse> prepared_;
};

}  // namespace ombrelin
