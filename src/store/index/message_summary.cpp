#include "store/index/message_summary.h"

#include <algorithm>

#include "formats/mime/boundary_list.h"
#include "formats/mime/header_collection.h"
#include "formats/mime/header_values.h"
#include "foundation/dates.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file.h"
#include "store/index/flag_list.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxAddressBytes = 511;
constexpr size_t kMaxSubjectBytes = 1023;
constexpr size_t kMaxClassBytes = 127;
constexpr size_t kMaxFlagListBytes = 4095;  // later headers search the list again and again
constexpr int kMaxHeaderLines = 301;
constexpr int32_t kNormalImportance = 3;

// What both readers share

void CutToLimits(MessageSummary& summary) {
  const auto cut = [](std::string& text, size_t limit) { text.resize(CutUtf8(text, limit).size()); };
  for (std::string* text : {&summary.From, &summary.Sender, &summary.ReplyTo, &summary.MessageId}) {
    cut(*text, kMaxAddressBytes);
  }
  cut(summary.Subject, kMaxSubjectBytes);
  cut(summary.Class, kMaxClassBytes);
}

void MarkRead(MessageSummary& summary) {
  summary.Read = true;
  AppendToFlagList(summary.TempFlags, "\\SEEN");
}

// The headers that mean the same to both readers.
void ReadBookkeeping(MessageSummary& summary, const HeaderField& field) {
  const auto value = [&field] { return Header::toUtf8(UnfoldHeaderValue(field.Value)); };
  if (EqualsNoCase(field.Name, "Received")) {
    if (!summary.ReceivedDate.empty()) return;
    const std::string trace = value();
    if (const auto date = FindAfterSubString(trace, "; ")) summary.ReceivedDate = FormatDate(*date).value_or("");
  } else if (EqualsNoCase(field.Name, "Date")) {
    summary.MessageDate = FormatDate(value()).value_or(summary.MessageDate);
  } else if (EqualsNoCase(field.Name, "Message-ID")) {
    summary.MessageId = value();
  } else if (EqualsNoCase(field.Name, "Keywords")) {
    summary.Keywords = value();
  } else if (EqualsNoCase(field.Name, "X-TQ-Class")) {
    summary.Class = value();
  } else if (EqualsNoCase(field.Name, "X-TQTempFlags")) {
    summary.TempFlags = CutUtf8(value(), kMaxFlagListBytes);
  } else if (EqualsNoCase(field.Name, "X-Priority")) {
    const int32_t priority = ToInt(value());
    summary.Importance = priority < 1 ? kNormalImportance : priority;
  } else if (EqualsNoCase(field.Name, "List-Unsubscribe")) {
    AppendToFlagList(summary.TempFlags, "$IsMailingList");
  }
}

// The structured reader

constexpr std::pair<std::string_view, std::string MessageSummary::*> kTextHeaders[] = {
    {"To", &MessageSummary::To},
    {"Cc", &MessageSummary::Cc},
    {"From", &MessageSummary::From},
    {"Sender", &MessageSummary::Sender},
    {"Reply-To", &MessageSummary::ReplyTo},
    {"Subject", &MessageSummary::Subject},
    {"Thread-Index", &MessageSummary::ThreadIndex},
};

constexpr std::pair<std::string_view, std::string_view> kReplyClasses[] = {
    {"PARTSTAT=ACCEPTED", "IPM.Schedule.Meeting.Resp.Pos"},
    {"PARTSTAT=DECLINED", "IPM.Schedule.Meeting.Resp.Neg"},
    {"PARTSTAT=TENTATIVE", "IPM.Schedule.Meeting.Resp.Tent"},
};

std::optional<std::string_view> CalendarClass(const LocatedSection& part) {
  if (!ContainsNoCase(part.Section.ContentType, "text/calendar")) return std::nullopt;
  const std::string content_type = GetHeader(part.Pieces.Headers, "Content-Type").value_or("");
  if (ContainsNoCase(content_type, "REQUEST")) return "IPM.Schedule.Meeting.Request";
  if (ContainsNoCase(content_type, "REPLY")) {
    const std::string calendar = ExtractContent(part, BodyDecoding::Decode).Body;
    for (const auto& [answer, message_class] : kReplyClasses) {
      if (ContainsNoCase(calendar, answer)) return message_class;
    }
    return "IPM.Schedule.Meeting.Resp";
  }
  if (ContainsNoCase(content_type, "CANCEL")) return "IPM.Schedule.Meeting.Canceled";
  if (ContainsNoCase(content_type, "PUBLISH")) return "IPM.Schedule";
  return std::nullopt;
}

