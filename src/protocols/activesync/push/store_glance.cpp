/*
 * Remembers the first look at each folder or folder tree and gives the same sight to whoever asks
 * later. EntryOf finds or makes the entry under a short lock, and the look itself runs under that
 * entry's own once_flag, so askers for one folder wait for each other while other folders go on.
 */
#include "protocols/activesync/push/store_glance.h"

#include "foundation/strings.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/folders/hierarchy.h"

namespace ombrelin {

StoreGlance::Entry& StoreGlance::EntryOf(std::string_view postoffice, std::string_view mailbox,
                                         std::string_view folder) {
  const std::string key = ToLower(Concat(postoffice, "/", mailbox, folder));
  const std::lock_guard lock(mutex_);
  // References into an unordered_map survive later insertions, so the entry may be used after the
  // lock is gone.
  return entries_[key];
}

const StoreGlance::Sight& StoreGlance::LookAtFolder(const SyncFolder& folder) {
  Entry& entry = EntryOf(folder.Postoffice, folder.Mailbox, folder.Folder);
  std::call_once(entry.Looked, [&] {
    // The flag first: whoever clears it moves the stamp afterwards.
    entry.Seen.IsFlagged =
        SYNC_Engine::IsIndexDirty(folder.Postoffice, folder.Mailbox, folder.Folder, SyncObject::Items);
    entry.Seen.SyncKey = SYNC_Engine::GetSyncKey(folder.Postoffice, folder.Mailbox, folder.Folder, SyncObject::Items);
  });
  return entry.Seen;
}

bool StoreGlance::HierarchyHasChanged(DeviceCache& device) {
  const DeviceIdentity& identity = device.Identity();
  Entry& entry = EntryOf(identity.Postoffice, identity.Mailbox, {});
  // If the look throws, the flag stays unset and the next asker tries again.
  std::call_once(entry.Looked, [&] { entry.Seen.SyncKey = GetFolderTreeKey(identity); });
  // A key that differs may be newer than this glance.
  return device.getLastReturnedFolderSyncKey() != entry.Seen.SyncKey && FolderHierarchyHasChanged(device);
}

}  // namespace ombrelin
