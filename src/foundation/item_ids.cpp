/*
 * Builds identifiers from 16 random bytes in hexadecimal, plus an ending that tells the type of
 * item. No record of issued identifiers is kept, so uniqueness rests on the randomness alone.
 */
#include "foundation/item_ids.h"

#include "foundation/strings.h"
#include "platform/process.h"

namespace ombrelin {

std::string GetGUID() {
  std::string bytes = RandomBytes(16);
  // Only the high four bits are replaced: 0xB7 becomes 0x47, so the 13th digit is always 4.
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // the variant of RFC 4122
  return ConvertBinaryToHexString(bytes);
}

std::string GetMessageID() { return GetGUID() + ".MAI"; }

std::string GetAppointmentID() { return GetGUID() + ".CAL"; }

std::string GetTaskID() { return GetGUID() + ".TSK"; }

std::string GetContactID() { return GetGUID() + ".VCF"; }

std::string GetContactGroupID() { return GetGUID() + ".GRP"; }

std::string GetItemIdByClass(StoreKind kind) {
  switch (kind) {
    case StoreKind::Contacts:
      return GetContactID();
    case StoreKind::Calendar:
      return GetAppointmentID();
    case StoreKind::Tasks:
      return GetTaskID();
    default:
      return GetMessageID();
  }
}

}  // namespace ombrelin
