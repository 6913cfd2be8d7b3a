/*
 * Sorts a request into the class of item its URL is about, from the flags set on its attributes.
 */
#include "protocols/dav/framework/object_class.h"

namespace ombrelin {

ObjectClass GetObjectTypeFromRequest(const RequestAttributes& attributes) {
  if (attributes.IsTask || attributes.IsTaskCollection()) return ObjectClass::Task;
  if (attributes.IsContact) return ObjectClass::Contact;
  // The boxes come before the calendar tests, so a box under a calendar path stays a box.
  if (attributes.IsOutbox) return ObjectClass::ScheduleOutbox;
  if (attributes.IsInbox) return ObjectClass::ScheduleInbox;
  if (attributes.IsCalendarCollection() || attributes.IsDAVCalendarsRoot || attributes.IsCalendarPath) {
    return ObjectClass::Appointment;
  }
  return ObjectClass::Collection;
}

}  // namespace ombrelin
