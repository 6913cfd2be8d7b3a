#include "protocols/activesync/device/device_options.h"

#include <algorithm>
#include <array>

#include "foundation/dates.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr int kMaxPreviewLength = 255;
constexpr std::string_view kIncompleteTasksFilter = "8";
constexpr std::uint32_t kUntruncatedSize = 20'000'000;

// Both by their code.
constexpr std::array<std::uint32_t, 8> kMimeTruncationSizes = {0, 4096, 5120, 7168, 10240, 20480, 51200, 102400};
constexpr std::array<int, 8> kFilterDays = {0, 1, 3, 7, 14, 31, 93, 186};

int ChildNumber(XmlNode parent, std::string_view name, int fallback) {
  const auto text = parent.ChildText(name);
  return text ? ToInt(*text) : fallback;
}

}  // namespace

void BodyPreferenceSettings::ApplySettings(XmlNode preference) {
  BodyPreferenceTypeSettings settings;
  if (const auto size = preference.ChildText("TruncationSize")) {
    settings.TruncationSize = static_cast<std::uint32_t>(std::min<std::int64_t>(ToInt64(*size), UINT32_MAX));
  }
  settings.AllOrNone = ChildNumber(preference, "AllOrNone", 0) == 1;
  settings.Preview = std::clamp(ChildNumber(preference, "Preview", 0), 0, kMaxPreviewLength);
  types_[static_cast<AS_BodyType>(ChildNumber(preference, "Type", -1))] = settings;
}

BodyPreferenceTypeSettings BodyPreferenceSettings::getBodyPreferenceTypeSettings(AS_BodyType type) const {
  const auto found = types_.find(type);
  return found == types_.end() ? BodyPreferenceTypeSettings() : found->second;
}

void DeviceOptions::ApplyOptions(XmlNode options) {
  PreviousFilterTimeSpan = FilterTimeSpan;
  if (!options) return;
  ResetToDefaults();
  for (const XmlNode preference : options.Children("BodyPreference")) ApplySettings(preference);
  MIMETruncation = ChildNumber(options, "MIMETruncation", kTruncationNotGiven);
  Truncation = ChildNumber(options, "Truncation", kTruncationNotGiven);
  MaxItems = ChildNumber(options, "MaxItems", 0);
  MimeSupport = static_cast<AS_MimeSupport>(ChildNumber(options, "MIMESupport", 0));
  const std::string filter_type = options.ChildText("FilterType").value_or("");
  FilterTimeSpan = GetTimeSpanValue(filter_type);
  ExcludeCompleteTasks = filter_type == kIncompleteTasksFilter;
}

void DeviceOptions::ResetToDefaults() {
  DeviceOptions defaults;
  defaults.FilterTimeSpan = 0;
  defaults.PreviousFilterTimeSpan = PreviousFilterTimeSpan;
  *this = defaults;
}

bool DeviceOptions::HasFilterChanged() const {
  return PreviousFilterTimeSpan != kFilterNotSet && PreviousFilterTimeSpan != FilterTimeSpan;
}

std::uint32_t DeviceOptions::getMIMETruncationSize() const {
  const auto code = static_cast<std::size_t>(MIMETruncation);
  return code < kMimeTruncationSizes.size() ? kMimeTruncationSizes[code] : kUntruncatedSize;
}

int DeviceOptions::GetTimeSpanValue(std::string_view filter_type) {
  if (filter_type.size() != 1) return 0;
  const auto code = static_cast<std::size_t>(filter_type.front() - '0');
  return code < kFilterDays.size() ? kFilterDays[code] * kSecondsPerDay : 0;
}

}  // namespace ombrelin
