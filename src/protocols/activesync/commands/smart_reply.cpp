/*
 * Sends a device's reply or forward and marks the original as answered or forwarded. Two request
 * forms, a plain message with arguments and an XML command, are read into the same structure, so
 * the rest of the way is shared. The device's text is completed with the original, unless the
 * device asks to replace it, and then submitted; the original is marked only once the message is
 * queued. When no message comes about, nothing is submitted and AnswerSubmission gives its
 * refusal.
 */
#include "protocols/activesync/commands/smart_reply.h"

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/commands/message_submission.h"
#include "protocols/activesync/commands/send_mail.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/server_ids.h"
#include "store/index/change_notices.h"
#include "store/index/direct_operations.h"

namespace ombrelin {
namespace {

// A Mime without a value means that there is nothing to send; empty ids mean that no original is
// named.
struct ReplyRequest {
  bool SaveInSent = false;
  bool ReplaceMime = false;
  std::optional<std::string> Mime{};
  std::string CollectionId{};
  std::string ItemId{};
};

ReplyRequest ReadRfc822Form(const AS_HTTPRequest& request) {
  const auto argument = [&](std::string_view name) { return std::string(request.GetArgument(name).value_or("")); };
  ReplyRequest reply{.SaveInSent = request.Line.SaveInSent, .Mime = request.Body()};
  reply.CollectionId = argument("CollectionId");
  // FolderId is the other name under which the folder may come.
  if (reply.CollectionId.empty()) reply.CollectionId = argument("FolderId");
  reply.ItemId = argument("ItemId");
  return reply;
}

ReplyRequest ReadXmlForm(AS_HTTPRequest& request) {
  ReplyRequest reply{
      .SaveInSent = request.ElementBytes("SaveInSentItems").has_value(),
      .ReplaceMime = request.ElementBytes("ReplaceMime").has_value(),
  };
  // Without a document the message stays empty, and nothing is sent.
  const XmlNode root = request.Root();
  if (!root) return reply;
  reply.Mime = request.ElementBytes("MIME");
  // The device's text already is the whole message, so the original is neither looked up nor, with
  // both ids left empty, marked later.
  if (reply.ReplaceMime) return reply;
  const XmlNode source = root.Select("//Source");
  reply.CollectionId = source.Child("FolderId").Text();
  reply.ItemId = source.Child("ItemId").Text();
  if (reply.CollectionId.empty()) {
    const std::string long_id = source.Child("LongId").Text();
    // LongId holds both ids, as a search result gave them: "5|12" is collection 5 and item 12. It
    // is consulted only when there is no FolderId.
    if (const auto parts = SplitOnce(long_id, "|")) {
      reply.CollectionId = parts->first;
      reply.ItemId = parts->second;
    }
  }
  return reply;
}

void MarkOriginal(const FolderMapper& mapper, const ReplyRequest& reply, ReplyKind kind) {
  const std::optional<SyncFolder> folder = mapper.GetFolderIdFromRequest(reply.CollectionId);
  const std::optional<std::string> id = ItemId_Filter_Recv(reply.ItemId);
  // The message has been queued by now, so an original that cannot be found is passed over without
  // an error.
  if (!folder || !id) return;
  const std::string flags = kind == ReplyKind::Forward ? "+$Forwarded" : "+ANSWERED";
  // The notice is generated only when the direct update returns false. Its own result is ignored,
  // since the answer to the device depends on the sending alone.
  if (Direct_StoreIndex_UpdateItem(folder->Postoffice, folder->Mailbox, folder->Folder, *id, flags)) return;
  static_cast<void>(GenerateNotifications({.Action = "MOD",
                                           .ObjectType = "MSG",
                                           .AccountName = folder->Postoffice,
                                           .UserID = folder->Mailbox,
                                           .FolderPath = folder->Folder,
                                           .Data = flags,
                                           .MessageID = *id},
                                          {.Protocol = "HTTPMAIL"}));
}

}  // namespace

HandlerResult AS_Cmd_SmartReply(AS_HTTPRequest& request, AS_HTTPResponse& response, ReplyKind kind) {
  return Reported([&] {
    request.Debug.ClearDebug();
    const ReplyRequest reply = IsRfc822Body(request) ? ReadRfc822Form(request) : ReadXmlForm(request);
    const FolderMapper mapper(request.Identity);
    std::optional<std::string> message = reply.Mime;
    if (message && !reply.ReplaceMime) {
      // Nothing comes back when the original cannot be located, and the reply is then not sent
      // even though the device's text is there.
      message = AS_Cmd_CreateReplyMessage(request, reply.CollectionId, reply.ItemId, *message, kind, mapper);
    }
    const auto result =
        message ? std::optional(AS_Proc_SendMessage(request, *message, reply.SaveInSent)) : std::nullopt;
    const bool sent = result == SubmitResult::Queued;
    if (sent && !reply.CollectionId.empty() && !reply.ItemId.empty()) MarkOriginal(mapper, reply, kind);
    request.OutputDebug(kind == ReplyKind::Forward ? "AS_Cmd_SmartForward" : "AS_Cmd_SmartReply");
    AnswerSubmission(response, result);
    return HandlerResult::Handled;
  });
}

HandlerResult AS_Cmd_SmartReply(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return AS_Cmd_SmartReply(request, response, ReplyKind::Reply);
}

HandlerResult AS_Cmd_SmartForward(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return AS_Cmd_SmartReply(request, response, ReplyKind::Forward);
}

}  // namespace ombrelin
