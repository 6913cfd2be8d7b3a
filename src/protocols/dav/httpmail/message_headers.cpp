/*
 * Reads the listed header fields of a message file and turns its date into the server's local
 * time. GetMessageHeaders opens the file, takes its version and asks the cache; on a miss it reads
 * the start of the file, splits it into lines, parses them and keeps the result. The cache is
 * shared by all threads behind one mutex, which is not held while a file is read, so two threads
 * may parse the same message and the later result replaces the earlier.
 */
#include "protocols/dav/httpmail/message_headers.h"

#include <list>
#include <mutex>
#include <unordered_map>

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxLine = 2047;
constexpr size_t kMaxSubject = 1023;
constexpr size_t kMaxSender = 511;
constexpr size_t kMaxHeaderBlock = 65536;  // a header block is far smaller; this bounds what a listing reads
constexpr size_t kCachedMessages = 20000;

/// The lines of a header block without their line ends, each at most 2047 bytes, up to the first empty line.
std::vector<std::string_view> HeaderLines(std::string_view text) {
  // The views point into the text, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without a line end find gives npos, the largest value, so the limit wins. A line of 3000
    // bytes gives a piece of 2048 bytes, and the rest goes on as another line.
    const size_t end = std::min(text.find('\n'), kMaxLine);
    const std::string_view line = text.substr(0, end == npos ? text.size() : end + (end < text.size() ? 1 : 0));
    text.remove_prefix(line.size());
    if (line.starts_with('\r') || line.starts_with('\n')) break;
    lines.push_back(TrimRight(line, "\r\n"));
  }
  return lines;
}

std::string ReadRecipients(const std::vector<std::string_view>& lines, size_t start) {
  // The four bytes are "To: ". The lines "To: a@x," and a tab with "b@x" give "a@x, b@x"; after a
  // leading space instead of the tab they give "a@x,b@x".
  std::string recipients(lines[start].substr(4));
  for (size_t index = start + 1; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    if (line.starts_with(' ')) {
      recipients += line.substr(1);
    } else if (const size_t tab = line.find('\t'); tab != npos) {
      recipients += " ";
      recipients += line.substr(tab + 1);
    } else {
      break;
    }
  }
  return recipients;
}

MessageHeaders ParseHeaders(std::string_view text, WithRecipients with_recipients) {
  MessageHeaders headers;
  const std::vector<std::string_view> lines = HeaderLines(text);
  std::optional<std::string_view> received;
  std::optional<std::string_view> date;
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    // A later Subject or From line replaces an earlier one, whereas the dates below keep the first
    // that fits.
    if (line.starts_with("Subject: ")) headers.Subject = CutUtf8(line.substr(9), kMaxSubject);
    if (line.starts_with("From: ")) headers.Sender = CutUtf8(line.substr(6), kMaxSender);
    if (with_recipients == WithRecipients::Yes && line.starts_with("To: ")) {
      headers.Recipients = ReadRecipients(lines, index);
    }
    if (StartsWithNoCase(line, "X-Read: 1")) headers.ReadFlag = true;
    // The date of a Received line follows its first "; ", which must stand on that same line.
    if (!received && line.starts_with("Received: ") && Contains(line, "; ")) {
      received = line.substr(line.find("; ") + 2);
    }
    if (!date && line.starts_with("Date: ")) date = line.substr(6);
  }
  // Received wins over Date wherever the two stand. If its date cannot be read, the message date
  // stays empty and Date is not tried.
  if (const auto source = received ? received : date) headers.MessageDate = HTTPFormatDate(*source).value_or("");
  return headers;
}

/// Headers already read, by path and the file's version. The least recently used go first.
class HeaderCache {
 public:
  std::optional<MessageHeaders> Find(const std::string& path, const FileInfo& version, WithRecipients recipients) {
    const std::scoped_lock lock(mutex_);
    const auto found = by_path_.find(path);
    if (found == by_path_.end()) return std::nullopt;
    const Entry& entry = *found->second;
    // An entry with recipients also serves a caller that did not ask for them, who then gets them
    // filled in. An entry without them cannot serve one that did, and is replaced by the Keep that
    // follows the new read.
    if (!entry.Version.SameVersion(version) || (recipients == WithRecipients::Yes && !entry.HasRecipients)) {
      return std::nullopt;
    }
    // Splicing moves the node without invalidating its iterator, so the map needs no update.
    entries_.splice(entries_.begin(), entries_, found->second);
    return entry.Headers;
  }

