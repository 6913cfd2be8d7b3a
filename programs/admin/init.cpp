/*
 * Makes a data folder, or opens one that exists. Init writes the first settings and opens them
 * through OpenDataFolder; only then can it make the account database and the folders, whose places
 * the settings name. A second run keeps a settings file that the operator has edited and follows
 * it.
 */
#include <filesystem>

#include "admin/commands.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "providers/sqlite/account_admin.h"

namespace ombrelin::admin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSettingsFile = "settings.toml";

// Written out word for word, comments included, and only where no settings file exists: a change
// here does not reach older data folders.
constexpr std::string_view kFirstSettings =
    R"toml(# Ombrelin's settings; docs/settings lists them all. Relative paths lie under this file's folder.
# Most are read once, so restart the host after a change.

"Data Directory" = "."
"Mail Root" = "Postoffices"
"Configuration Directory" = "Config"
"Activity Log Directory" = "Logging"

# Phones. With "AutoDiscover Report SSL" = 1 they are sent to https URLs.
"ActiveSync" = 1
"AutoDiscover" = 1

# Folder indexes in the streamed form, so that a change rewrites what changed and not the whole file.
"Use XML Stream Index Serialisation" = 1
"Use XML Stream Index Deserialisation" = 1

[Services.HTTPMail]
"CALDAV Status" = 1
"CardDAV Status" = 1
"SyncML Status" = 1
"File Root Enabled" = 1

# Trust each folder's index until a flag file says that the folder has changed.
"Indexing Enabled" = 1

# 1 sends a log to files under Logging/HTTPMAIL, 0 turns it off.
"Debug Enabled" = 1
"Activity Log Enabled" = 1
"W3C Logging Enabled" = 1

[Connectors]
# Outgoing mail is left in SF/Inbound below this folder, for a mail transport to collect.
"Connector Root Directory" = "Queues"
)toml";

}  // namespace

void Init(const std::string& data_folder) {
  // create_directories returns true only if it made the folder, so an existing one keeps its
  // permissions. Parents made on the way are not narrowed to the owner.
  if (fs::create_directories(data_folder)) fs::permissions(data_folder, fs::perms::owner_all);
  // canonical fails on a path that does not exist, so the folder has to be made first.
  const std::string settings = fs::canonical(data_folder) / kSettingsFile;
  const FileStatus written = ReplaceFile(settings, kFirstSettings, {.MustBeNew = true});
  // AlreadyExists is the normal result of a second run; any other error stops before the settings
  // are opened.
  if (!written && written.Error() != FileError::AlreadyExists) {
    throw Exception(Printf("cannot write %s (error %d)", settings, written.Error()));
  }

  OpenDataFolder(data_folder);
  CreateAccountDatabase();
  const std::string queues = GetRegistryString("Connectors", "Connector Root Directory").value_or("");
  for (const std::string& folder :
       {GetMailRootDirectory(), GetConfigurationDirectory(), JoinPath(queues, "SF/Inbound/Messages")}) {
    if (!folder.empty()) FileManagement::ensurePathExists(folder);
  }
}

void OpenDataFolder(const std::string& data_folder) {
  const fs::path settings = fs::path(data_folder) / kSettingsFile;
  if (!fs::exists(settings)) throw Exception(data_folder + " is not a data folder: make one with `init`");
  if (const auto reason = OpenRegistry(settings.string())) throw Exception(*reason);
}

}  // namespace ombrelin::admin
