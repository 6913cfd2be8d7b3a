// Which of the names that a client sends may be acted on. The store's path builder keeps a path inside its mailbox;
// these keep a client away from the store's own files and directories there. Decode a name before testing it.
#pragma once

#include <string_view>

namespace ombrelin {

/// Whether `name` may stand for an item's file: a single plain name, and not that of a control file, a working copy
/// or a published calendar ("_") nor a hidden one (".").
bool IsClientItemId(std::string_view name);

/// Whether `folder`, a relative path in the store's coding, may be deleted, moved or replaced: it is valid, and lies
/// below the root of the mailbox, the file area, the public folders or the address list.
bool IsRemovableFolder(std::string_view folder);

/// Whether each segment of a URI's path, decoded, is a plain name: not "." or "..", and without a separator, NUL or
/// other control byte, which an escape could otherwise smuggle past a test of the URI as sent.
bool IsPlainClientPath(std::string_view uri);

}  // namespace ombrelin
