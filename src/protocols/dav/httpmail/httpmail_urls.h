// Where HTTPMail URLs point: the folder and message that a request names, and the URLs handed back to clients.
//
// Every folder is one of the caller's own, whatever user the URL names. Names are decoded once and then checked, so
// that "%2e%2e", "%2f", "%5c" and "%00" lead nowhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/request_record.h"

namespace ombrelin {

/// The virtual directory of the data URLs: "/tqhttpmail/data/" unless set. Any thread may call.
std::string GetHTTPMailVirtualDir();
void SetHTTPMailVirtualDir(std::string_view directory);

/// Which "/"-separated item of a URL holds the folder, counted from 1 with the text before the first "/" as the first:
/// 6 unless set. The message id is the item after it.
int GetExpectedFolderSlashPos();
void SetExpectedFolderSlashPos(int position);

/// The special folders, by name in any case.
enum class Folder_ENUM {
  Other = 0,
  Public = 1,
  SentItems = 2,
  Inbox = 3,
  DeletedItems = 4,
  BulkMail = 5,
  Contacts = 6
};

Folder_ENUM GetSpecialFolder(std::string_view folder);

/// The text of `hm:special`: "inbox", "sentitems"...; empty for any other folder.
std::string_view GetSpecialFolderText(Folder_ENUM folder);

/// The decoded folder at the folder position of the request's URI; empty when there is none, or the URI does not lie
/// below the virtual directory. Nothing for a name that
/// may not be a folder (several segments, "." or "..", a control byte, or one of the store's own ("_") or hidden (".")
/// names), and for a URL whose user "@" postoffice, two items before the folder, is not the caller's.
std::optional<std::string> GetRFPFromFolderRequest(const MESSAGECOMMANDPACK& command);

/// The decoded message id that follows the folder; empty when there is none, nothing for a name that no message file
/// can have.
std::optional<std::string> GetMessageIDFromMessageRequest(std::string_view uri);

/// The folder of an absolute "Destination:" URL, two items further on than in a request URI. Nothing without the
/// header, for a refused name, or for another user's URL.
std::optional<std::string> GetDestinationFolder(const MESSAGECOMMANDPACK& command);

/// Whether a folder is the postoffice's public store: "Public" while the service shows public folders.
bool IsPublicStoreFolder(std::string_view folder);

/// The directory of one of the caller's folders, or the public store for "Public"; the mailbox's own directory for an
/// empty name. Nothing for a refused name.
std::optional<std::string> GetHTTPMailFolderPath(const MESSAGECOMMANDPACK& command, std::string_view folder);

/// "http://" + host + virtual directory + user "@" postoffice, the start of every URL handed out. The URLs below
/// escape their names, so that a folder such as "Sent Items" or "Entwürfe" is one that clients can follow.
std::string GetHTTPMailUserURL(const MESSAGECOMMANDPACK& command);

/// The URL of a folder, with a trailing "/", under "/folders/" or, as some answers write it, "/Folders/".
std::string GetHTTPMailFolderURL(const MESSAGECOMMANDPACK& command, std::string_view folder,
                                 std::string_view folders = "/folders/");

/// The URL of a message file of a folder.
std::string GetHTTPMailMessageURL(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view name,
                                  std::string_view folders = "/folders/");

}  // namespace ombrelin
