#include "store/folders/folder_options.h"

#include <algorithm>

#include "foundation/files.h"
#include "platform/ascii.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "store/folders/store_path.h"
#include "store/folders/store_xml.h"

namespace ombrelin {
namespace {

std::optional<std::string> GetOptionsPath(std::string_view postoffice, std::string_view mailbox,
                                          std::string_view folder, std::string_view root) {
  if (folder.empty()) return std::nullopt;
  const std::optional<std::string> directory = BuildStorePath(StoreArea::Mail, postoffice, mailbox, folder, root);
  if (!directory) return std::nullopt;
  return JoinPath(*directory, "_options.xml");
}

bool IsOptionName(std::string_view name) {
  const auto may_lead = [](char c) { return IsLetter(c) || c == '_'; };
  const auto may_follow = [&](char c) { return may_lead(c) || IsDigit(c) || c == '-' || c == '.'; };
  return !name.empty() && may_lead(name.front()) && std::ranges::all_of(name, may_follow);
}

}  // namespace

std::optional<std::string> GetFolderOption(std::string_view postoffice, std::string_view mailbox,
                                           std::string_view folder, std::string_view option, std::string_view root) {
  const std::optional<std::string> path = GetOptionsPath(postoffice, mailbox, folder, root);
  if (!path) return std::nullopt;
  const std::optional<XmlDocument> options = LoadStoreXml(*path);
  return options ? options->Root().ChildText(option) : std::nullopt;
}

bool SetFolderOption(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                     std::string_view option, std::string_view value, std::string_view root) {
  const std::optional<std::string> path = GetOptionsPath(postoffice, mailbox, folder, root);
  if (!path || !IsOptionName(option) || !StoreXmlIsAvailable()) return false;

  // Writers take turns from here on, so none loses another's option.
  FileResult<WorkingCopy> copy = WorkingCopy::Begin(*path);
  if (!copy) return false;
  const std::optional<XmlDocument> options = FileExists(*path) ? LoadStoreXml(*path) : XmlDocument("options");
  if (!options) return false;

  XmlNode element = options->Root().Child(option);
  if (!element) element = options->Root().AppendChild(option);
  SetXMLNodeSafeText(element, value);
  copy->Write(options->Xml());
  return static_cast<bool>(copy->Commit());
}

}  // namespace ombrelin
