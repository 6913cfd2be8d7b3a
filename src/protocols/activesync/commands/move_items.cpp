/*
 * Carries out a device's moves in groups, one store operation for each pair of source and
 * destination folder, and answers message by message. ReadMoves builds the groups, MoveGroupItems
 * checks the two folders and runs the group, and AS_Cmd_MoveItems writes the answers. Inside a
 * group the answers keep the order of the request, but the groups follow key order, so a device
 * has to match answers by SrcMsgId. The device's sync state and the change notices are dealt with
 * after the store operation, from the outcome of its transactions.
 */
#include "protocols/activesync/commands/move_items.h"

#include <map>
#include <tuple>
#include <vector>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "protocols/activesync/collections/moved_items.h"
#include "protocols/activesync/commands/folder_items.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/server_ids.h"
#include "store/index/change_notices.h"
#include "store/index/copy_items.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "MoveItems";

// The numbers go out as they are in the Status element of the answer.
enum class MoveStatus {
  InvalidSource = 1,
  InvalidDestination = 2,
  Success = 3,
  SameFolder = 4,
  Failed = 5,
};

// DstMsgId stays empty unless the message moved, and the element is then left out of the response.
struct MoveAnswer {
  std::string SrcMsgId;
  MoveStatus Status = MoveStatus::Failed;
  std::string DstMsgId{};
};

// The moves of one source to one destination, in the order the device sent them.
struct MoveGroup {
  std::string SourceId;
  std::string DestinationId;
  std::vector<std::string> MessageIds{};
};

// Source "a:b" with destination "c" and source "a" with destination "b:c" both give "Move:a:b:c",
// which is why MoveGroupKey carries the two ids as well.
std::string GetOperationsKey(std::string_view operation, std::string_view source, std::string_view destination) {
  return Concat(operation, ":", source, ":", destination);
}

// Ordered by the operation key. Ids that hold ":" could give two groups one key, so the ids themselves tell them apart.
using MoveGroupKey = std::tuple<std::string, std::string, std::string>;

/// The moves, grouped by source and destination; the groups in key order.
std::map<MoveGroupKey, MoveGroup> ReadMoves(XmlNode root) {
  std::map<MoveGroupKey, MoveGroup> groups;
  for (const XmlNode move : root.Children("Move")) {
    const std::string source = move.Child("SrcFldId").Text();
    const std::string destination = move.Child("DstFldId").Text();
    // The first move of a pair creates the group, later ones add to it. The two ids are then
    // assigned again with the same values.
    MoveGroup& group = groups[{GetOperationsKey("Move", source, destination), source, destination}];
    group.SourceId = source;
    group.DestinationId = destination;
    group.MessageIds.push_back(move.Child("SrcMsgId").Text());
  }
  return groups;
}

// Writes to the debug dump alone. Failed notices do not change what the device is told about its
// messages.
void NoteNotifications(HTTP_Debug& dump, CopyNotices result, const StoreCopyData& copy, const MoveGroup& group) {
  if (result == CopyNotices::Sent) {
    dump.WriteDebugText("AS_Cmd_MoveItems: Notifications Generated");
    return;
  }
  dump.WriteDebugText(result == CopyNotices::PartlySent ? "AS_Cmd_MoveItems: Notifications Partial Success"
                                                        : "AS_Cmd_MoveItems: Notifications Failed");
  dump.WriteDebugParam_Value("Result", static_cast<int>(result));
  dump.WriteDebugParam_String("Ids", copy.ConvertMessageListToString(CopySide::Source, FailedTransfers::Include));
  dump.WriteDebugParam_String("SrcFldId", group.SourceId);
  dump.WriteDebugParam_String("DstFldId", group.DestinationId);
  dump.WriteDebugParam_String("Operation", "Move");
}

// Nothing when the move may go ahead, and then both folders hold a value, which MoveGroupItems
// relies on. The source is tested first because the later tests read it.
std::optional<MoveStatus> CheckFolders(const std::optional<SyncFolder>& source,
                                       const std::optional<SyncFolder>& destination) {
  if (!source) return MoveStatus::InvalidSource;
  // One move stays inside one mailbox: a share cannot take the user's messages, nor give its own away.
  if (!destination || destination->Postoffice != source->Postoffice || destination->Mailbox != source->Mailbox) {
    return MoveStatus::InvalidDestination;
  }
  // Compares directories, not the ids sent, so two ids for one directory count as the same folder.
  if (destination->Directory == source->Directory) return MoveStatus::SameFolder;
  return std::nullopt;
}

