#include "protocols/activesync/protocol_versions.h"

#include "protocols/activesync/request.h"

namespace ombrelin {
namespace {

constexpr double kVersion12_1 = 12.1;
constexpr double kVersion14_0 = 14.0;
constexpr int kLastTag = 0x3F;

// Tags that only clients above a version know.
struct VersionGate {
  AS_CodePage Page;
  int FirstTag;
  int LastTag;
  double Above;
};

// The first row that fits holds.
constexpr VersionGate kGates[] = {
    {AS_CodePage::Email2, 17, 19, kVersion14_0},
    {AS_CodePage::Email2, 0, kLastTag, kVersion12_1},
    {AS_CodePage::RightsManagement, 0, kLastTag, kVersion12_1},
    {AS_CodePage::Calendar, 16, 18, kVersion14_0},
    {AS_CodePage::Calendar, 24, 24, kVersion14_0},
    {AS_CodePage::Calendar, 51, 54, kVersion12_1},
    {AS_CodePage::Calendar, 55, 55, kVersion14_0},
    {AS_CodePage::Calendar, 56, 56, kVersion12_1},
    {AS_CodePage::Calendar, 57, 57, kVersion14_0},
    {AS_CodePage::Gal, 16, 18, kVersion14_0},
};

}  // namespace

bool CapabilityIsSupported(const AS_HTTPRequest& request, AS_Capability capability) {
  const double version = request.getClientVersionAsDouble();
  return capability == AS_Capability::EmptySyncAnswer ? version >= kVersion12_1 : version > kVersion12_1;
}

bool NamespaceIsSupported(const AS_HTTPRequest& request, AS_CodePage page, int tag) {
  for (const VersionGate& gate : kGates) {
    if (gate.Page == page && gate.FirstTag <= tag && tag <= gate.LastTag) {
      return request.getClientVersionAsDouble() > gate.Above;
    }
  }
  return true;
}

}  // namespace ombrelin
