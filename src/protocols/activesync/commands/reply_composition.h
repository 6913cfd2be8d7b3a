// Completing a device's reply or forward from the original message in the mailbox.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

class AS_HTTPRequest;
class FolderMapper;

enum class ReplyKind { Reply, Forward };

/// The message to send: the device's text or HTML with the original quoted below it, "Original.htm" when that setting
/// is on, and for a forward the original's attachments. Nothing when the original cannot be located: the collection is
/// unknown or the id is no plain item name. An original that cannot be read is quoted as empty.
std::optional<std::string> AS_Cmd_CreateReplyMessage(AS_HTTPRequest& request, std::string_view collection_id,
                                                     std::string_view item_id, std::string_view device_message,
                                                     ReplyKind kind, const FolderMapper& mapper);

/// The composition itself, from a file whose path the caller built from checked names.
std::string GenerateReplyFromFile(AS_HTTPRequest& request, std::string_view original_path,
                                  std::string_view device_message, ReplyKind kind);

class BoundaryInfo;

/// "From: ", "Sent: ", "To: ", "CC: " and "Subject: " lines of the original, those with a value only.
std::string GetOriginalReplyHeader(const BoundaryInfo& original);

/// The label and the plain value with CR LF; empty for an empty value.
std::string AppendOriginalHeaderField(std::string_view label, std::string_view value);

/// What the first BODY element holds; the whole text when there is none or it is empty.
std::string_view getHTMLBODYFromHTMLDocument(std::string_view html);

}  // namespace ombrelin
