#include "protocols/syncml/stores/syncml_paths.h"

#include "access/digests.h"
#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/folder_directories.h"

namespace ombrelin {
namespace {

std::string UnderConfiguration(std::string_view below, std::string_view fallback) {
  const std::string configuration = GetConfigurationDirectory();
  return configuration.empty() ? std::string(fallback) : JoinPath(configuration, below);
}

}  // namespace

std::string SyncMLServer_GetRootPath() { return UnderConfiguration("SyncML", "C:\\SyncML"); }

const std::string& SyncMLServer_GetStorePath() {
  static const std::string path = UnderConfiguration("Postoffices\\SyncML", "C:\\SyncML\\Postoffices");
  return path;
}

SaveSetRoot SyncMLServer_GetSaveSetRoot() {
  return {.StorageRoot = SyncMLServer_GetStorePath(), .Layout = SaveSetLayout::SyncML};
}

std::string SyncMLServer_ShortenDeviceId(std::string_view device_id) {
  if (device_id.size() <= kMaxDeviceFileNameLength) return std::string(device_id);
  constexpr std::size_t kKept = kMaxDeviceFileNameLength - 33;
  return Concat(CutUtf8(device_id, kKept), "~", GetMD5String(device_id));
}

std::string SyncMLServer_GetDeviceFileName(std::string_view device_id) {
  return GetValidFilesystemString(SyncMLServer_ShortenDeviceId(device_id));
}

std::string SyncMLServer_GetDeviceDirectory(std::string_view postoffice, std::string_view mailbox) {
  if (!IsPlainName(postoffice) || !IsPlainName(mailbox)) return {};
  return JoinPath(SyncMLServer_GetStorePath(), postoffice, mailbox, "Devices");
}

namespace {

std::string DeviceFilePath(std::string_view postoffice, std::string_view mailbox, std::string_view device_id,
                           std::string_view suffix) {
  const std::string directory = SyncMLServer_GetDeviceDirectory(postoffice, mailbox);
  const std::string name = Concat("[", SyncMLServer_GetDeviceFileName(device_id), "]", suffix);
  if (directory.empty() || device_id.empty() || !IsPlainName(name)) return {};
  return JoinPath(directory, name);
}

}  // namespace

std::string SyncMLServer_GetDataFilePath(std::string_view postoffice, std::string_view mailbox,
                                         std::string_view device_id) {
  return DeviceFilePath(postoffice, mailbox, device_id, "-DevData.xml");
}

std::string SyncMLServer_GetDevInfFilePath(std::string_view postoffice, std::string_view mailbox,
                                           std::string_view device_id) {
  return DeviceFilePath(postoffice, mailbox, device_id, "-DevInf.xml");
}

std::string SyncMLServer_GetServerDevInfFilePath(std::string_view name) {
  return JoinPath(SyncMLServer_GetRootPath(), Concat("[", name, "]-DevInf.xml"));
}

bool SaveDataToFile(std::string_view data, std::string_view folder_path, std::string_view file_name) {
  if (data.empty() || folder_path.empty() || !IsPlainName(file_name)) return false;
  if (!FolderExists(folder_path) && !CreateDirectories(folder_path)) return false;
  return SetFileContents(JoinPath(folder_path, file_name), data);
}

bool CreateSpecialFolders(std::string_view mail_root, std::string_view postoffice, std::string_view mailbox) {
  if (mail_root.empty()) return false;
  for (std::string_view folder : {"Calendar", "Tasks", "Contacts"}) {
    if (!CreateMailboxFolder(postoffice, mailbox, folder)) {
      DebugLog("TQ-WXXXX: Could not create the folder %s of %s@%s\n", folder, mailbox, postoffice);
    }
  }
  return true;
}

}  // namespace ombrelin
