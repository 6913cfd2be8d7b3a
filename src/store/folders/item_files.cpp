/*
 * Works from an item's path or names alone: the class is read off the file's ending, and a header
 * is written straight into the item's own file.
 */
#include "store/folders/item_files.h"

#include "formats/mime/header_files.h"
#include "platform/ascii.h"
#include "store/folders/folder_paths.h"

namespace ombrelin {

std::string_view GetMessageClassFromFilePath(std::string_view path) {
  if (EndsWithNoCase(path, ".MAI")) return "IPM.Note";
  if (EndsWithNoCase(path, ".VCF")) return "IPM.Contact";
  // Every other ending lands here, and so does a path without one.
  return "IPM.Appointment";
}

bool SetHeaderItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                   std::string_view message_id, std::string_view header_name, std::string_view header_value) {
  const std::optional<std::string> path = GetPhysicalMessageFileName_Ex2(postoffice, mailbox, folder, message_id);
  return path && SetMessageHeader(*path, header_name, header_value);
}

}  // namespace ombrelin
