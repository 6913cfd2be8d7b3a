// Which folders were last found with nothing for a rescan to do, so that a reader need not look again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/item_ids.h"
#include "platform/file.h"
#include "store/folders/noted_folders.h"

namespace ombrelin {

/// What a reader found in a folder beside its index file.
struct FolderVersion {
  FileInfo Directory{};  ///< taken before anything else was looked at
  FileInfo IndexFile{};
  bool ListingMatched = false;  ///< its item files were those of the rows
  /// The working copies of uploads that their writers held at the look. A writer that dies changes nothing in the
  /// directory, so each is looked at again: once no writer holds it, the folder is no longer clean.
  std::vector<std::string> HeldUploads;
};

/// Remembers, for each index file, the version of its folder at the last look that found no change flag, no lock
/// left by a holder that died and, where asked, no item file missing from the rows or the rows' files. Nothing can
/// have been added to or taken from a directory that is still at that version. Safe on any thread.
class CleanFolders {
 public:
  /// Who may trust a look: a writer, who goes on to note its own changes, may trust a reader's look at a version that
  /// has not settled.
  enum class Trust { Readers, Writers };

  /// Whether the folder was found clean at this version; `with_listing` asks that the listing was compared too.
  bool IsClean(std::string_view index_path, const FolderVersion& version, bool with_listing,
               Trust trust = Trust::Readers) const {
    return FindClean(index_path, version, with_listing, trust).has_value();
  }

  /// What `IsClean` looks at: the version noted, where the folder is clean at `version`.
  std::optional<FolderVersion> FindClean(std::string_view index_path, const FolderVersion& version, bool with_listing,
                                         Trust trust = Trust::Readers) const;

  /// A change made in the same step of the system's clock as the look could leave the directory at its version, so
  /// a version that had not settled (see `IsSettledVersion`) when it was noted is trusted only until it settles:
  /// the first reader after that looks again. A look noted for writers alone is not trusted by readers.
  void Note(std::string_view index_path, const FolderVersion& version, Trust trust = Trust::Readers);

  /// The next look at the folder lists it again.
  void Forget(std::string_view index_path) { clean_.Forget(index_path); }

 private:
  struct Noted {
    FolderVersion Version;
    bool Settled = false;
    Trust TrustedBy = Trust::Readers;
  };

  NotedFolders<Noted> clean_;
};

/// Those of the process.
CleanFolders& SharedCleanFolders();

/// Keeps a folder known as clean across changes that the caller makes to it and that its rows record (an item file
/// written and indexed, a sub-folder made), so that the next reader need not list the folder again for them. Made
/// before the first change and finished after the last; a file that another program drops in between is missed until
/// the directory's version settles, as one dropped within the same tick of the directory's clock would be.
///
/// Changes of this process that overlap in one folder form a run: one that starts while a run that began with a clean
/// look is under way needs no look of its own, since each change of the run is its own and noted when it is made.
/// Sixteen uploads into one folder would otherwise keep moving the directory past each other's looks, and every
/// reader would list it. A change that ends without `Finish` (it failed, and its rows may not record it) ends the
/// trust of the run so far: no change that was under way with it notes the folder clean, and the next look lists it.
/// Safe on any thread; one object to a thread.
class OwnFolderChanges {
 public:
  /// `index_file` is the index file's version where the caller has just looked at it, holding the folder's mutex.
  OwnFolderChanges(std::string_view folder, StoreKind kind, const std::optional<FileInfo>& index_file = std::nullopt);
  ~OwnFolderChanges();
  OwnFolderChanges(const OwnFolderChanges&) = delete;
  OwnFolderChanges& operator=(const OwnFolderChanges&) = delete;

  /// Notes the folder clean as it is now, when it was clean as this found it and, where the directory's version has
  /// settled, no change flag was raised since. `index_file` is the index file's version as the caller's last change
  /// left it under the folder's lock, where it knows it.
  void Finish(const std::optional<FileInfo>& index_file = std::nullopt);

  /// The index file's version as this found it at the start, for the `Finish` of changes that leave the index alone
  /// (a working copy); nothing where it found none.
  const std::optional<FileInfo>& IndexFileAtStart() const { return index_file_at_start_; }

 private:
  std::string folder_;
  std::string index_path_;
  bool was_clean_ = false;
  bool in_run_ = false;
  bool finished_ = false;
  uint64_t round_ = 0;
  std::vector<std::string> held_uploads_;  ///< those of the look that found it clean
  std::optional<FileInfo> index_file_at_start_;
};

}  // namespace ombrelin
