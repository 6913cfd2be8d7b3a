// State that outlives a restart, kept in a "State.xml" (see docs/formats/activesync-state.md). The document is read
// once, and again when another process has written it since; changes gather in memory and are written together, when
// there are any.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "platform/file_system.h"
#include "sync/state_paths.h"

namespace ombrelin {

inline constexpr std::string_view kStateDocumentName = "State.xml";
inline constexpr std::uint32_t kActiveSyncEventId = 10000;
inline constexpr std::string_view kNoXmlLibraryMessage =
    "Tessaroute Folder Indexing Library is not compatible with the version of XML installed on this computer";

/// The document of a device or, with a folder, of that collection; nothing for a refused name.
std::optional<std::string> getStateDocumentPath(const DeviceIdentity& device, std::string_view folder = {});

/// The document at `path`, or an empty one when there is no file. Nothing when the file is damaged.
std::optional<XmlDocument> getStateDocument(std::string_view path);

/// Replaces the file, creating its directory. A failure goes to the event log.
[[nodiscard]] bool SaveStateDocument(const XmlDocument& document, std::string_view path);

/// One lock covers the state of a device and of all its collections. No other lock is taken while it is held.
using DeviceMutex = std::shared_ptr<std::recursive_mutex>;

class StatefulCache {
 public:
  StatefulCache(const StatefulCache&) = delete;
  StatefulCache& operator=(const StatefulCache&) = delete;
  virtual ~StatefulCache() = default;

  const DeviceIdentity& Identity() const { return identity_; }

 protected:
  StatefulCache(DeviceIdentity identity, DeviceMutex mutex);

  using StateLock = std::unique_lock<std::recursive_mutex>;

  /// Takes the device's lock, reads the document if that has not been done, and notices when it has been deleted, or
  /// written by another process while nothing here waited to be saved. Throws `ComError` when the document is damaged.
  /// Everything below needs the device's lock.
  StateLock LockState();

  /// Counts the times that the state in memory was given up for the disk's.
  std::uint64_t Generation() const { return generation_; }

  /// Called once the document has been read.
  virtual void LoadState() = 0;

  /// Called when the document has gone, or has given way to another.
  virtual void resetMemoryState() = 0;

  /// Says where the document lies. Without a path the state stays in memory.
  void setStateDocumentPath(std::optional<std::string> path);
  const std::optional<std::string>& StateDocumentPath() const { return path_; }

  /// Forgets all that was read or changed.
  void ForgetState();

  /// A stored element, as the root of a document of its own.
  std::optional<XmlDocument> getState(std::string_view name) const;

  /// A stored value; empty when there is none.
  std::string getStateText(std::string_view name) const;

  void updateState(XmlNode element);
  void updateState(std::string_view name, std::string_view text);

  /// Writes what has changed, keeping whatever others have put into the document. After a failure, which goes to the
  /// event log, the next call tries again.
  bool SaveChangedStates();

  const DeviceMutex mutex_;

 private:
  /// Most states are a key or a number: those keep their text alone, as every device holds a dozen of them; one with
  /// children or attributes keeps its element written out. The name and the value share one text, the name first and
  /// ended by a NUL, which no name holds.
  struct State {
    State(std::string_view name, std::string_view value, bool is_element = false)
        : IsElement(is_element), text_(Concat(name, std::string_view("\0", 1), value)) {}

    std::string_view Name() const { return std::string_view(text_).substr(0, text_.find('\0')); }
    std::string_view Value() const { return std::string_view(text_).substr(text_.find('\0') + 1); }
    std::string_view Xml() const { return IsElement ? Value() : std::string_view(); }

    bool IsElement = false;
    bool Unsaved = false;

   private:
    std::string text_;
  };

  static State StateOf(XmlNode element);
  static std::optional<XmlDocument> ElementOf(const State& state);
  const State* FindState(std::string_view name) const;
  bool HasUnsavedStates() const;
  void ReadDocument();
  void NoticeDeletion();
  void NoticeChange();
  void ApplyUnsavedStates(XmlNode root) const;

  const DeviceIdentity identity_;
  std::optional<std::string> path_;
  /// By name, each once: a dozen in a row cost less than a node each.
  std::vector<State> states_;
  bool loaded_ = false;
  bool on_disk_ = false;
  /// What `FileInfo::SameVersion` compares of the file as it was last read or written here, and no more: every device
  /// keeps two for as long as it is in memory.
  struct Version {
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedNanoseconds = 0;

    static std::optional<Version> Of(const std::optional<FileInfo>& info);
    bool Is(const FileInfo& info) const;
  };
  std::optional<Version> seen_;
  std::uint64_t generation_ = 0;
};

}  // namespace ombrelin
