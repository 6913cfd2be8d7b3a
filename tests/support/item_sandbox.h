// A mailbox with contact, calendar and task folders, for tests of whatever stores items.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/strings.h"
#include "platform/file_system.h"
#include "store/items/store_library.h"
#include "store/items/store_provider.h"
#include "support/account_sandbox.h"

namespace ombrelin {

/// An `AccountSandbox` in which jo lives in Berlin and has "Contacts", "Calendar" and "Tasks".
class ItemSandbox : public AccountSandbox {
 public:
  explicit ItemSandbox(std::string_view settings = {}) : AccountSandbox(settings) {
    StoreLibrary_Init();
    Set(OptionScope::Mailbox, "po/jo", "TimeZone", "W. Europe Standard Time");
    for (const std::string_view folder : {"Contacts", "Calendar", "Tasks"}) CreateDirectories(ItemPath(folder));
  }

  /// One of jo's folders, or a file in it.
  std::string ItemPath(std::string_view folder, std::string_view name = {}) const {
    return JoinPath(Path("Postoffices/po/MAILROOT/jo"), folder, name);
  }

  static std::unique_ptr<StoreFolder> Open(std::string_view folder, StoreKind kind = StoreKind::Mail) {
    return StoreFolder_Open("po", "jo", folder, kind);
  }

  void RaiseChangeFlag(std::string_view folder) const { Write(ItemPath(folder, "_CHANGE.DTY"), "changed"); }
  void LoseIndex(std::string_view folder) const { RemoveFile(ItemPath(folder, "_index.xml")); }
};

/// A text written with plain line feeds, as it travels.
inline std::string WithCrLf(std::string_view text) { return StringReplaceAll(text, "\n", "\r\n"); }

}  // namespace ombrelin
