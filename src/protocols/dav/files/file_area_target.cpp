#include "protocols/dav/files/file_area_target.h"

#include <array>
#include <charconv>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "formats/mime/header_files.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "protocols/dav/files/file_items.h"
#include "protocols/dav/files/file_sender.h"

namespace ombrelin {
namespace {

// Stored bodies are base64 in lines of 72 characters with CR LF between them.
constexpr int64_t kBase64Line = 72;

/// The decoded length of a body in that form, which starts at `start` and ends with the file; nothing for another.
std::optional<int64_t> OwnFormLength(const File& file, int64_t start, int64_t size) {
  const int64_t body = size - start;
  if (body <= 0) return body == 0 ? std::optional<int64_t>(0) : std::nullopt;
  const int64_t breaks = (body - 1) / (kBase64Line + 2);
  const int64_t characters = body - 2 * breaks;
  if (characters % 4 != 0) return std::nullopt;
  if (breaks > 0 && file.ReadAt(start + kBase64Line, 2).value_or("") != "\r\n") return std::nullopt;
  const auto tail = file.ReadAt(size - 2, 2);
  if (!tail || tail->size() != 2 || Contains(*tail, "\n")) return std::nullopt;
  const int64_t padding = tail->ends_with("==") ? 2 : tail->ends_with('=') ? 1 : 0;
  return characters / 4 * 3 - padding;
}

/// A stored file's length, with the version of the file that it was measured in.
struct MeasuredFile {
  std::optional<FileInfo> Version;
  std::optional<int64_t> Length;
};

MeasuredFile MeasureStoredFile(std::string_view path) {
  // One open for all the looks, as a listing asks this of every file.
  MeasuredFile measured;
  if (const auto file = File::Open(path, OpenMode::Read)) {
    const auto headers = GetHeadersFromFile(*file);
    if (auto info = file->Info()) {
      measured.Version = *std::move(info);
      // Not part of the version, and a listing copies what it noted for each of its files.
      measured.Version->Name = std::string();
    }
    if (headers && measured.Version) {
      measured.Length = OwnFormLength(*file, static_cast<int64_t>(headers->size()), measured.Version->Size);
      if (measured.Length) return measured;
    }
  }
  if (const auto content = ReadStoredFileContent(path)) measured.Length = static_cast<int64_t>(content->size());
  // Read apart from the version, which it may no longer be.
  measured.Version.reset();
  return measured;
}

/// The lengths that were measured, each with the id and the version of the file that it was measured in. Found by
/// the file's inode, which a listing has at hand: a number is quicker to look up than a path, and the id and the
/// version tell whether the file is still the one that was measured. Safe on any thread.
class MeasuredLengths {
 public:
  std::optional<int64_t> Find(std::string_view id, const FileInfo& version) const {
    const std::lock_guard lock(mutex_);
    const auto found = by_inode_.find(version.Inode);
    if (found == by_inode_.end() || found->second.Id != id || !found->second.Version.SameVersion(version)) {
      return std::nullopt;
    }
    return found->second.Length;
  }

  void Note(std::string_view id, const FileInfo& version, int64_t length) {
    const std::lock_guard lock(mutex_);
    if (by_inode_.size() >= kMaxFiles && !by_inode_.contains(version.Inode)) by_inode_.clear();
    Measured& measured = by_inode_[version.Inode];
    measured.Id = id;
    measured.Version = version;
    measured.Length = length;
  }

 private:
  static constexpr size_t kMaxFiles = 65536;

  struct Measured {
    std::string Id;
    FileInfo Version;
    int64_t Length = 0;
  };

  mutable std::mutex mutex_;
  std::unordered_map<uint64_t, Measured> by_inode_;
};

}  // namespace

std::optional<std::string> FileAreaTarget::Folder() const { return GetClientFolder(Postoffice, Mailbox, Path.Path); }

std::optional<std::string> FileAreaTarget::ParentFolder() const {
  if (Path.Parent.empty()) return std::nullopt;
  return GetClientFolder(Postoffice, Mailbox, Path.Parent);
}

std::optional<std::string> FileAreaTarget::Directory(std::string_view folder) const {
  return GetPhysicalPathFromRelativeFolderPath(Postoffice, Mailbox, folder);
}

std::optional<FileAreaTarget> GetFileAreaTarget(const MESSAGECOMMANDPACK& command, std::string_view uri) {
  if (command.Postoffice.empty() || command.Mailbox.empty()) return std::nullopt;
  auto path = ParseClientFilePath(uri);
  if (!path) return std::nullopt;
  return FileAreaTarget{command.Postoffice, command.Mailbox, std::move(*path)};
}

std::string FileAreaEntityTag(std::string_view id, const FileInfo& version, std::string_view quote) {
  // The time and the size in hexadecimal, without zeros in front, as "%llx%llx" writes them.
  std::array<char, 2 * std::numeric_limits<unsigned long long>::digits / 4> digits{};
  char* end = std::to_chars(digits.data(), digits.data() + digits.size(),
                            static_cast<unsigned long long>(version.ModifiedNanoseconds), 16)
                  .ptr;
  end = std::to_chars(end, digits.data() + digits.size(), static_cast<unsigned long long>(version.Size), 16).ptr;
  return Concat(quote, id, "-", std::string_view(digits.data(), end), quote);
}

std::optional<int64_t> StoredFileLength(std::string_view path) { return MeasureStoredFile(path).Length; }

std::optional<int64_t> StoredFileLength(std::string_view directory, std::string_view id, const FileInfo& version) {
  // Never destroyed: a listing may still run while the process ends.
  static MeasuredLengths& measured = *new MeasuredLengths;
  if (const auto known = measured.Find(id, version)) return known;
  const std::string path = JoinPath(directory, id);
  const MeasuredFile found = MeasureStoredFile(path);
  if (found.Version && found.Length) measured.Note(id, *found.Version, *found.Length);
  return found.Length;
}

}  // namespace ombrelin
