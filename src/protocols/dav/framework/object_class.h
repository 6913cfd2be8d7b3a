// What an entry of a DAV answer describes.
#pragma once

#include "http/request_attributes.h"

namespace ombrelin {

enum class ObjectClass {
  Item = 0,  ///< A store item of no particular kind.
  Contact = 1,
  Appointment = 2,
  Task = 3,
  File = 4,
  PublishedCalendar = 5,
  Collection = 6,
  ScheduleInbox = 7,
  ScheduleOutbox = 8,
  DirectoryEntry = 30,
  ContactGroup = 54,
  ContactOrGroup = 55,  ///< For listing a contacts folder: each item's id decides.
  Principal = 100,
};

inline bool IsStoreItem(ObjectClass object_class) { return object_class <= ObjectClass::PublishedCalendar; }

/// The class of the items in the requested collection; Collection when it has none.
ObjectClass GetObjectTypeFromRequest(const RequestAttributes& attributes);

}  // namespace ombrelin