void ReadParts(MessageSummary& summary, std::string_view message) {
  for (const LocatedSection& part : GetBoundaryList(message).Parts) {
    if (part.Section.IsMarkedAsAttachment()) summary.HasAttachments = true;
    // A message that is nothing but a calendar overrules its X-TQ-Class.
    if (!summary.Class.empty() && !part.Section.EnclosingBoundary.empty()) continue;
    if (const auto message_class = CalendarClass(part)) summary.Class = *message_class;
  }
}

// The line reader

std::string_view FirstHeaderLines(std::string_view headers) {
  std::string_view rest = headers;
  for (int i = 0; i < kMaxHeaderLines; ++i) TakeLine(rest);
  return headers.substr(0, headers.size() - rest.size());
}

// Continuation lines lose their first character; in a subject only where they follow an encoded word.
std::string JoinLines(const HeaderField& field) {
  const bool is_subject = EqualsNoCase(field.Name, "Subject");
  std::string value;
  for (const std::string_view line : SplitHeaderValue(field.Value)) {
    const bool keep_whole = value.empty() || (is_subject && !(value.size() >= 3 && value.ends_with("?=")));
    value += keep_whole ? line : line.substr(1);
  }
  return value;
}

void ReadAddressOrSubject(MessageSummary& summary, const HeaderField& field) {
  if (EqualsNoCase(field.Name, "To")) {
    summary.To = JoinLines(field);
  } else if (EqualsNoCase(field.Name, "CC")) {
    summary.Cc = JoinLines(field);
  } else if (EqualsNoCase(field.Name, "Reply-To")) {
    summary.ReplyTo = JoinLines(field);
  } else if (EqualsNoCase(field.Name, "Subject")) {
    summary.Subject = JoinLines(field);
  } else if (EqualsNoCase(field.Name, "Sender")) {
    if (summary.From.empty()) summary.From = JoinLines(field);
  } else if (EqualsNoCase(field.Name, "From")) {
    summary.From = JoinLines(field);
    if (summary.From.empty()) summary.Sender = "Unknown";
  }
}

void ReadBrandedUid(MessageSummary& summary, const HeaderField& field, uint32_t folder_validity) {
  const auto numbers = SplitOnce(field.Value, ".");
  if (numbers && ToInt64(numbers->first) == folder_validity) {
    summary.BrandedUid = static_cast<uint32_t>(ToInt64(numbers->second));
  }
}

bool IsAttachmentLine(std::string_view line) { return StartsWithNoCase(line, "Content-Disposition: attachment"); }

bool HasAttachmentsByLines(const std::vector<HeaderField>& fields, std::string_view rest) {
  static KeptSetting<bool> alternatives_count(
      [] { return GetRegistryWord(kServerKey, "Indexing Parses Multipart Alternative For Attachments") == 1u; });

  bool type_suggests = false;
  bool sender_claims = false;
  for (const HeaderField& field : fields) {
    if (IsAttachmentLine(field.Text)) return true;
    if (StartsWithNoCase(field.Text, "X-MS-Has-Attach: yes")) sender_claims = true;
    if (StartsWithNoCase(field.Text, "Content-Type: ")) {
      type_suggests = StartsWithNoCase(field.Value, " multipart/mixed") ||
                      (StartsWithNoCase(field.Value, " multipart/alternative") && alternatives_count());
    }
  }
  if (!type_suggests && !sender_claims) return false;
  while (!rest.empty()) {
    if (IsAttachmentLine(TakeLine(rest))) return true;
  }
  return false;
}

}  // namespace

MessageSummary SummariseMessage(std::string_view message, const MessageSummaryOptions& options) {
  MessageSummary summary{.TempFlags = options.TempFlags};
  for (const HeaderField& field : SplitHeaderFields(message)) {
    for (const auto& [name, member] : kTextHeaders) {
      if (EqualsNoCase(field.Name, name)) summary.*member = Header::toUtf8(UnfoldHeaderValue(field.Value));
    }
    if (EqualsNoCase(field.Name, "X-Read") && UnfoldHeaderValue(field.Value) == "1") MarkRead(summary);
    ReadBookkeeping(summary, field);
  }
  stringReplace(summary.Subject, "?= =?", "?==?");
  stringReplace(summary.Subject, "?=\t=?", "?==?");
  if (summary.From.empty()) summary.From = "Unknown";
  if (summary.ReceivedDate.empty()) summary.ReceivedDate = summary.MessageDate;
  ReadParts(summary, message);
  CutToLimits(summary);
  return summary;
}

