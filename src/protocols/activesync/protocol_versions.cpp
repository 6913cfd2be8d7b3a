#include "protocols/activesync/protocol_versions.h"

#include "protocols/activesync/request.h"

namespace ombrelin {
namespace {

constexpr double kVersion12_1 = 12.1;

}  // namespace

bool CapabilityIsSupported(const AS_HTTPRequest& request, AS_Capability capability) {
  const double version = request.getClientVersionAsDouble();
  return capability == AS_Capability::EmptySyncAnswer ? version >= kVersion12_1 : version > kVersion12_1;
}

bool NamespaceIsSupported(const AS_HTTPRequest& request, AS_CodePage page, int tag) {
  return TagIsInVersion(page, tag, request.getClientVersionAsDouble());
}

}  // namespace ombrelin
