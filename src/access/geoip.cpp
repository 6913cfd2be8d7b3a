/*
 * Looks up a client's IPv4 address in an SQLite table of number ranges. GetIPGeoData turns the
 * address into a number and asks for the file's details on each call; the one GeoIPValidator
 * compares them with those it opened and reopens the database when they differ. Its mutex is held
 * through the query, so threads take turns on the connection and the remembered answers.
 */
#include "access/geoip.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "providers/sqlite/sql_database.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxRememberedAddresses = 10'000;

KeptSetting<bool> GeoIPIsEnabled([] { return GetRegistryWord(kServerKey, "GeoIP Enabled").value_or(0) != 0; });

std::optional<std::uint32_t> IPv4Number(std::string_view address) {
  const auto parts = SplitDelimitedString(address, '.');
  if (parts.size() != 4) return std::nullopt;

  std::uint32_t number = 0;
  for (const std::string_view part : parts) {
    if (!IsNumericString(part) || ToInt(part) > 255) return std::nullopt;
    number = number * 256 + static_cast<std::uint32_t>(ToInt(part));
  }
  return number;
}

/// The open database. It may have no index and a client asks with every request, so answers are remembered until the
/// file changes.
class GeoIPValidator {
 public:
  std::optional<GeoIPResult> Find(const std::string& path, const FileInfo& version, std::uint32_t number) {
    const std::lock_guard lock(mutex_);
    // A database that failed to open is tried again on the next call.
    if (!database_ || !version.SameVersion(version_)) Open(path, version);
    if (!database_) return std::nullopt;

    // An address without a range is remembered as well, as an empty answer.
    if (const auto known = answers_.find(number); known != answers_.end()) return known->second;
    if (answers_.size() >= kMaxRememberedAddresses) answers_.clear();
    try {
      return answers_.emplace(number, Query(number)).first->second;
    } catch (const Exception& error) {
      WriteDebugger(Printf("SQL error: %s\n", error.message()));
      // Query threw before anything was stored, so the next call for this address asks again.
      return std::nullopt;
    }
  }

 private:
  void Open(const std::string& path, const FileInfo& version) {
    answers_.clear();
    version_ = version;
    try {
      // The old connection goes first; if the new one fails, database_ stays empty and Find
      // answers none.
      database_.emplace(path, SqlAccess::Read);
    } catch (const Exception& error) {
      WriteDebugger(Printf("Can't open database: %s\n", error.message()));
    }
  }

  // Of ranges that overlap, the last holds.
  std::optional<GeoIPResult> Query(std::int64_t number) {
    SqlRows rows = database_->Query(
        "SELECT country, countryName FROM geocountrywhois WHERE startIpNum <= ?1 AND endIpNum >= ?1", number);
    GeoIPResult result;
    while (rows.Next()) result = {.CountryCode = rows.Text(0), .CountryName = rows.Text(1)};
    return result.CountryCode.empty() ? std::nullopt : std::optional(result);
  }

  std::mutex mutex_;
  std::optional<SqlConnection> database_;
  FileInfo version_;
  std::unordered_map<std::uint32_t, std::optional<GeoIPResult>> answers_;
};

}  // namespace

std::optional<GeoIPResult> GetIPGeoData(std::string_view address) {
  if (!GeoIPIsEnabled()) return std::nullopt;
  const auto number = IPv4Number(address);
  if (!number) return std::nullopt;

  const std::string path = JoinPath(GetConfigurationDirectory(), "GeoIPData", "GeoIPLookup.db");
  const auto version = GetFileInfo(path);
  if (!version) return std::nullopt;

  static GeoIPValidator validator;
  return validator.Find(path, *version, *number);
}

}  // namespace ombrelin
