// Sync anchors: the marks by which a client and the server agree how far a store was synchronised. Clients send
// either a count ("17") or a date and time in the vCalendar form ("20260101T120000Z"); both are kept as texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelin {

/// The decimal number at the start of the text; 0 when there is none.
std::int64_t aToInt64(std::string_view text);

/// A vCalendar date and time as seconds since 1970; 0 when it cannot be read.
std::int64_t GetEpochTime(std::string_view text);

/// An anchor's value: seconds since 1970 for one that holds "T", else its count.
std::int64_t GetSyncAnchorValue(std::string_view anchor);

/// Now, in seconds since 1970 (UTC), by the replaceable clock.
std::int64_t SyncMLServer_GetCurrentEpochTime();

/// Seconds since 1970 as the UTC vCalendar form "YYYYMMDDTHHMMSSZ".
std::string FormatAnchorTime(std::int64_t seconds);

/// A stored anchor in the form the client uses: a date and time for a client with text anchors, else a count (a date
/// and time becomes its seconds). Empty for an empty anchor.
std::string ConvertAnchorForClient(std::string_view stored, bool text_anchors);

/// A new Next anchor for the server: now, in the client's form.
std::string NewServerAnchor(bool text_anchors);

}  // namespace ombrelin
