// What the files of this folder share when they call the system. Paths here are real ones.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace ombrelin::system_calls {

/// The error for the `errno` of a call on `real_path` that just failed.
FileError LastError(const std::string& real_path);

/// The error that a test wants this operation to end with, if any.
FileError InjectedFault(FileOperation operation, std::string_view real_path);

/// Whether the entry is there. Within a `SeenFoldersScope` (platform/seen_folders.h), as are the calls below that
/// take real paths, this is asked of the descriptor of its folder.
bool IsThere(const std::string& real_path);

/// Removes a file's name; sets `errno` on failure.
bool Unlink(const std::string& real_path);

/// Gives the file `from` the second name `to`; sets `errno` on failure.
bool Link(const std::string& from, const std::string& to);

/// Describes the entry; sets `errno` on failure.
std::optional<FileInfo> Describe(const std::string& real_path);

/// Where a description's attributes come from: asked of the server, or as the walk to the name just brought them
/// (only where `WalkBringsAttributes`, platform/seen_folders.h, says that they are current).
enum class Attributes { Asked, AsWalked };

/// Describes `name` in the open `directory`, or that descriptor itself when the name is empty, under the name
/// `as_named` where one is given. Sets `errno` on failure.
std::optional<FileInfo> Describe(int directory, const char* name, Attributes attributes = Attributes::Asked,
                                 std::optional<std::string_view> as_named = std::nullopt);

/// Calls `visit` with the descriptor of the directory and the name and `d_type` of each entry but "." and "..".
/// A `version` given gets the directory's own description, taken through its descriptor before any entry is read.
FileStatus ForEachEntry(const std::string& real_directory,
                        const std::function<void(int directory, const char* name, unsigned char type)>& visit,
                        std::optional<FileInfo>* version = nullptr);

enum class IfTaken { Fail, Replace };

FileStatus Rename(const std::string& from, const std::string& to, IfTaken if_taken);

/// Puts the latest change of the entry for `real_path` on the disk.
FileStatus FlushParent(const std::string& real_path);

/// The two halves of `FlushParent`, for a flush on another thread: the directory of the entry opened, or -1 with
/// `errno` set; then flushed, and closed.
int OpenParentToFlush(const std::string& real_path);
FileStatus FlushOpenedParent(int descriptor, const std::string& real_path);

/// Sets the modified time of the entry, or of the open `descriptor`.
bool SetModifiedTime(const std::string& real_path, FileTime time);
bool SetModifiedTime(int descriptor, FileTime time);

/// Calls `attempt` until it gives true or the time is up, often at first and then every few milliseconds.
bool Poll(Milliseconds timeout, const std::function<bool()>& attempt);

}  // namespace ombrelin::system_calls
