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
  Refused = 3,  ///< "If-Match:" named another version; nothing stored
};

struct StoredContact {
  ContactUpload Outcome = ContactUpload::Failed;
  std::string ItemID{};
  uint32_t Stamp = 0;  ///< 0 when unknown
};

/// Whether a client's name may become a new contact's id: it ends in ".vcf", is at most 40 characters long and is a
/// plain name.
bool isValidVCFFileName(std::string_view name);

/// Stores the body's vCard in the resource's contact folder: as the contact that `item_id` names, else the one with
/// the card's UID, else as a new one (under `item_id` when that is a valid name).
StoredContact ProcessUploadedContact(const MESSAGECOMMANDPACK& command, std::string_view item_id);

/// Stores the body's group card as the group `item_id` (a ".GRP" id), or the group with the card's UID. Members are
/// kept as the ids of the folder's contacts where the folder has them. No stamp is given back.
StoredContact ProcessUploadedGroup(const MESSAGECOMMANDPACK& command, std::string_view item_id);

}  // namespace ombrelin