MessageSummary SummariseMessageByLines(std::string_view message, const MessageSummaryOptions& options) {
  const std::string_view headers = FirstHeaderLines(SplitMessage(message).Headers);
  const std::vector<HeaderField> fields = SplitHeaderFields(headers);

  MessageSummary summary{.HeaderBlock = std::string(WithoutLineEnd(headers)), .TempFlags = options.TempFlags};
  for (const HeaderField& field : fields) {
    ReadAddressOrSubject(summary, field);
    ReadBookkeeping(summary, field);
    if (summary.ReceivedDate.empty()) summary.ReceivedDate = summary.MessageDate;
    if (!options.IgnoreXRead && StartsWithNoCase(field.Text, "X-Read: 1")) MarkRead(summary);
    if (options.UidBranding && EqualsNoCase(field.Name, "X-UID")) {
      ReadBrandedUid(summary, field, options.FolderUidValidity);
    }
  }
  summary.HasAttachments = HasAttachmentsByLines(fields, message.substr(headers.size()));
  CutToLimits(summary);
  return summary;
}

namespace {

// Both readers look into the body only for parts, a nested message, a meeting or the sender's word of attachments.
bool SummaryNeedsBody(std::string_view headers) {
  const std::string type = GetHeader(headers, "Content-Type").value_or("");
  return StartsWithNoCase(TrimLeft(type), "multipart/") || StartsWithNoCase(TrimLeft(type), "message/") ||
         ContainsNoCase(type, "text/calendar") || GetHeader(headers, "X-MS-Has-Attach").has_value();
}

constexpr size_t kHead = 64 << 10;

// A large message of one plain part is read as far as its header block, which says all that is kept of it: a file
// of the file area is not read whole for its name.
FileResult<std::string> ReadSummarisedPart(const File& file, int64_t size) {
  if (size <= static_cast<int64_t>(kHead)) return file.ReadAt(0, static_cast<size_t>(size));
  auto head = file.ReadAt(0, kHead);
  if (!head) return head;
  const MessagePieces pieces = SplitMessage(*head);
  if (pieces.EmptyLine.empty() || SummaryNeedsBody(pieces.Headers)) return file.ReadAt(0, static_cast<size_t>(size));
  head->resize(pieces.Headers.size() + pieces.EmptyLine.size());
  return head;
}

thread_local WrittenMessageFiles* tWrittenFiles = nullptr;

}  // namespace

WrittenMessageFiles::WrittenMessageFiles() {
  if (!tWrittenFiles) tWrittenFiles = this;
}

WrittenMessageFiles::~WrittenMessageFiles() {
  if (tWrittenFiles == this) tWrittenFiles = nullptr;
}

const WrittenFile* WrittenMessageFiles::Find(std::string_view path) {
  if (!tWrittenFiles) return nullptr;
  const auto found = std::ranges::find(tWrittenFiles->files_, path, &WrittenFile::Path);
  return found == tWrittenFiles->files_.end() ? nullptr : &*found;
}

std::optional<MessageSummary> GetMessageHeaders(std::string_view path, const MessageSummaryOptions& options) {
  static KeptSetting<bool> structured([] { return GetRegistryWord(kServerKey, "New Indexing").value_or(1) != 0; });

  FileResult<std::string> message = FileError::FileNotFound;
  FileTime modified{};
  int64_t size = 0;
  if (const WrittenFile* written = WrittenMessageFiles::Find(path); written && written->Contents.size() <= kHead) {
    // A read back would take it whole too.
    message = std::string(written->Contents);
    modified = written->Modified;
    size = static_cast<int64_t>(written->Contents.size());
  } else {
    auto opened = File::Open(path, OpenMode::Read);
    if (!opened) return std::nullopt;
    const auto info = opened->Info();
    if (!info) return std::nullopt;
    message = ReadSummarisedPart(*opened, info->Size);
    modified = info->Modified;
    size = info->Size;
  }
  const bool by_lines = !structured();
  if (!message || (message->empty() && !by_lines)) return std::nullopt;

  MessageSummary summary = by_lines ? SummariseMessageByLines(*message, options) : SummariseMessage(*message, options);
  summary.Modified = ConvertToFileTime64(modified);
  summary.Written = modified;
  summary.Size = static_cast<uint64_t>(size);
  return summary;
}

}  // namespace ombrelin
