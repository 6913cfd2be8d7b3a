// The one way to write an HTTP response.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ombrelin {

struct MESSAGECOMMANDPACK;

// The common status lines; any other is passed as a literal.
inline constexpr std::string_view kHttpOk = "HTTP/1.1 200 OK\r\n";
inline constexpr std::string_view kHttpCreated = "HTTP/1.1 201 Created\r\n";
inline constexpr std::string_view kHttpMultiStatus = "HTTP/1.1 207 Multi-Status\r\n";
inline constexpr std::string_view kHttpMovedPermanently = "HTTP/1.1 301 Moved Permanently\r\n";
inline constexpr std::string_view kHttpBadRequest = "HTTP/1.1 400 Bad Request\r\n";
inline constexpr std::string_view kHttpForbidden = "HTTP/1.1 403 Forbidden\r\n";
inline constexpr std::string_view kHttpNotFound = "HTTP/1.1 404 Not Found\r\n";
inline constexpr std::string_view kHttpConflict = "HTTP/1.1 409 Conflict\r\n";
inline constexpr std::string_view kHttpInternalError = "HTTP/1.1 500 Internal Server Error\r\n";
inline constexpr std::string_view kHttpServiceUnavailable = "HTTP/1.1 503 Service Unavailable\r\n";

/// A body that other answers may share, such as a file that the cache holds: `Part` lies within `Whole`, and is
/// sent as it is, never copied into an answer's text.
struct SharedBody {
  std::shared_ptr<const std::string> Whole;
  std::string_view Part;
};

/// A response in the making. Header lines come out in the order of the calls:
///
///     return HttpResponse(kHttpMultiStatus)
///         .StandardHeaders(command)
///         .ConnectionClose()
///         .Body(std::move(xml))
///         .Header("Content-Type", "text/xml");
class HttpResponse {
 public:
  /// `status_line` may come with or without its line end.
  explicit HttpResponse(std::string_view status_line);

  /// Adds a header line. Control characters are dropped, so no value can start a line of its own.
  HttpResponse& Header(std::string_view name, std::string_view value);

  /// Adds "Server", "Date", the no-cache lines if the client needs them, and "Content-Encoding".
  HttpResponse& StandardHeaders(const MESSAGECOMMANDPACK& command);
  HttpResponse& Server();
  HttpResponse& Date();
  HttpResponse& ConnectionClose();
  /// "Keep-Alive" when the request lets the connection stay open, else "close": the host keeps it as announced.
  HttpResponse& ConnectionKeepAlive(const MESSAGECOMMANDPACK& command);

  /// Adds "Content-Type: text/xml" and "X-Dav-Error", with which most DAV answers end.
  HttpResponse& DavTrailer(std::string_view dav_error = "200 No error");

  /// Sets the body and adds its "Content-Length" line.
  HttpResponse& Body(std::string body);
  HttpResponse& Body(SharedBody body);

  /// Adds "Content-Length" without a body: 0, or for HEAD the length that GET would send.
  HttpResponse& ContentLength(std::uint64_t length);

  /// For HEAD: drops the body, and keeps every header line, its length too.
  HttpResponse& WithoutBody();

  /// The status line and the header lines so far, without the empty line.
  const std::string& HeaderText() const { return head_; }
  std::string_view BodyText() const { return shared_.Whole ? shared_.Part : body_; }

  /// The complete message. One that was given no length gets "Content-Length: 0".
  std::string Text() const;

  /// The message less a shared body: with one, the header block alone.
  std::string TextBeforeSharedBody() const;
  const SharedBody& Shared() const { return shared_; }

 private:
  void AppendTextBeforeSharedBody(std::string& text) const;

  std::string head_;
  std::string body_;
  SharedBody shared_;
  bool has_length_ = false;
};

/// Has a finished answer announce "Connection: Keep-Alive" in place of its "Connection" line, or after its status
/// line where it has none, when its header gives the length of its body and no transfer coding: the client then
/// knows where the answer ends and the next one begins. False, with the answer unchanged, otherwise.
bool AnnounceKeepAlive(std::string& answer);

/// `text` as a quoted header parameter, with its quotes and backslashes escaped.
std::string QuoteHeaderParameter(std::string_view text);

}  // namespace ombrelin
