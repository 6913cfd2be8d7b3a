// How an operation on a file ended.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace ombrelin {

/// The numbers are the ones that the server's logs have always shown.
enum class FileError {
  None = 0,
  FileNotFound = 2,
  PathNotFound = 3,  ///< a directory on the way is missing
  AccessDenied = 5,
  NoMoreFiles = 18,
  DeviceFault = 31,  ///< anything that has no name of its own here
  SharingViolation = 32,
  FileExists = 80,  ///< on creating a file
  DiskFull = 112,
  InvalidName = 123,
  DirectoryNotEmpty = 145,
  AlreadyExists = 183,  ///< on creating a directory, or moving
  NameTooLong = 206,
};

/// The system's description of an error, without a line end, as clients of the HTTP services are shown it.
constexpr std::string_view DescribeFileError(FileError error) {
  switch (error) {
    case FileError::None:
      return "The operation completed successfully.";
    case FileError::FileNotFound:
      return "The system cannot find the file specified.";
    case FileError::PathNotFound:
      return "The system cannot find the path specified.";
    case FileError::AccessDenied:
      return "Access is denied.";
    case FileError::NoMoreFiles:
      return "There are no more files.";
    case FileError::DeviceFault:
      return "A device attached to the system is not functioning.";
    case FileError::SharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case FileError::FileExists:
      return "The file exists.";
    case FileError::DiskFull:
      return "There is not enough space on the disk.";
    case FileError::InvalidName:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case FileError::DirectoryNotEmpty:
      return "The directory is not empty.";
    case FileError::AlreadyExists:
      return "Cannot create a file when that file already exists.";
    case FileError::NameTooLong:
      return "The filename or extension is too long.";
  }
  return "The request is not supported.";
}

/// True for success, otherwise the reason.
class FileStatus {
 public:
  FileStatus() = default;
  FileStatus(FileError error) : error_(error) {}

  explicit operator bool() const { return error_ == FileError::None; }
  FileError Error() const { return error_; }

  /// Whether it failed only because there is nothing at that path.
  bool NotFound() const { return error_ == FileError::FileNotFound || error_ == FileError::PathNotFound; }

 private:
  FileError error_ = FileError::None;
};

/// A value, or the reason why there is none. Reads like a `std::optional`.
template <typename T>
class [[nodiscard]] FileResult : public FileStatus {
 public:
  FileResult(T value) : value_(std::move(value)) {}
  FileResult(FileError error) : FileStatus(error) {}

  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return *std::move(value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  T value_or(T fallback) const& { return value_.value_or(std::move(fallback)); }
  T value_or(T fallback) && { return std::move(value_).value_or(std::move(fallback)); }

 private:
  std::optional<T> value_;
};

}  // namespace ombrelin
