#include "protocols/dav/framework/resource_folder.h"

#include "store/items/store_provider.h"

namespace ombrelin {

std::unique_ptr<StoreFolder> OpenResourceFolder(const MESSAGECOMMANDPACK& command, StoreKind kind) {
  const TQ_RESOURCE& resource = command.Resource;
  return StoreFolder_Open(resource.ResourcePostoffice, resource.ResourceMailbox, resource.ResourceFolder, kind);
}

}  // namespace ombrelin
