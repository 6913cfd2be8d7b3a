#include "protocols/activesync/protocol_versions.h"

#include "protocols/activesync/request.h"

namespace ombrelin {
namespace {

constexpr double kVersion12_0 = 12.0;
constexpr double kVersion12_1 = 12.1;

}  // namespace

bool CapabilityIsSupported(const AS_HTTPRequest& request, AS_Capability capability) {
  const double version = request.getClientVersionAsDouble();
  switch (capability) {
    case AS_Capability::EmptySyncAnswer:
      return version >= kVersion12_1;
    case AS_Capability::WipeStatusInBody:
      return version > kVersion12_1;
    case AS_Capability::SupportedElements:
      return version >= kVersion12_0;
  }
  return false;
}

bool NamespaceIsSupported(const AS_HTTPRequest& request, AS_CodePage page, int tag) {
  return TagIsInVersion(page, tag, request.getClientVersionAsDouble());
}

}  // namespace ombrelin
