// What a folder holds.
#pragma once

namespace ombrelin {

/// The class of a folder, of its index and of the items in it.
enum class StoreKind {
  Mail = 0,
  Contacts = 1,
  Calendar = 2,
  Tasks = 3,
  Files = 4,
  Notes = 23,
  Sms = 25,
  ContactGroups = 54,
  ContactsWithGroups = 55,
};

}  // namespace ombrelin
