/*
 * Keeps one GUID, made by the first call, thread-safely initialised.
 */
#include "store/notify/service_uid.h"

#include "foundation/item_ids.h"

namespace ombrelin {

const std::string& ServiceUID() {
  static const std::string uid = GetGUID();
  return uid;
}

}  // namespace ombrelin