  void Keep(const std::string& path, const FileInfo& version, WithRecipients recipients,
            const MessageHeaders& headers) {
    const std::scoped_lock lock(mutex_);
    // The old node has to go as well: left in the list, it would reach the end later and its
    // eviction would erase the map entry of the new one.
    if (const auto found = by_path_.find(path); found != by_path_.end()) {
      entries_.erase(found->second);
      by_path_.erase(found);
    }
    entries_.push_front({path, version, recipients == WithRecipients::Yes, headers});
    by_path_[path] = entries_.begin();
    // Each call adds at most one entry, so dropping one restores the limit. The map goes first, as
    // its key is read from the node that pop_back destroys.
    if (entries_.size() > kCachedMessages) {
      by_path_.erase(entries_.back().Path);
      entries_.pop_back();
    }
  }

 private:
  struct Entry {
    std::string Path;
    FileInfo Version;
    bool HasRecipients = false;
    MessageHeaders Headers;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> by_path_;
};

HeaderCache& Headers() {
  static HeaderCache cache;
  return cache;
}

/// The text up to a separator, and the rest after it.
std::optional<std::string_view> TakeUntil(std::string_view& text, char separator) {
  const size_t end = text.find(separator);
  // An empty piece counts as missing, so two separators in a row fail. On failure the text is left
  // as it was.
  if (end == npos || end == 0) return std::nullopt;
  const std::string_view piece = text.substr(0, end);
  text.remove_prefix(end + 1);
  return piece;
}

std::string FormatPieces(const SystemTime& time) {
  return Printf("%4d-%02d-%02dT%02d:%02d:%02d", time.Year, time.Month, time.Day, time.Hour, time.Minute, time.Second);
}

}  // namespace

std::optional<MessageHeaders> GetMessageHeaders(std::string_view path, WithRecipients recipients) {
  auto file = File::Open(path, OpenMode::Read);
  if (!file) return std::nullopt;
  // The version is taken before the text. If the file changes in between, the entry carries the
  // old version and the next lookup reads again.
  const auto version = file->Info();
  if (!version) return std::nullopt;
  const std::string key(path);
  if (auto cached = Headers().Find(key, *version, recipients)) return cached;
  const auto text = file->ReadAt(0, kMaxHeaderBlock);
  if (!text) return std::nullopt;
  MessageHeaders headers = ParseHeaders(*text, recipients);
  // The size is that of the whole file, not of the part read.
  headers.MessageSize = version->Size;
  Headers().Keep(key, *version, recipients, headers);
  return headers;
}

bool GetMessageReadStatus(std::string_view path) {
  const auto headers = GetMessageHeaders(path, WithRecipients::No);
  return headers && headers->ReadFlag;
}

std::optional<std::string> HTTPFormatDate(std::string_view date) {
  std::string_view text = TrimLeft(date);
  SystemTime time;
  // The weekday is dropped unread, but its comma is required: "09 Feb 1999 00:17:36" gives
  // nothing.
  if (!TakeUntil(text, ',')) return std::nullopt;
  text = TrimLeft(text, " ");
  const auto day = TakeUntil(text, ' ');
  const auto month = TakeUntil(text, ' ');
  const auto year = TakeUntil(text, ' ');
  const auto hour = TakeUntil(text, ':');
  const auto minute = TakeUntil(text, ':');
  if (!day || !month || !year || !hour || !minute) return std::nullopt;
  const size_t second_end = text.find(' ');
  time.Day = ToInt(*day);
  time.Month = getMonthValue(*month);
  time.Year = ToInt(*year);
  time.Hour = ToInt(*hour);
  time.Minute = ToInt(*minute);
  time.Second = ToInt(text.substr(0, second_end));
  if (time.Month < 1) return std::nullopt;
  // Five bytes hold an offset such as "+0100" and cut off what may follow, as in "+0100 (CET)".
  // Without a zone the time is returned as written.
  const std::string_view zone = second_end == npos ? std::string_view() : Trim(text.substr(second_end)).substr(0, 5);
  if (zone.empty()) return FormatPieces(time);
  const auto as_written = ToFileTime(time);
  if (!as_written) return FormatPieces(time);
  // The offset is in minutes and is subtracted to reach UTC: "+0100" takes 3600 seconds off
  // 00:17:36, which gives 23:17:36 of the day before.
  const FileTime utc = FILETIME_AddSeconds(*as_written, -int64_t{TZOffsetToLocal(zone)} * 60);
  return FormatPieces(ToSystemTime(ToLocalTime(utc)));
}

}  // namespace ombrelin
