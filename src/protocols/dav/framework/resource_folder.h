// The store folder that a request is authorised for.
#pragma once

#include <memory>

#include "foundation/item_ids.h"
#include "http/request_record.h"

namespace ombrelin {

class StoreFolder;

/// The resource's folder, opened as `kind`; null when it does not open. Handlers open this one, never a folder that
/// they read from the URL themselves.
std::unique_ptr<StoreFolder> OpenResourceFolder(const MESSAGECOMMANDPACK& command, StoreKind kind);

}  // namespace ombrelin
