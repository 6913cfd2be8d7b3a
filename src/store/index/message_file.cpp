#include "store/index/message_file.h"

#include <functional>

#include "formats/mime/boundary_info.h"
#include "formats/mime/header_editing.h"
#include "formats/mime/header_files.h"
#include "formats/mime/message_draft.h"
#include "formats/mime/message_properties.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr std::string_view kUidHeader = "X-UID";
constexpr std::string_view kTempFlagsHeader = "X-TQTempFlags";

enum class RewriteResult { Done, Unreadable, NotWritten };

using MessageEdit = std::function<std::optional<std::string>(const std::string& message)>;

// An edit that changes nothing leaves the file, and so its time, alone.
RewriteResult RewriteMessageFile(std::string_view path, const MessageEdit& edit) {
  // Begun before reading: writers of one file take turns, so neither undoes the other's change.
  auto copy = WorkingCopy::Begin(path);
  const auto message = ReadFile(path);
  if (!message) return RewriteResult::Unreadable;
  const auto edited = edit(*message);
  if (edited == *message) return RewriteResult::Done;
  if (!edited || !copy) return RewriteResult::NotWritten;
  copy->Write(*edited);
  return copy->Commit() ? RewriteResult::Done : RewriteResult::NotWritten;
}

bool RewriteBranding(std::string_view path, const MessageEdit& edit) {
  const RewriteResult result = RewriteMessageFile(path, edit);
  if (result == RewriteResult::Unreadable) WriteStandardOutput("Could not open message file for input\r\n");
  if (result == RewriteResult::NotWritten) WriteStandardOutput("Could not open message file for writing\r\n");
  return result == RewriteResult::Done;
}

std::string Regenerate(const std::string& text, const MessageFileTexts& texts) {
  const BoundaryInfo message(text, LineFeeds::Normalise);
  MessageDraft draft{.HeaderText = RemoveAllHeaders(SplitMessage(message.Content()).Headers, "Content-Type"),
                     .Attachments = message.Fetch_AttachmentsIntoList(AttachmentRule::MarkedOrNotText)};
  if (texts.Subject) {
    const std::string subject = ReplaceMultipleStrings(*texts.Subject, {{"\r\n", " "}, {"\r", " "}, {"\n", " "}});
    draft.HeaderText = SetHeaderInMessageBuffer(draft.HeaderText, "Subject", subject, HeaderScope::HeadersOnly);
  }
  if (texts.Body || texts.BodyHtml) {
    draft.SetText(texts.Body.value_or(""));
    draft.SetHtml(texts.BodyHtml.value_or(""));
  } else {
    draft.SetText(message.GetTextContent("UTF-8", MissingAlternative::LeaveEmpty));
    draft.SetHtml(message.GetHTMLContent("UTF-8", MissingAlternative::LeaveEmpty));
  }
  return GenerateContent_MIME(std::move(draft));
}

}  // namespace

bool MAI_SetProperty(std::string_view path, std::string_view name, std::string_view value) {
  const RewriteResult result =
      RewriteMessageFile(path, [&](const std::string& message) { return WithMessageProperty(message, name, value); });
  // A value that is a whole message needs no file to start from.
  if (result == RewriteResult::Unreadable && IsWholeMessageValue(name, value)) return SetFileContents(path, value);
  if (result == RewriteResult::NotWritten) {
    WriteStandardOutput(Printf("Warning: Unable to update message body for file %s\n", path));
  }
  return result == RewriteResult::Done;
}

std::optional<std::string> GetProprertyFromStore(std::string_view path, std::string_view property) {
  if (!EqualsNoCase(property, "PR_SUBJECT")) return MessageProperty(GetFileContents(path).value_or(""), property);
  auto subject = ParseMimeMessageProperties(path, property);
  if (!subject) return std::nullopt;
  return std::move(subject->Text);
}

bool SaveIndexItemToMAI(std::string_view path, const MessageFileTexts& texts) {
  return RewriteMessageFile(path, [&texts](const std::string& message) { return Regenerate(message, texts); }) ==
         RewriteResult::Done;
}

bool UIDMsgBrandingEnabled() {
  static KeptSetting<bool> enabled([] { return GetRegistryWord(kServerKey, "UID Branding Enabled") == 1u; });
  return enabled();
}

bool MAI_SetUID(std::string_view path, uint32_t validity, uint32_t uid) {
  if (!UIDMsgBrandingEnabled()) return true;
  const std::string brand = validity == 0 ? Printf("%u", uid) : Printf("%u.%u", validity, uid);
  return RewriteBranding(
      path, [&brand](const std::string& message) { return SetOrAppendHeader(message, kUidHeader, brand); });
}

bool MAI_ClearTempFlags(std::string_view path) {
  if (!UIDMsgBrandingEnabled()) return true;
  // Most files have neither header, and are spared the working copy.
  const auto headers = GetHeadersFromFile(path);
  if (headers && !FindHeaderField(*headers, kUidHeader) && !FindHeaderField(*headers, kTempFlagsHeader)) return true;
  return RewriteBranding(path, [](const std::string& message) {
    return RemoveAllHeaders(RemoveAllHeaders(message, kUidHeader), kTempFlagsHeader);
  });
}

bool MAI_HasTempFlags(std::string_view path) { return GetHeaderValueFromFile(path, kTempFlagsHeader).has_value(); }

}  // namespace ombrelin
