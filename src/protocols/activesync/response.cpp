#include "protocols/activesync/response.h"

#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/request_dumps.h"

namespace ombrelin {
namespace {

constexpr std::size_t kFieldSize = 4;

bool RequiresBinaryResponse(std::string_view content_type) {
  return ContainsNoCase(content_type, "vnd.ms-sync.multipart");
}

void AppendField(std::string& body, std::size_t value) {
  for (std::size_t i = 0; i < kFieldSize; ++i) body += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The encoder ignores them; they make a dump readable by XML tools.
void DeclareCodePageSetAsNameSpaces(AS_Writer& xml, const AS_HTTPResponse& response) {
  xml.Attribute("xmlns", Concat(response.DefaultNamespace, ":"));
  for (const auto& [name, page] : response.Pages.Entries()) {
    if (name != response.DefaultNamespace) xml.Attribute(Concat("xmlns:", name), Concat(name, ":"));
  }
}

}  // namespace

HttpResponse AS_AppendStandardHeaders(std::string_view status_line, const AS_ResponseHeaders& headers,
                                      std::string body) {
  HttpResponse message(status_line);
  const auto add_unless_empty = [&](std::string_view name, std::string_view value) {
    if (!value.empty()) message.Header(name, value);
  };
  if (headers.SendServer) message.Server();
  message.Date().ConnectionClose();
  add_unless_empty("Content-Type", headers.ContentType);
  add_unless_empty("Content-Transfer-Encoding", headers.ContentTransferEncoding);
  message.Body(std::move(body));
  add_unless_empty("X-TransactionID", headers.TransactionId);
  if (headers.SendVersion) message.Header("MS-Server-ActiveSync", AS_GetVersion());
  return message;
}

AS_HTTPResponse::AS_HTTPResponse(const MESSAGECOMMANDPACK& command) : Request(command), handler_(command.Handler) {
  Headers.TransactionId = Request.TransactionId;
}

AS_Writer AS_HTTPResponse::StartBody(std::string_view root) const {
  AS_Writer xml;
  xml.Open(root);
  DeclareCodePageSetAsNameSpaces(xml, *this);
  return xml;
}

void AS_HTTPResponse::SetBody(AS_Writer xml) { xml_ = xml.Finish(); }

void AS_HTTPResponse::SetRawBody(std::string bytes, std::string_view content_type) {
  xml_.clear();
  raw_body_ = std::move(bytes);
  Headers.ContentType = content_type;
}

void AS_HTTPResponse::SetBareAnswer() {
  SetRawBody({}, {});
  Headers.ContentTransferEncoding.clear();
  Headers.SendServer = false;
  Headers.SendVersion = false;
}

void AS_HTTPResponse::SetPreparedResponse(HttpResponse response) {
  prepared_ = std::make_unique<HttpResponse>(std::move(response));
}

void AS_HTTPResponse::SetRetryAfterProvision() {
  SetPreparedResponse(TQ_HTTP_Response(nullptr, "HTTP/1.1 449 Retry after sending a PROVISION command\r\n"));
}

int AS_HTTPResponse::AddMultipartBody(std::string bytes) {
  parts_.push_back(std::move(bytes));
  return static_cast<int>(parts_.size());
}

HandlerReply AS_HTTPResponse::ProcessPostResponse(HandlerResult result) {
  DumpFile(Request, "-Response.XML", xml_);
  if (prepared_) return {result, prepared_->Text()};
  return {RequiresBinaryResponse(Headers.ContentType) ? HandlerResult::HandledBinary : HandlerResult::Handled,
          AS_AppendStandardHeaders(kHttpOk, Headers, ApplyFullResponseBody()).Text()};
}

std::string AS_HTTPResponse::ApplyFullResponseBody() {
  if (xml_.empty()) return std::move(raw_body_);
  std::string body =
      XML_To_WBXML(xml_, Pages, DefaultNamespace,
                   {.LargeMemory = UseLargeMemory(), .ClientVersion = Request.getClientVersionAsDouble()});
  // An answer that says it is multipart has that layout even when the WBXML is its only part.
  if (!parts_.empty() || RequiresBinaryResponse(Headers.ContentType)) body = JoinParts(body);
  DumpFile(Request, "-Response.WBXML", body);
  return body;
}

// The number of parts, an offset and a length for each, then the parts themselves.
std::string AS_HTTPResponse::JoinParts(std::string_view wbxml) {
  const std::size_t count = parts_.size() + 1;
  std::size_t offset = (2 * count + 1) * kFieldSize;
  HTTP_Debug& debug = Request.Debug;
  debug.WriteDebugText("Multipart Data:");
  debug.WriteDebugParam_Value("Header->Part Count:", count);
  debug.WriteDebugParam_Value("Header->Part Offset:", offset);
  debug.WriteDebugParam_Value("Header->WBXML Part Length:", wbxml.size());
  debug.WriteDebugText("---- Start of Parts ----");

  std::string body;
  AppendField(body, count);
  AppendField(body, offset);
  AppendField(body, wbxml.size());
  offset += wbxml.size();
  for (const std::string& part : parts_) {
    AppendField(body, offset);
    AppendField(body, part.size());
    debug.WriteDebugParam_Value("\tPart Start:", offset);
    debug.WriteDebugParam_Value("\tPart Length:", part.size());
    debug.WriteDebugText("");
    offset += part.size();
  }
  debug.WriteDebugText("---- End of Parts ----");
  Request.OutputDebug();

  body.reserve(offset);
  body += wbxml;
  for (const std::string& part : parts_) body += part;
  return body;
}

bool AS_HTTPResponse::IssueEventResponse() const { return handler_ == nullptr || handler_(EventId.c_str()) != 0; }

}  // namespace ombrelin
