// Start-up of the store: makes contacts, groups, appointments and tasks known to the index.
#pragma once

namespace ombrelin {

/// Registers the item kinds. They hold no state and stay for the life of the process, so there is nothing to undo
/// and a second call does no harm.
void StoreLibrary_Init();

}  // namespace ombrelin
