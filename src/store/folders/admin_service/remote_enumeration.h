// The steps of a folder enumeration, carried out by the administration service.
#pragma once

#include <optional>

#include "store/folders/store_folder.h"

namespace ombrelin {

enum class RemoteStep { First, Next, Close };

/// The step's result, with `folder` as the service left it; false too when the service cannot be reached. Nothing
/// when the library works on the disk. Threads take turns on the process's one connection.
std::optional<bool> StepRemotely(RemoteStep step, STOREFOLDERTYPE& folder);

}  // namespace ombrelin
