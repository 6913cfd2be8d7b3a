// The functions of ombrelin/ombrelin.h. Each turns C values into C++ ones, and lets no exception out.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "frontdoor/lifecycle.h"
#include "frontdoor/notifications.h"
#include "frontdoor/request_road.h"
#include "frontdoor/request_trace.h"
#include "ombrelin/ombrelin.h"
#include "platform/process.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/push/event_response.h"
#include "protocols/activesync/push/ping_manager.h"

namespace {

using ombrelin::Guarded;

// A string_view must not be built from a null pointer, so null from the host counts as empty text.
std::string_view TextOrEmpty(const char* text) { return text ? text : ""; }

/// Gives the host a copy of the text and the body after it, in one buffer that it will pass to FreeHTTPResponse.
bool HandOver(std::string_view text, char** buffer, uint32_t* length, std::string_view body = {}) {
  // Added in 64 bits, so that the sum cannot wrap before it is compared. The limit also leaves
  // room for the closing NUL, which is not part of the reported length: 200 bytes of text and 1000
  // of body allocate 1201 and report 1200.
  const uint64_t size = uint64_t{text.size()} + body.size();
  *buffer = size < UINT32_MAX ? static_cast<char*>(std::malloc(size + 1)) : nullptr;
  // Reached for a text that is too long as well as for a failed allocation. The buffer pointer is
  // null by now, and the length is not written.
  if (!*buffer) {
    ombrelin::DebugMessage("Error: Could not allocate heap memory for processing thread\n");
    return false;
  }
  // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
  if (!text.empty()) std::memcpy(*buffer, text.data(), text.size());
  if (!body.empty()) std::memcpy(*buffer + text.size(), body.data(), body.size());
  (*buffer)[size] = '\0';
  *length = static_cast<uint32_t>(size);
  return true;
}

/// Fills the host's answer from the library's reply.
int32_t HandOverInParts(ombrelin::HandlerReply reply, OmbrelinAnswer* Answer) {
  // Only the text is copied. The body is lent to the host, which spares a copy of what may be
  // large.
  if (!HandOver(reply.Text, &Answer->Text, &Answer->TextLength)) return OMBRELIN_FAILED;
  if (!reply.Body.Part.empty()) {
    Answer->Body = reply.Body.Part.data();
    Answer->BodyLength = reply.Body.Part.size();
    // The host's answer gets its own share of the whole string, to keep the body in memory until
    // FreeHTTPAnswer. Moving the pointer does not move the string. Without a body, these three
    // fields stay as the caller cleared them.
    Answer->Shared = new std::shared_ptr<const std::string>(std::move(reply.Body.Whole));
  }
  ombrelin::DebugMessageByLevel(ombrelin::kTraceLevel, "TQ-IXXXX: Finished process.\n");
  return static_cast<int32_t>(reply.Result);
}

}  // namespace

// A request whose body arrives in pieces. BeginHTTPMessage creates it and hands it to the host,
// AddHTTPMessageBody may be called any number of times, and then exactly one of
// EndHTTPMessageInParts and CancelHTTPMessage destroys it.
struct OmbrelinRequest {
  ombrelin::ArrivingRequest Arriving;
};

// Gives 1 when the library has started and 0 when it has not.
int32_t Ombrelin_Init(const char* InstanceName) {
  return Guarded(0, [&] {
    try {
      ombrelin::StartLibrary(TextOrEmpty(InstanceName));
      return 1;
    } catch (const std::exception& error) {
      // No log is open to say it in.
      ombrelin::WriteDebugger(ombrelin::Printf("Ombrelin cannot start: %s\n", error.what()));
      return 0;
    }
  });
}

// The result is 1 however the stop went, so it tells the host nothing about the outcome.
int32_t Ombrelin_Uninit() {
  Guarded(ombrelin::StopLibrary);
  return 1;
}

