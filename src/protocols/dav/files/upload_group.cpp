#include "protocols/dav/files/upload_group.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "http/arriving_body.h"
#include "platform/ascii.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "protocols/dav/files/file_items.h"
#include "store/folders/change_stamp.h"
#include "store/index/direct_operations.h"
#include "store/index/files/clean_folders.h"
#include "store/index/message_summary.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

using Outcome = WaitingUpload::Outcome;

/// The rows that a group's uploads need.
struct GroupRows {
  std::vector<std::string> Added;
  std::vector<std::string> Changed;

  /// `saved_index` gets the index file's version as the save of new rows left it, where no other save came after.
  bool Save(const UploadFolder& folder, std::optional<FileInfo>& saved_index) const {
    const bool added = Added.empty() || Direct_StoreIndex_InsertItem(folder.Postoffice, folder.Mailbox, folder.Folder,
                                                                     stringVectorJoin(Added, ","), &saved_index);
    if (Changed.empty()) return added;
    saved_index.reset();
    return Direct_StoreIndex_UpdateItemEx(folder.Postoffice, folder.Mailbox, folder.Folder,
                                          stringVectorJoin(Changed, ","), {}) &&
           added;
  }
};

// The directory's flush needs no lock, and nothing after the renames that it must take along: it runs beside the
// index's save, so that a write waits for the disk twice (its file, then the index and the directory together), and
// the next group may place its files meanwhile. Threads for it are kept once made, as many as flush at once.
class DirectoryFlushes {
 public:
  /// Invalid where no thread could be had for it: the caller then flushes.
  std::future<FileStatus> Start(std::string_view directory) {
    // Opened here, one step from the folders that the request holds: the thread that flushes holds none.
    FileResult<DirectoryFlush> opened = DirectoryFlush::Open(directory);
    if (!opened) return {};
    std::packaged_task<FileStatus()> flush([opened = *std::move(opened)]() mutable { return opened.Flush(); });
    std::future<FileStatus> flushed = flush.get_future();
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(flush));
    if (waiting_.size() <= idle_) {
      work_.notify_one();
      return flushed;
    }
    try {
      std::thread([this] { Serve(); }).detach();
    } catch (const std::system_error&) {
      waiting_.pop_back();
      return {};
    }
    return flushed;
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      work_.wait(lock, [&] { return !waiting_.empty(); });
      --idle_;
      std::packaged_task<FileStatus()> flush = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      flush();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<std::packaged_task<FileStatus()>> waiting_;
  size_t idle_ = 0;
};

std::future<FileStatus> StartDirectoryFlush(std::string_view directory) {
  // Never destroyed: its threads serve until the process ends.
  static DirectoryFlushes& flushes = *new DirectoryFlushes;
  return flushes.Start(directory);
}

