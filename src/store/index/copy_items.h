// Moving and copying items between two folders of a mailbox, with both indexes kept in step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/index/store_index.h"

namespace ombrelin {

enum class CopyOperation { Copy, Move };

/// One item of an operation. The engine fills in all but the two ids.
struct StoreCopyTransactionData {
  std::string SourceId{};
  std::string TargetId{};
  PropertyTexts Properties{};  ///< of the source row; empty when there was none
  int32_t SourceUID = 0;
  int32_t SourceSEQ = 0;
  int32_t TargetUID = 0;
  int32_t TargetSEQ = 0;
  bool Succeeded = false;  ///< the file is in the target folder
};

enum class CopySide { Source, Target };
enum class FailedTransfers { Include, Exclude };

/// One move or copy.
struct StoreCopyData {
  std::string Postoffice{};
  std::string Mailbox{};
  std::string SourceFolder{};  ///< relative paths in the store
  std::string DestFolder{};
  CopyOperation Operation = CopyOperation::Move;
  bool PreserveItemIdsForMoves = true;
  std::vector<StoreCopyTransactionData> Transactions{};

  /// Adds a transaction whose target id is the source id for a move that preserves ids, and otherwise a new one.
  void AddItem(std::string_view source_id, StoreKind kind);

  /// The same for each id of a comma-separated list.
  void GenerateTargets(std::string_view message_list, StoreKind kind);

  /// The ids of one side, separated by CR LF.
  std::string ConvertMessageListToString(CopySide side, FailedTransfers failed) const;
};

enum class CopyResult {
  IndexNotSaved = 0,  ///< every file went, but an index could not be written; its folder is flagged
  Done = 1,
  Incomplete = 2,  ///< see each transaction's `Succeeded`
};

struct CopyOptions {
  /// Stop at the first failure and put everything back.
  bool RequireCompleteSuccess = false;
  /// Told the items done and in all, at most once in an interval. False stops the run.
  std::function<bool(size_t done, size_t total)> Callback{};
  Milliseconds CallbackInterval{};
};

/// Runs the transactions, or those of `message_list` when there are none yet. Both folders are locked throughout, and
/// nothing is transferred unless both indexes load. No file is overwritten, and a refused id fails its transaction.
/// `source` has its paths set; when the caller has loaded it, the caller also saves it.
[[nodiscard]] CopyResult Direct_StoreIndex_CopyItems_FromExisting(StoreCopyData& copy, STOREINDEXTYPE& source,
                                                                  std::string_view message_list = {},
                                                                  const CopyOptions& options = {});

/// The same on a handle of its own.
[[nodiscard]] CopyResult Direct_StoreIndex_CopyItems_Ex(StoreCopyData& copy, std::string_view message_list = {});

/// The same, and then the folders' watchers are told in the name of `protocol`.
[[nodiscard]] CopyResult Direct_StoreIndex_CopyItems(StoreCopyData& copy, std::string_view message_list,
                                                     std::string_view protocol);

}  // namespace ombrelin
