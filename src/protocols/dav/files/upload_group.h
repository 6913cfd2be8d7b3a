// Uploads into one folder that wait for its lock take it together: one lock, one save of the index and one flush of
// the directory for all of them, while each file was flushed beforehand by its own upload, beside the others.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_status.h"

namespace ombrelin {

class ArrivingBody;

/// The folder of the file area that uploads go into.
struct UploadFolder {
  std::string_view Postoffice;
  std::string_view Mailbox;
  std::string_view Folder;     ///< relative: "$FILEROOT/Letters"
  std::string_view Directory;  ///< where its files lie
};

/// One upload whose file is on the disk under a name of its own, waiting to take the name of its item.
struct WaitingUpload {
  enum class Outcome { Failed, Stored, NoFolder, FolderBusy };

  std::string_view ClientName;
  std::string_view NewId;  ///< the item id that it takes when no item has its name
  FileTime Stamp;          ///< the time with which it was flushed, that of a new item
  ArrivingBody* File = nullptr;

  // What came of it, once `PlaceUpload` returns.
  Outcome Result = Outcome::Failed;
  std::string Id{};
  bool Replaced = false;  ///< it took the id of the item that had its name
  FileStatus Placed{};
};

/// Gives the upload its item: the id of the item that has its client name, else its new id, then the folder's
/// index the item's row. The first to find no other upload placing into the folder places every upload that waits
/// by then, under the folder's lock; each returns once its own upload is on the disk with its row, or has failed.
/// Safe on any thread.
void PlaceUpload(const UploadFolder& folder, WaitingUpload& upload);

}  // namespace ombrelin