int32_t ProcessHTTPMessage(const char* Request, uint32_t RequestLength, char** Response, uint32_t* ResponseLength,
                           OmbrelinResponseHandler Handler, const OmbrelinConnection* MessageCommandPtr) {
  // Without both outputs there is nowhere to put an answer. They are cleared before any work
  // starts, so that the host finds null and 0 if it fails.
  if (!Response || !ResponseLength) return OMBRELIN_FAILED;
  *Response = nullptr;
  *ResponseLength = 0;
  return Guarded(OMBRELIN_FAILED, [&]() -> int32_t {
    // A null request is read as an empty one, whatever length came with it.
    const std::string_view request(Request, Request ? RequestLength : 0);
    const ombrelin::HandlerReply reply = ombrelin::ProcessHTTPMessageFromCPP(request, Handler, MessageCommandPtr);
    // Text and body are joined in one buffer here, which copies the body;
    // ProcessHTTPMessageInParts avoids that copy.
    if (!HandOver(reply.Text, Response, ResponseLength, reply.Body.Part)) return OMBRELIN_FAILED;
    ombrelin::DebugMessageByLevel(ombrelin::kTraceLevel, "TQ-IXXXX: Finished process.\n");
    return static_cast<int32_t>(reply.Result);
  });
}

int32_t ProcessHTTPMessageInParts(const char* Request, uint32_t RequestLength, OmbrelinAnswer* Answer,
                                  OmbrelinResponseHandler Handler, const OmbrelinConnection* MessageCommandPtr) {
  if (!Answer) return OMBRELIN_FAILED;
  *Answer = {};
  return Guarded(OMBRELIN_FAILED, [&]() -> int32_t {
    const std::string_view request(Request, Request ? RequestLength : 0);
    return HandOverInParts(ombrelin::ProcessHTTPMessageFromCPP(request, Handler, MessageCommandPtr), Answer);
  });
}

// A request in return means that the host should go on with the body. Null with a response means
// that the header alone settled the matter and the response is to be sent; null without one means
// failure.
OmbrelinRequest* BeginHTTPMessage(const char* Header, uint32_t HeaderLength, char** Response, uint32_t* ResponseLength,
                                  const OmbrelinConnection* Connection) {
  if (!Response || !ResponseLength) return nullptr;
  *Response = nullptr;
  *ResponseLength = 0;
  return Guarded(static_cast<OmbrelinRequest*>(nullptr), [&]() -> OmbrelinRequest* {
    const std::string_view header(Header, Header ? HeaderLength : 0);
    auto request = std::make_unique<OmbrelinRequest>();
    const ombrelin::HandlerReply reply = ombrelin::BeginRequestFromCPP(header, Connection, request->Arriving);
    // From here the host owns the request. On the other ways out, an exception included, the
    // unique_ptr destroys it.
    if (!reply.IsClaimed()) return request.release();
    HandOver(reply.Text, Response, ResponseLength);
    return nullptr;
  });
}

// Gives 1 when the piece was taken. After a 0 the request still belongs to the host, which has to
// end or cancel it.
int32_t AddHTTPMessageBody(OmbrelinRequest* Request, const char* Piece, uint32_t PieceLength) {
  if (!Request) return 0;
  return Guarded(0, [&] {
    Request->Arriving.Add(std::string_view(Piece, Piece ? PieceLength : 0));
    return 1;
  });
}

int32_t EndHTTPMessageInParts(OmbrelinRequest* Request, OmbrelinAnswer* Answer, OmbrelinResponseHandler Handler) {
  // Takes ownership before any check, so the request is destroyed on every path, even when
  // `Answer` is null. The host must not use or cancel it after this call.
  const std::unique_ptr<OmbrelinRequest> request(Request);
  if (!Answer) return OMBRELIN_FAILED;
  *Answer = {};
  if (!request) return OMBRELIN_FAILED;
  return Guarded(OMBRELIN_FAILED, [&]() -> int32_t {
    return HandOverInParts(ombrelin::AnswerArrivedRequest(request->Arriving, Handler), Answer);
  });
}

// For a request that will not be ended. Null is accepted, since deleting it does nothing.
int32_t CancelHTTPMessage(OmbrelinRequest* Request) {
  Guarded([&] { delete Request; });
  return 1;
}

