// The answers to the kinds of HTTPMail PROPFIND: which one a body asks for, and each of them.
#pragma once

#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "http/request_record.h"
#include "http/response.h"

namespace ombrelin {

/// The namespace of a mail account's special folders: a propfind that declares it asks for them, and their answer
/// declares it as "h".
inline constexpr std::string_view kMailAccountSchema = "http://schemas.microsoft.com/hotmail/";

/// The numbers are those of the request kinds that clients have always been told apart by.
enum class PropfindKind { General = 0, SpecialFolders = 1, FolderList = 2, MessageList = 3, MessageListOL2002 = 4 };

/// By the namespaces that the propfind element declares: the mail header schema asks for a message list (the second
/// form when a display name is asked for), the mail account schema for the special folders, the HTTPMail schema
/// for the folder list. General without "D:propfind" and its "D:prop", or without any of them.
PropfindKind HTTPMsgPROPFIND_ENUM(const XmlDocument& body);

/// The URLs of the special folders that the body asks for.
HttpResponse HTTPMsgPROPFIND_QUERYSUBFOLDERS(const MESSAGECOMMANDPACK& command, const XmlDocument& body);

/// Every folder of the mailbox with its counts, and "Public" while the public store has anything.
HttpResponse HTTPMAIL_GETFOLDERINFO(const MESSAGECOMMANDPACK& command, std::string_view folder);

/// The messages of a folder with their header fields.
HttpResponse HTTPMAIL_GETMESSAGES(const MESSAGECOMMANDPACK& command, std::string_view folder);

/// The same in the second form: only message files, with running counts of unread and visible messages.
HttpResponse HTTPMAIL_GETMESSAGES_OL2002(const MESSAGECOMMANDPACK& command, std::string_view folder);

/// The fixed answer to any other PROPFIND.
HttpResponse HTTPMsgPROPFIND_GENERAL(const MESSAGECOMMANDPACK& command);

/// The XML declaration and the opening of a multistatus that declares D, m, hm and c.
void OpenHTTPMailMultistatus(XmlWriter& xml);

}  // namespace ombrelin