// Under the folder's lock, so that two uploads of one new name do not make two items of it, in this process or
// another; two of one group are told apart by the names that the group has given out. Whether any was placed; then
// `flush` is the directory's flush, once started.
bool PlaceUnderLock(const UploadFolder& folder, const std::vector<WaitingUpload*>& group,
                    std::future<FileStatus>& flush) {
  const auto open = OpenFileFolder(folder.Postoffice, folder.Mailbox, folder.Folder);
  for (WaitingUpload* upload : group) upload->Result = Outcome::NoFolder;
  if (!open) return false;
  const StoreIndexLock lock(*open);
  for (WaitingUpload* upload : group) upload->Result = Outcome::FolderBusy;
  if (!lock.IsLocked()) return false;

  OwnFolderChanges changes(open->Location().FolderPath, StoreKind::FileArea, open->IndexFileAtLock());
  std::map<std::string, std::string, std::less<>> given;  // client name -> id, of the new items of this group
  GroupRows rows;
  WrittenMessageFiles written;  // the rows are made from what the uploads hold, not read back
  bool placed_any = false;
  for (WaitingUpload* upload : group) {
    upload->Result = Outcome::Failed;
    const auto earlier = given.find(upload->ClientName);
    const bool indexed = earlier == given.end() && SelectItemByClientFileName(*open, upload->ClientName);
    upload->Replaced = indexed || earlier != given.end();
    upload->Id = earlier != given.end() ? earlier->second
                 : indexed              ? open->CurrentItem().Id()
                                        : std::string(upload->NewId);
    const std::string path = JoinPath(folder.Directory, upload->Id);
    const FileTime modified = upload->Replaced ? NextPackedFileChangeStamp(path) : upload->Stamp;
    upload->Placed = upload->File->Keep(path, modified, !upload->Replaced);
    if (!upload->Placed) continue;
    placed_any = true;
    if (const auto whole = upload->File->WrittenWhole()) written.Add({path, *whole, modified});
    if (!upload->Replaced) {
      given.emplace(upload->ClientName, upload->Id);
      rows.Added.push_back(upload->Id);
    } else if (indexed) {
      rows.Changed.push_back(upload->Id);
    }
  }
  if (!placed_any) return false;
  flush = StartDirectoryFlush(folder.Directory);

  // The index falls behind the files only where it cannot be changed: the next open then finds the new files and
  // rescans.
  std::optional<FileInfo> saved_index;
  if (rows.Save(folder, saved_index)) changes.Finish(saved_index);
  return true;
}

// Each upload is answered only once the flush after its own rename is done.
void FlushGroup(const UploadFolder& folder, const std::vector<WaitingUpload*>& group, std::future<FileStatus> flush) {
  const FileStatus flushed = flush.valid() ? flush.get() : FlushDirectory(folder.Directory);
  for (WaitingUpload* upload : group) {
    if (!upload->Placed) continue;
    if (!flushed) upload->Placed = flushed;
    upload->Result = flushed ? Outcome::Stored : Outcome::Failed;
  }
}

// Each upload waits on a turn of its own, and is woken only when its group is placed, or when it is the first to
// wait once nobody places: sixteen writers into one folder then wake no one in vain.
class UploadQueue {
 public:
  void Place(const UploadFolder& where, WaitingUpload& upload) {
    Waiter self{.Upload = &upload};
    std::unique_lock lock(mutex_);
    Folder& folder = folders_[std::string(where.Directory)];
    ++folder.Users;
    folder.Waiting.push_back(&self);
    while (!self.Placed) {
      if (folder.Placing) {
        self.Turn.wait(lock);
        continue;
      }
      folder.Placing = true;
      const std::vector<Waiter*> waiters = std::exchange(folder.Waiting, {});
      std::vector<WaitingUpload*> group;
      for (const Waiter* waiter : waiters) group.push_back(waiter->Upload);
      lock.unlock();
      std::future<FileStatus> flush;
      const bool placed = Guarded(false, [&] { return PlaceUnderLock(where, group, flush); });
      lock.lock();
      folder.Placing = false;
      if (!folder.Waiting.empty()) folder.Waiting.front()->Turn.notify_one();
      lock.unlock();
      if (placed) Guarded([&] { FlushGroup(where, group, std::move(flush)); });
      lock.lock();
      // Under the lock: a waiter that sees itself placed may return at once, and its turn with it.
      for (Waiter* waiter : waiters) {
        waiter->Placed = true;
        waiter->Turn.notify_one();
      }
    }
    if (--folder.Users == 0) folders_.erase(std::string(where.Directory));
  }

 private:
  struct Waiter {
    WaitingUpload* Upload;
    std::condition_variable Turn{};
    bool Placed = false;
  };

  struct Folder {
    std::vector<Waiter*> Waiting{};
    bool Placing = false;
    size_t Users = 0;
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Folder, HashNoCase, EqualNoCase> folders_;
};

}  // namespace

void PlaceUpload(const UploadFolder& folder, WaitingUpload& upload) {
  // Never destroyed: an upload may still be placed while the process ends.
  static UploadQueue& queue = *new UploadQueue;
  queue.Place(folder, upload);
}

}  // namespace ombrelin
