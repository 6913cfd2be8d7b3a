#include "protocols/activesync/autodiscover/answer_files.h"

#include <algorithm>

#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "protocols/activesync/autodiscover/requested_address.h"
#include "providers/address_map.h"

namespace ombrelin {
namespace {

std::string_view AutoDiscover_GetSchemaDirectory(AutodiscoverSchema schema) {
  if (schema == AutodiscoverSchema::Outlook) return "outlook";
  return schema == AutodiscoverSchema::MobileSync ? "mobilesync" : "";
}

std::optional<std::string> ReadAnswerFile(AutodiscoverSchema schema, std::string_view domain) {
  const std::string directory =
      JoinPath(GetConfigurationDirectory(), "AutoDiscover", AutoDiscover_GetSchemaDirectory(schema));
  const auto own = IsPlainDomain(domain) ? GetFileContents(JoinPath(directory, Concat(domain, ".xml"))) : std::nullopt;
  return own ? own : GetFileContents(JoinPath(directory, "$any.xml"));
}

std::string FillPlaceholders(std::string_view answer, const RequestedAddress& address) {
  const auto escaped = [](std::string_view value) { return XmlWriter().Text(value).Finish(); };
  const auto& account = address.Account;
  const std::string login = account ? Concat(account->Mailbox, "@", account->Postoffice) : "";
  return ReplaceMultipleStrings(answer, {{"<![CDATA[DisplayName]]>", escaped(address.LocalPart)},
                                         {"<![CDATA[MailboxName]]>", escaped(address.LocalPart)},
                                         {"<![CDATA[EmailAddress]]>", escaped(address.Address)},
                                         {"<![CDATA[LoginName]]>", escaped(login)}});
}

// A file may also serve clients that know these two protocols; Outlook does not.
void RemoveDavProtocols(std::string& answer) {
  constexpr std::string_view kEndTag = "</Account>";
  const std::size_t start = answer.find("<Account>");
  const std::size_t end = answer.find(kEndTag, start);
  if (end == npos) return;

  const std::size_t length = end + kEndTag.size() - start;
  const auto account = XmlDocument::Parse(std::string_view(answer).substr(start, length));
  if (!account) return;
  while (XmlNode protocol = account->Select("//Protocol[Type='CalDAV' or Type='CardDAV']")) protocol.Remove();
  answer.replace(start, length, account->Xml(XmlReader::Client));
}

}  // namespace

std::optional<std::string> AutoDiscover_CustomResponse(AutodiscoverSchema schema, const RequestedAddress& address) {
  const auto file = ReadAnswerFile(schema, address.Domain);
  if (!file) return std::nullopt;
  std::string answer = FillPlaceholders(*file, address);
  if (schema == AutodiscoverSchema::Outlook) RemoveDavProtocols(answer);
  return answer;
}

}  // namespace ombrelin
