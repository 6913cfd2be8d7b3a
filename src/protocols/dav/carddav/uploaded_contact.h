// Storing the contacts and contact groups that a client uploads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "http/request_record.h"

namespace ombrelin {

enum class ContactUpload {
  Failed = 0,
  Created = 1,
  Replaced = 2,
  Refused = 3,   ///< "If-Match:" named another version; nothing stored
  Conflict = 4,  ///< another item of the address book holds the card's UID; nothing stored
  Busy = 5,      ///< the folder's lock could not be had in time; nothing stored
};

struct StoredContact {
  ContactUpload Outcome = ContactUpload::Failed;
  std::string ItemID{};
  uint32_t Stamp = 0;     ///< 0 when unknown
  bool Verbatim = false;  ///< a GET of the item gives back the very text that was sent
  std::string Holder{};   ///< for a conflict, the href of the item that holds the UID
};

/// Whether a client's name may become a new contact's id: it ends in ".vcf", is at most 40 characters long and is a
/// plain name.
bool isValidVCFFileName(std::string_view name);

/// Stores the body's vCard in the resource's contact folder: as the contact that `item_name` names (see
/// SelectItemByHrefName), else as a new one (under `item_name` when that is a valid name), unless another contact
/// holds the card's UID (a conflict). A new contact keeps `item_name` as the name that its client put it under.
StoredContact ProcessUploadedContact(const MESSAGECOMMANDPACK& command, std::string_view item_name);

/// Stores the body's group card as the group that `client_name` names (see SelectItemByHrefName), else the group
/// `item_id` (a ".GRP" id), else the group with the card's UID, else as the new group `item_id`; a group put under a
/// new name whose UID another group holds is a conflict. A group that `client_name` did not name keeps it as the
/// name that its client put it under. Members are kept as the ids of the folder's contacts where the folder has them.
/// No stamp is given back.
StoredContact ProcessUploadedGroup(const MESSAGECOMMANDPACK& command, std::string_view item_id,
                                   std::string_view client_name = {});

}  // namespace ombrelin
