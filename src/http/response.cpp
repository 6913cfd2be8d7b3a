/*
 * Builds an HTTP answer as text: the builder's calls append header lines to one string, while the
 * body is kept apart, either as text of its own or as a shared view. Header lines go through
 * Header, which strips control characters and adds the line end; it only appends, so a second call
 * with the same name gives a second line. Text joins the pieces and supplies a zero length where
 * none was set. AnnounceKeepAlive works later, on the finished text.
 */
#include "http/response.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "formats/mime/header_block.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "http/request_record.h"

namespace ombrelin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kContentLengthZero = "Content-Length: 0\r\n";
constexpr std::string_view kKeepAliveLine = "Connection: Keep-Alive\r\n";

// Copies the runs between control characters: "a\r\nb" gives "a", an empty run and "b", so "ab".
// The min covers the last run, where no control character is left to skip.
void AppendPrintable(std::string& head, std::string_view text) {
  while (!text.empty()) {
    const size_t printable = std::ranges::find_if(text, IsControl) - text.begin();
    head.append(text.substr(0, printable));
    text.remove_prefix(std::min(printable + 1, text.size()));
  }
}

// Its text stays the same for a whole second, and writing it anew was a good part of a short answer's cost.
std::string HTTPDateOfNow() {
  // No current second equals -1, so a thread's first call fills its cache. Each thread has its own
  // and needs no lock.
  thread_local int64_t second = -1;
  thread_local std::string text;
  const FileTime now = Now();
  if (now.Ticks / kTicksPerSecond != second) {
    text = FileTimeToHTTPDate(now);
    // Set after the text, so that if the conversion throws, the next call tries again.
    second = now.Ticks / kTicksPerSecond;
  }
  return text;
}

}  // namespace

HttpResponse::HttpResponse(std::string_view status_line) {
  // The status line constants bring a line end of their own; it is dropped here as control
  // characters and added back once.
  AppendPrintable(head_, status_line);
  head_ += kLineEnd;
}

HttpResponse& HttpResponse::Header(std::string_view name, std::string_view value) {
  AppendPrintable(head_, name);
  head_ += ": ";
  AppendPrintable(head_, value);
  head_ += kLineEnd;
  return *this;
}

HttpResponse& HttpResponse::StandardHeaders(const MESSAGECOMMANDPACK& command) {
  Server().Date();
  if (AgentRequiresRefresh(command)) Header("Pragma", "no-cache").Header("Cache-Control", "no-cache");
  return Header("Content-Encoding", "identity");
}

HttpResponse& HttpResponse::Server() { return Header("Server", "Tessaroute-HTTP/5.0"); }

HttpResponse& HttpResponse::Date() { return Header("Date", HTTPDateOfNow()); }

HttpResponse& HttpResponse::ConnectionClose() { return Header("Connection", "close"); }

HttpResponse& HttpResponse::ConnectionKeepAlive(const MESSAGECOMMANDPACK& command) {
  return command.AllowsKeepAlive() ? Header("Connection", "Keep-Alive") : ConnectionClose();
}

HttpResponse& HttpResponse::DavTrailer(std::string_view dav_error) {
  return Header("Content-Type", "text/xml").Header("X-Dav-Error", dav_error);
}

HttpResponse& HttpResponse::Body(std::string body) {
  body_ = std::move(body);
  // Measured on body_, since the parameter has been moved from.
  return ContentLength(body_.size());
}

HttpResponse& HttpResponse::Body(SharedBody body) {
  // An earlier body of the answer's own would otherwise be sent ahead of the shared one, beyond
  // the announced length.
  body_.clear();
  shared_ = std::move(body);
  return ContentLength(shared_.Part.size());
}

HttpResponse& HttpResponse::ContentLength(std::uint64_t length) {
  // Keeps AppendTextBeforeSharedBody from adding its zero line. A length written straight through
  // Header would not set this, and the answer would carry two.
  has_length_ = true;
  return Header("Content-Length", std::to_string(length));
}

// has_length_ stays set: after a body of 1200 bytes the header still says 1200, and no zero line
// joins it.
HttpResponse& HttpResponse::WithoutBody() {
  body_.clear();
  shared_ = {};
  return *this;
}

std::string HttpResponse::Text() const {
  // The body copied once, with room for AnnounceKeepAlive to write its line in place: a listing's answer runs to
  // megabytes, and each copy of it costs fresh pages.
  std::string text;
  text.reserve(head_.size() + kContentLengthZero.size() + kLineEnd.size() + body_.size() + shared_.Part.size() +
               kKeepAliveLine.size());
  AppendTextBeforeSharedBody(text);
  return text.append(shared_.Part);
}

std::string HttpResponse::TextBeforeSharedBody() const {
  std::string text;
  AppendTextBeforeSharedBody(text);
  return text;
}

void HttpResponse::AppendTextBeforeSharedBody(std::string& text) const {
  text.append(head_).append(has_length_ ? "" : kContentLengthZero).append(kLineEnd).append(body_);
}

bool AnnounceKeepAlive(std::string& answer) {
  // The pieces are views into `answer`, so every lookup has to come before the one change made to
  // it.
  const MessagePieces pieces = SplitMessage(answer);
  if (pieces.EmptyLine.empty()) return false;
  std::string_view fields = pieces.Headers;
  const std::string_view status_line = TakeLine(fields);
  if (FindHeaderField(fields, "Transfer-Encoding") || !FindHeaderField(fields, "Content-Length")) return false;
  if (const std::optional<HeaderField> connection = FindHeaderField(fields, "Connection")) {
    // The field's text lies within `answer`, so the pointer difference is its offset there.
    answer.replace(connection->Text.data() - answer.data(), connection->Text.size(), kKeepAliveLine);
  } else {
    answer.insert(status_line.size(), kKeepAliveLine);
  }
  return true;
}

std::string QuoteHeaderParameter(std::string_view text) {
  // The backslash pair stands first, so that even pairs applied in turn would not double the
  // backslash put before a quote.
  return Concat("\"", ReplaceMultipleStrings(text, {{"\\", "\\\\"}, {"\"", "\\\""}}), "\"");
}

}  // namespace ombrelin
