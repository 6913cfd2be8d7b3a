// New identifiers. The identifier of a store item is also the name of its file.
#pragma once

#include <string>

namespace ombrelin {

/// What a folder, an index or an item holds.
enum class StoreKind {
  Mail = 0,
  Contacts = 1,
  Calendar = 2,
  Tasks = 3,
  FileArea = 4,
  Notes = 23,
  Sms = 25,
  ContactGroups = 54,
  ContactsWithGroups = 55,
};

/// A new GUID: 32 upper-case hexadecimal digits.
std::string GetGUID();

std::string GetMessageID();       ///< a GUID and ".MAI"
std::string GetAppointmentID();   ///< a GUID and ".CAL"
std::string GetTaskID();          ///< a GUID and ".TSK"
std::string GetContactID();       ///< a GUID and ".VCF"
std::string GetContactGroupID();  ///< a GUID and ".GRP"

/// A new identifier for a contact, an appointment or a task. Every other kind, groups too, gets a message's.
std::string GetItemIdByClass(StoreKind kind);

}  // namespace ombrelin