// Gives 1 when the check produced no answer of its own, so that the host may go on. A 0 with a
// response means that this response is to be sent; a 0 without one means failure.
int32_t CheckHTTPLogin(const char* Header, uint32_t HeaderLength, char** Response, uint32_t* ResponseLength,
                       const OmbrelinConnection* Connection) {
  if (!Response || !ResponseLength) return 0;
  *Response = nullptr;
  *ResponseLength = 0;
  return Guarded(0, [&] {
    const std::string_view header(Header, Header ? HeaderLength : 0);
    const ombrelin::HandlerReply reply = ombrelin::CheckHTTPLoginFromCPP(header, Connection);
    if (!reply.IsClaimed()) return 1;
    HandOver(reply.Text, Response, ResponseLength);
    return 0;
  });
}

int32_t GetEventResponseData(const char* Id, char** Response, uint32_t* ResponseLength, uint32_t /*Flags*/) {
  if (!Response || !ResponseLength) return 0;
  return Guarded(false, [&] {
    // `held` has to live until HandOver has copied the message. The copy is the host's, to be
    // released with FreeHTTPResponse.
    const auto held = ombrelin::AS_EventResponseManager::EventResponseManager().GetEventResponse(TextOrEmpty(Id));
    return held && HandOver(held->Message(), Response, ResponseLength);
  });
}

int32_t FreeHTTPResponse(char* Response) {
  // Matches the malloc in HandOver; the host should not free the buffer itself, as its C runtime
  // may be a different one. Null is accepted.
  std::free(Response);
  return 1;
}

// Releases each part the way HandOverInParts made it: free for the text, delete for the shared
// pointer. The body has no release of its own, because it goes with the last share of its string.
// Clearing the answer makes a second call harmless.
int32_t FreeHTTPAnswer(OmbrelinAnswer* Answer) {
  if (!Answer) return 1;
  std::free(Answer->Text);
  delete static_cast<std::shared_ptr<const std::string>*>(Answer->Shared);
  *Answer = {};
  return 1;
}

int32_t InitializeSubscriptions(OmbrelinSubscriberHandler Handler) {
  ombrelin::SetSubscriberHandler(Handler);
  return 1;
}

int32_t RegisterSubscriber(const char* Mailbox, const char* Postoffice, const char* InstanceName, uint32_t /*Flags*/) {
  // The host names the mailbox first, but Subscribe takes the postoffice first.
  Guarded([&] { ombrelin::Subscribe(TextOrEmpty(Postoffice), TextOrEmpty(Mailbox), TextOrEmpty(InstanceName)); });
  return 1;
}

int32_t DeregisterSubscriber(const char* Mailbox, const char* Postoffice, const char* InstanceName,
                             uint32_t /*Flags*/) {
  // The same change of order as in RegisterSubscriber, so that both name a subscriber alike.
  Guarded([&] { ombrelin::Unsubscribe(TextOrEmpty(Postoffice), TextOrEmpty(Mailbox), TextOrEmpty(InstanceName)); });
  return 1;
}

void DebugMessage(const char* Text) {
  Guarded([&] { ombrelin::DebugMessage(TextOrEmpty(Text)); });
}

int32_t GlobalPingingThreadFunction() {
  // Runs on the host's own thread and comes back only when PingingThread does.
  Guarded([] { ombrelin::PingManager().PingingThread(); });
  return 1;
}

int32_t GlobalProcessPingList(int32_t FinaliseAll) {
  const auto finalise = FinaliseAll != 0 ? ombrelin::Finalise::All : ombrelin::Finalise::No;
  // Where the host makes the passes, the library starts no thread of its own to make them.
  const bool passed = Guarded(false, [&] {
    ombrelin::PingManager().TakeOverPasses();
    ombrelin::PingManager().ProcessPingList(finalise);
    return true;
  });
  // After a failed pass IISExceptionMode decides the result, and if that throws too the answer is
  // 1. So 0 needs both a failed pass and a false from IISExceptionMode.
  return passed || Guarded(true, ombrelin::IISExceptionMode) ? 1 : 0;
}
