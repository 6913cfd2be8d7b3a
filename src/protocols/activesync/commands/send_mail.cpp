/*
 * Submits a message that the device composed itself and answers with an HTTP status. The message
 * is either the whole body or the bytes of a MIME element, and the handler passes it on unchanged.
 * The body test and the answer are shared with the reply and forward commands.
 */
#include "protocols/activesync/commands/send_mail.h"

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "protocols/activesync/commands/message_submission.h"

namespace ombrelin {

bool IsRfc822Body(const AS_HTTPRequest& request) { return ContainsNoCase(request.ContentType, "rfc822"); }

void AnswerSubmission(AS_HTTPResponse& response, std::optional<SubmitResult> result) {
  if (result == SubmitResult::Queued) {
    response.SetBareAnswer();
  } else {
    // No message at all counts as refused and gives 400; any result other than Queued and Refused
    // gives 500.
    const bool refused = !result || result == SubmitResult::Refused;
    response.SetPreparedResponse(TQ_HTTP_Response(nullptr, refused ? kHttpBadRequest : kHttpInternalError));
  }
}

HandlerResult AS_Cmd_SendMail(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    bool save_in_sent = request.Line.SaveInSent;
    std::optional<std::string> message;
    if (IsRfc822Body(request)) {
      message = request.Body();
    } else {
      // Read from the text itself, which also serves a body that is no well-formed XML.
      save_in_sent = save_in_sent || request.ElementBytes("SaveInSentItems").has_value();
      message = request.ElementBytes("MIME");
    }
    AnswerSubmission(response,
                     message ? std::optional(AS_Proc_SendMessage(request, *message, save_in_sent)) : std::nullopt);
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
