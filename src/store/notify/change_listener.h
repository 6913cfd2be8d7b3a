// Who in this process hears at once of each change that the store announces, whether a write of this process or a
// notice from another service. Filled in at start-up; any thread may call.
#pragma once

#include <string_view>

#include "store/notify/notification_text.h"

namespace ombrelin {

/// Must return quickly and never throw: it is called on the writer's thread, which may hold a folder's lock.
using ChangeListener = void (*)(const TQ_NOTIFICATION_TYPE& change);

/// Replaces the listener; null for none.
void SetChangeListener(ChangeListener listener);

/// Hands a generic text (the seven fields) to the listener.
void TellChangeListener(std::string_view generic_text);

/// The same for a text as another service sends it, beginning with its header.
void TellChangeListenerRemote(std::string_view remote_text);

}  // namespace ombrelin
