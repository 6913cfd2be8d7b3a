// Conversions between the four shapes of a time: FileTime, seconds since 1970, packed DOS values
// ("FileTime64" in the store's vocabulary) and protocol texts. Times are UTC unless said otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace ombrelin {

inline constexpr int kSecondsPerDay = 86400;
inline constexpr int kMinutesPerDay = 1440;

/// The store writes 2038-01-19 03:14:07 where an item has no date.
inline constexpr int64_t kNoDateUnixTime = 0x7FFFFFFF;

// Arithmetic. A result beyond FileTime's range stops at its end.

/// `to` minus `from`, in whole seconds.
int64_t FileTime_DiffInSecs(FileTime from, FileTime to);

/// Whether low <= value <= high.
inline bool FileTime_InRange(FileTime value, FileTime low, FileTime high) { return low <= value && value <= high; }

/// Whether the time is the "none" value.
inline bool IsEmptyModificationDate(FileTime value) { return value.Ticks == 0; }

/// The time moved forward, or back for a negative count.
FileTime FILETIME_AddSeconds(FileTime value, int64_t seconds);

/// The time moved forward by `minutes`: UTC to wall time for an offset east of UTC.
FileTime FileTime_ApplyBias(FileTime value, int minutes);

/// The same day at 00:00:00.
FileTime ConvertFiletimeToStartOfDate(FileTime value);

// Epochs. None of these changes the zone of the time it is given.

/// The time of a count of seconds since 1970.
FileTime UnixTimeToFileTime(int64_t seconds);

/// Seconds since 1970; negative before it.
int64_t UnixTimeFromFileTime(FileTime value);

/// The packed form, rounded down to two seconds; 0 outside the years 1980 to 2107.
DosTime ConvertToFileTime64(FileTime value);

/// The time of a packed value; the "none" time when its fields are no date.
FileTime ConvertFileTime64ToFileTime(DosTime packed);

/// The packed form of a count of seconds since 1970; 0 outside the years 1980 to 2107.
DosTime UnixTimeToFileTime64(int64_t seconds);

/// Seconds since 1970 of a packed value; 0 when its fields are no date.
int64_t GetUnixTimeFromFileTime64(DosTime packed);

/// Now, in seconds since 1970.
int64_t TQ_TimeStamp();

// Texts out.

/// "yyyymmddThhmmss". A year out of range becomes 1601, a month or day 1, a time field 0.
std::string SystemTimeToVCALTime(const SystemTime& time);

/// "yyyymmddThhmmss", without "Z".
std::string FileTimeToGMTVCALTime(FileTime value);

/// "yyyymmdd".
std::string FileTimeToGMTVCALDate(FileTime value);

/// "yyyy-mm-ddThh:mm:ss"; empty for a time outside the years 1601 to 9999.
std::string FileTimeToISOTime(FileTime value);

/// "yyyy-mm-ddThh:mm:ss.mmm", without "Z"; empty for a time outside the years 1601 to 9999.
std::string FileTimeToGMTISOTime_Ex(FileTime value);

/// An HTTP date in a buffer of its own, for a caller that writes thousands of them and keeps none.
class HTTPDateText {
 public:
  explicit HTTPDateText(FileTime value);
  std::string_view Text() const { return {text_.data(), length_}; }

 private:
  std::array<char, 32> text_{};  // 29, and a digit more for the years past 9999 that a file time reaches
  size_t length_ = 0;
};

/// "Tue, 05 Mar 2024 13:07:09 GMT".
std::string FileTimeToHTTPDate(FileTime value);

/// The instant of an HTTP date in its one current form, "Sun, 06 Nov 1994 08:49:37 GMT"; nothing for any other text.
std::optional<FileTime> HTTPDateToFileTime(std::string_view text);

/// The VB form, "hh:mm:ss dd Mon, yyyy".
std::string UnixDateToGMTVBDate(int64_t seconds);

/// "+hhmm" or "-hhmm" for minutes east of UTC.
std::string FormatZoneOffset(int minutes);

/// The current local time for a mail header: "Tue, 5 Mar 2024 14:07:09 +0100".
std::string getTime();

/// The current local time for a log line: "03/05/24 14:07:09".
std::string GetTime();

// Texts in.

/// Minutes east of UTC of "+hhmm", "-hh:mm", "+hh" or a mail zone name ("GMT", "EST"); 0 for anything else.
int TZOffsetToLocal(std::string_view zone);

/// Reads "yyyymmdd" or "yyyymmddThhmmss", also with "-" and ":" separators and a fraction of a second. A "Z",
/// "GMT" or offset that ends the text gives its zone; otherwise `zone` does (see TZOffsetToLocal), so that without
/// either the time is returned as written. Nothing when the text is no date.
std::optional<FileTime> ConvertVCALTimetoFILETIME(std::string_view text, std::string_view zone = {});

/// Reads "yyyy-mm-ddThh:mm:ss" as UTC, whatever zone follows it. Nothing when the text is no date.
std::optional<FileTime> ConvertGMTISOTimetoFILETIME(std::string_view text);

/// A mail header's date as "yyyy-mm-ddThh:mm:ss" in the server's local time. Fields that form no date are written
/// as read, those out of range replaced. Nothing when day, month, year or time is missing.
std::optional<std::string> FormatDate(std::string_view text);

/// The VB form as "yyyy-mm-ddThh:mm:ss"; nothing when the text is no date.
std::optional<std::string> VBDateToISO8601Date(std::string_view text);

/// The VB form as seconds since 1970; nothing when the text is no date.
std::optional<int64_t> VBDateToUnixDate(std::string_view text);

/// The signed seconds of a duration such as "PT1H30M", "-P1D" or "P2W"; nothing when the text is no duration.
std::optional<int64_t> GetISO8601Seconds(std::string_view duration);

/// 1 to 12 for a three-letter English month name in any case; 0 for anything else.
int getMonthValue(std::string_view name);

/// A date-time text up to its "T" or blank.
std::string_view GetDatePart(std::string_view text);

/// Whether a text holds the store's no-date time, in the compact or the ISO form.
bool IsNoDateText(std::string_view text);

}  // namespace ombrelin