std::vector<MoveAnswer> MoveGroupItems(AS_HTTPRequest& request, const FolderMapper& mapper, const MoveGroup& group) {
  const std::optional<SyncFolder> source = mapper.GetFolderIdFromRequest(group.SourceId, {}, CheckStore::Yes);
  const std::optional<SyncFolder> destination = mapper.GetFolderIdFromRequest(group.DestinationId, {}, CheckStore::Yes);
  std::vector<MoveAnswer> answers;
  const std::optional<MoveStatus> refused = CheckFolders(source, destination);
  // A refused pair gives the same status to all its messages, and neither the store nor the sync
  // state is touched.
  if (refused) {
    for (const std::string& id : group.MessageIds) answers.push_back({.SrcMsgId = id, .Status = *refused});
    return answers;
  }

  // One post office and mailbox serve both folders, since CheckFolders has just made sure that
  // they agree.
  StoreCopyData copy{.Postoffice = source->Postoffice,
                     .Mailbox = source->Mailbox,
                     .SourceFolder = source->Folder,
                     .DestFolder = destination->Folder,
                     .Operation = CopyOperation::Move,
                     .PreserveItemIdsForMoves = true};
  const StoreKind kind = GetFolderItemKind(*source);
  // Runs parallel to answers. With three ids of which the second has no file it holds 0, npos, 1,
  // so the third answer reads transaction 1. This needs AddItem to append one transaction per call
  // and the copy to leave their order alone.
  std::vector<std::size_t> transaction_of;  // for each answer, its transaction; npos for none
  for (const std::string& sent : group.MessageIds) {
    const std::optional<std::string> id = ItemId_Filter_Recv(sent);
    // The answer keeps the id as the device sent it, not the filtered one, so that the device
    // recognises it. InvalidSource stands for messages that get no transaction and is overwritten
    // below for the others.
    answers.push_back({.SrcMsgId = sent, .Status = MoveStatus::InvalidSource});
    if (!id || !FileExists(JoinPath(source->Directory, *id))) {
      transaction_of.push_back(npos);
      continue;
    }
    transaction_of.push_back(copy.Transactions.size());
    copy.AddItem(*id, kind);
  }
  // The overall result is dropped because each transaction carries its own Succeeded, which
  // decides the answer below.
  if (!copy.Transactions.empty()) static_cast<void>(Direct_StoreIndex_CopyItems_Ex(copy));

  std::vector<std::string> moved;
  std::vector<std::string> failed;
  for (std::size_t n = 0; n < answers.size(); ++n) {
    if (transaction_of[n] == npos) continue;
    const StoreCopyTransactionData& transaction = copy.Transactions[transaction_of[n]];
    (transaction.Succeeded ? moved : failed).push_back(transaction.SourceId);
    answers[n].Status = transaction.Succeeded ? MoveStatus::Success : MoveStatus::Failed;
    if (transaction.Succeeded) answers[n].DstMsgId = ItemId_Filter_Send(transaction.TargetId);
  }
  // Names the source by the device's id and passes failures as well as successes, so the two lists
  // must be complete by now.
  RecordMovedItems(request, mapper, group.SourceId, moved, failed);
  if (!copy.Transactions.empty()) {
    NoteNotifications(request.Debug, GenerateNotifications(copy, {.Protocol = "HTTPMAIL"}), copy, group);
  }
  return answers;
}

}  // namespace

HandlerResult AS_Cmd_MoveItems(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    request.Debug.ClearDebug();
    const FolderMapper mapper(request.Identity);
    AS_Writer xml = response.StartBody(kCommand);
    // Each group is moved before its answers are written, so a status reports what has already
    // happened in the store.
    for (const auto& [key, group] : ReadMoves(request.Root(kCommand))) {
      for (const MoveAnswer& answer : MoveGroupItems(request, mapper, group)) {
        const auto element = xml.Nest("Response");
        xml.CDataElement("SrcMsgId", answer.SrcMsgId);
        xml.Status(answer.Status);
        if (!answer.DstMsgId.empty()) xml.CDataElement("DstMsgId", answer.DstMsgId);
      }
    }
    response.SetBody(std::move(xml));
    request.OutputDebug(kCommand);
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
