// What a device asks for in an "Options" element: how far back, which body types, and how much of each.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "foundation/xml_document.h"

namespace ombrelin {

enum class AS_BodyType { PlainText = 1, Html = 2, Rtf = 3, Mime = 4 };

enum class AS_MimeSupport { Never = 0, SMimeOnly = 1, Always = 2 };

/// The device's wishes for one body type.
struct BodyPreferenceTypeSettings {
  /// In bytes; none when bodies are wanted whole.
  std::optional<std::uint32_t> TruncationSize;
  /// A body that is too long is left out instead of cut.
  bool AllOrNone = false;
  /// The length of the preview in characters, 0 to 255.
  int Preview = 0;
};

class BodyPreferenceSettings {
 public:
  /// Takes a "BodyPreference" element, which replaces an earlier one for its type.
  void ApplySettings(XmlNode preference);

  bool BodyTypeIsSupported(AS_BodyType type) const { return types_.contains(type); }

  /// The defaults for a type that was not asked for.
  BodyPreferenceTypeSettings getBodyPreferenceTypeSettings(AS_BodyType type) const;

 private:
  std::map<AS_BodyType, BodyPreferenceTypeSettings> types_;
};

struct DeviceOptions : BodyPreferenceSettings {
  /// Truncation codes run from 0 (no text) to this one (all of it).
  static constexpr int kNoTruncation = 8;
  static constexpr int kTruncationNotGiven = 9;
  static constexpr int kFilterNotSet = -1;

  AS_MimeSupport MimeSupport = AS_MimeSupport::Never;
  int MIMETruncation = kTruncationNotGiven;
  int Truncation = kTruncationNotGiven;
  int MaxItems = 0;
  /// In seconds; 0 for no filter.
  int FilterTimeSpan = kFilterNotSet;
  int PreviousFilterTimeSpan = kFilterNotSet;
  bool ExcludeCompleteTasks = false;

  /// Makes the current filter the previous one, then takes everything from the element, unless that is null.
  void ApplyOptions(XmlNode options);

  /// No filter and no preferences. The previous filter stays.
  void ResetToDefaults();

  bool HasFilterChanged() const;

  /// The bytes that `MIMETruncation` stands for.
  std::uint32_t getMIMETruncationSize() const;

  /// The seconds that a "FilterType" stands for; 0 when it sets no cut-off.
  static int GetTimeSpanValue(std::string_view filter_type);
};

}  // namespace ombrelin
