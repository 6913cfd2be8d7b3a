// What a request of the file area works on: a checked path of the caller's own file area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/request_record.h"
#include "platform/file.h"
#include "protocols/dav/files/client_file_path.h"

namespace ombrelin {

/// A client path with the mailbox it lies in. The file area is always the caller's own.
struct FileAreaTarget {
  std::string_view Postoffice;
  std::string_view Mailbox;
  ClientFilePath Path;

  /// The relative folder that the path names ("$FILEROOT/Letters"); nothing for a refused name.
  std::optional<std::string> Folder() const;
  /// The relative folder of its parent; nothing for the root or a refused name.
  std::optional<std::string> ParentFolder() const;
  /// The directory of a relative folder.
  std::optional<std::string> Directory(std::string_view folder) const;
};

/// The target of a URI or of an absolute URL; nothing when it is refused (see ParseClientFilePath) or nobody is
/// logged in.
std::optional<FileAreaTarget> GetFileAreaTarget(const MESSAGECOMMANDPACK& command, std::string_view uri);

/// The entity tag of a stored file: its id and the version of its file, so that a replaced file gets a new one. Without
/// quotes unless `quote` gives them.
std::string FileAreaEntityTag(std::string_view id, const FileInfo& version, std::string_view quote = {});

/// The size of the file that a stored file holds, without decoding it where its body is the file area's own base64.
std::optional<int64_t> StoredFileLength(std::string_view path);

/// The same for the stored file of that id in that directory, whose version is known, as a listing knows it: a version
/// that was measured before is answered without opening the file. Safe on any thread.
std::optional<int64_t> StoredFileLength(std::string_view directory, std::string_view id, const FileInfo& version);

}  // namespace ombrelin
