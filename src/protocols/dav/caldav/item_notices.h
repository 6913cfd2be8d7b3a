// Telling the server's other services that a client changed an item of the resource's folder.
#pragma once

#include <string_view>

#include "http/request_record.h"

namespace ombrelin {

/// Sends "ADD", "MOD" or "DEL" for one item of `folder` in the resource's mailbox, as HTTPMail.
void NotifyItemChange(const MESSAGECOMMANDPACK& command, std::string_view action, std::string_view folder,
                      std::string_view item_id);

}  // namespace ombrelin
