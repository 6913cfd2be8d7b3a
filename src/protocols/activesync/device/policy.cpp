#include "protocols/activesync/device/policy.h"

#include <mutex>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "sync/state_paths.h"

namespace ombrelin {
namespace {

constexpr std::string_view kPolicyFileName = "ActiveSync.Policy.Xml";
constexpr std::string_view kDefaultPolicy =
    "<EASProvisionDoc><DevicePasswordEnabled>0</DevicePasswordEnabled></EASProvisionDoc>";

std::mutex policy_mutex;
std::shared_ptr<const AS_Policy> current_policy;

AS_Policy ReadPolicy() {
  const std::string path =
      FileExists(kPolicyFileName) ? std::string(kPolicyFileName) : JoinPath(GetStorageRoot(), kPolicyFileName);
  std::string text(kDefaultPolicy);
  if (FileExists(path)) {
    text = GetFileContents(path).value_or("");
  } else if (!FileManagement::tryWriteFile(path, text)) {
    RaiseError(EventType::Warning, Concat("The default ActiveSync policy could not be written to ", path));
  }

  AS_Policy policy{.Key = std::to_string(GetFileModifiedDate(path))};
  if (const auto document = XmlDocument::Parse(text)) {
    document->Root().WriteTo(policy.Document.emplace());
  } else {
    RaiseError(EventType::Error, Concat("No device can be provisioned: this policy cannot be read: ", path));
  }
  return policy;
}

}  // namespace

void AS_PolicyManager::Load() {
  const std::lock_guard lock(policy_mutex);
  current_policy = std::make_shared<const AS_Policy>(ReadPolicy());
}

std::shared_ptr<const AS_Policy> AS_PolicyManager::Current() {
  const std::lock_guard lock(policy_mutex);
  if (!current_policy) current_policy = std::make_shared<const AS_Policy>(ReadPolicy());
  return current_policy;
}

}  // namespace ombrelin
