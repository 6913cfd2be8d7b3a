/*
 * Stores one message from standard input as a new file in a mailbox's Inbox, then tells the index
 * about it. The address is resolved to its owner first, and an unknown one ends the delivery
 * before any input is read. One id names the file and goes into the notice, which is sent only
 * once the file is written.
 */
#include <iostream>
#include <sstream>

#include "admin/commands.h"
#include "formats/mime/header_block.h"
#include "formats/mime/header_editing.h"
#include "foundation/dates.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "platform/process.h"
#include "providers/address_map.h"
#include "providers/provider_set.h"
#include "store/folders/folder_paths.h"
#include "store/index/change_notices.h"
#include "store/notify/notification_provider.h"

namespace ombrelin::admin {
namespace {

constexpr std::string_view kInbox = "Inbox";

// The indexer believes these, so a sender must not be able to set them.
constexpr std::string_view kStoreHeaders[] = {"X-Read", "X-TQ-Class", "X-TQTempFlags", "X-UID"};

std::string ReadMessage() {
  std::ostringstream input;
  input << std::cin.rdbuf();
  // Empty input inserts nothing and merely sets the stream's fail bit, so the text itself is
  // checked.
  if (input.view().empty()) throw Exception("there is no message on standard input");
  return NormaliseLineFeeds(input.view());
}

std::string AsReceived(std::string message, const std::string& address) {
  for (const std::string_view name : kStoreHeaders) message = RemoveAllHeaders(message, name);
  return PrependHeader(message, "Received", Printf("by %s for <%s>; %s", ComputerName(), address, getTime()));
}

// The user asked for a delivery; how the providers started is for the system's log.
void LogStartupLine(std::string_view line) {
  WriteEventLog(EventType::Information, "ombrelin-admin", 0, TrimRight(line));
}

}  // namespace

void Deliver(const std::string& address) {
  LoadProviders(LogStartupLine);
  LoadNotificationProviderConfiguration();
  const auto owner = GetMailboxDetailsFromEMailAddress(address);
  if (!owner) throw Exception("there is no mailbox for " + address);

  const std::string id = GetMessageID();
  const std::string path = GetPhysicalMessageFileName_Ex2(owner->Postoffice, owner->Mailbox, kInbox, id).value_or("");
  FileManagement::ensurePathExists(GetParentFromPath(path));
  // MustBeNew makes the write fail if the file exists, so a repeated id cannot replace a stored
  // message.
  const FileStatus written = ReplaceFile(path, AsReceived(ReadMessage(), address), {.MustBeNew = true});
  if (!written) throw Exception(Printf("cannot write %s (error %d)", path, written.Error()));

  GenerateDirectIndexNotification({"ADD", "MSG", owner->Postoffice, owner->Mailbox, kInbox, {}, id},
                                  {.IssueCommit = true});
}

}  // namespace ombrelin::admin
