// Which country a client's address is in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct GeoIPResult {
  std::string CountryCode;
  std::string CountryName;
};

/// The country of a dotted IPv4 address. None when "GeoIP Enabled" is off, the database is missing or broken, or it
/// has no range for the address. The database stays open between calls. Never throws; any thread may call.
std::optional<GeoIPResult> GetIPGeoData(std::string_view address);

}  // namespace ombrelin
