#include "store/folders/admin_service/remote_enumeration.h"

#include <memory>
#include <mutex>

#include "foundation/settings.h"
#include "foundation/strings.h"
#include "store/folders/admin_service/client.h"
#include "store/folders/admin_service/messages.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr std::string_view kStoreProvider = "TQAISP.DLL";
constexpr std::string_view kFunctions[] = {"StoreFolderFindFirst", "StoreFolderFindNext", "StoreFolderFindClose"};
constexpr size_t kMaxReply = 32767;
constexpr size_t kResultSize = 4;

// The record as the provider lays it out: zero-terminated texts of fixed width, then its own state.
struct TextField {
  std::string STOREFOLDERTYPE::*Member;
  size_t Width;
};
constexpr TextField kTextFields[] = {{&STOREFOLDERTYPE::Mailbox, 512},
                                     {&STOREFOLDERTYPE::Postoffice, 512},
                                     {&STOREFOLDERTYPE::RelativeFolderPath, 1024},
                                     {&STOREFOLDERTYPE::FolderName, 512}};
constexpr size_t kRecordSize = 2576;

// Nothing when a name does not fit: cut short, it would be another folder's.
std::optional<std::string> PackRecord(const STOREFOLDERTYPE& folder) {
  std::string record;
  for (const auto& [member, width] : kTextFields) {
    const std::string& text = folder.*member;
    if (text.size() >= width) return std::nullopt;
    record.append(text).append(width - text.size(), '\0');
  }
  record += folder.ProviderState;
  record.resize(kRecordSize, '\0');
  return record;
}

STOREFOLDERTYPE UnpackRecord(std::string_view record) {
  STOREFOLDERTYPE folder;
  for (const auto& [member, width] : kTextFields) {
    folder.*member = TerminateAtChar(record.substr(0, width), '\0');
    record.remove_prefix(width);
  }
  folder.ProviderState = record;
  return folder;
}

bool HasValidNames(const STOREFOLDERTYPE& folder) {
  return IsValidStoreName(folder.Postoffice) && (folder.Mailbox.empty() || IsValidStoreName(folder.Mailbox)) &&
         IsValidFolderPath(folder.RelativeFolderPath);
}

bool Execute(AdminServiceClient& client, RemoteStep step, STOREFOLDERTYPE& folder) {
  const std::optional<std::string> record = PackRecord(folder);
  if (!record || !HasValidNames(folder)) return false;
  std::string request = AdminServiceBuildExec(kFunctions[static_cast<size_t>(step)]);
  AdminServiceAddParameter(request, 1, *record);

  const std::string reply = client.AdminServiceExchange(request, kMaxReply).value_or("");
  const std::string result = AdminServiceGetParameter(reply, 0, kResultSize).value_or("");
  const bool succeeded = result.find_first_not_of('\0') != npos;
  if (step == RemoteStep::Close) return succeeded;

  const std::optional<std::string> returned = AdminServiceGetParameter(reply, 1, kRecordSize);
  if (!returned || returned->size() != kRecordSize) return false;
  folder = UnpackRecord(*returned);
  return succeeded;
}

}  // namespace

std::optional<bool> StepRemotely(RemoteStep step, STOREFOLDERTYPE& folder) {
  static KeptSetting<std::shared_ptr<AdminServiceClient>> process_client(
      [] { return std::make_shared<AdminServiceClient>(); });
  static std::mutex mutex;

  const std::lock_guard lock(mutex);
  const std::shared_ptr<AdminServiceClient> client = process_client();
  const AdminConnection connection = client->AdminServiceConnect(kStoreProvider);
  if (connection == AdminConnection::Local) return std::nullopt;
  return connection == AdminConnection::Connected && Execute(*client, step, folder);
}

}  // namespace ombrelin
