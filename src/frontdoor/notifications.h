// The host's side of the channel between the server's services: its subscriptions, and the server that hears of
// changes.
#pragma once

#include <string_view>

#include "ombrelin/ombrelin.h"

namespace ombrelin {

/// Starts the notification server under this host's service name, unless "Remote Notification Mode" is 0.
void StartNotificationServer(std::string_view instance_name);

/// Sets who is told of changes in subscribed mailboxes; null for nobody.
void SetSubscriberHandler(OmbrelinSubscriberHandler handler);

/// Enters this host in the activity file of the mailbox's root.
void Subscribe(std::string_view postoffice, std::string_view mailbox, std::string_view instance_name);

/// Takes it out again.
void Unsubscribe(std::string_view postoffice, std::string_view mailbox, std::string_view instance_name);

}  // namespace ombrelin
