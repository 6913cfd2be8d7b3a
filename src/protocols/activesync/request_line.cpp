#include "protocols/activesync/request_line.h"

#include <span>

#include "formats/wbxml/primitives.h"
#include "foundation/base64.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "foundation/url_coding.h"

namespace ombrelin {
namespace {

struct CodedName {
  std::uint8_t Code;
  std::string_view Name;
};

constexpr CodedName AS_URI_Commands[] = {
    {0, "Sync"},
    {1, "SendMail"},
    {2, "SmartForward"},
    {3, "SmartReply"},
    {4, "GetAttachment"},
    {9, "FolderSync"},
    {10, "FolderCreate"},
    {11, "FolderDelete"},
    {12, "FolderUpdate"},
    {13, "MoveItems"},
    {14, "GetItemEstimate"},
    {15, "MeetingResponse"},
    {16, "Search"},
    {17, "Settings"},
    {18, "Ping"},
    {19, "ItemOperations"},
    {20, "Provision"},
    {21, "ResolveRecipients"},
    {22, "ValidateCert"},
};

constexpr CodedName AS_URI_Params[] = {
    {0, "AttachmentName"}, {1, "FolderId"}, {3, "ItemId"}, {4, "LongId"},
    {6, "Occurrence"},     {7, "Options"},  {8, "User"},
};

// Version, command, locale and the length of the device id.
constexpr std::size_t kShortestPackedLine = 5;
constexpr double kVersionOfByteZero = 1.4;
constexpr std::size_t kPolicyKeyLength = 4;
constexpr char kSaveInSentOption = 0x01;
constexpr char kAcceptMultipartOption = 0x02;

std::string_view NameOf(std::span<const CodedName> table, std::uint8_t code) {
  for (const CodedName& row : table) {
    if (row.Code == code) return row.Name;
  }
  return {};
}

std::uint32_t LittleEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte)
    value = (value << 8) | static_cast<std::uint8_t>(*byte);
  return value;
}

// A length byte and that many bytes.
std::optional<std::string_view> ReadField(WbxmlReader& reader) {
  const auto length = reader.Byte();
  return length ? reader.Bytes(*length) : std::nullopt;
}

void ReadParameters(WbxmlReader& reader, AS_RequestLine& line) {
  while (const auto tag = reader.Byte()) {
    const auto value = ReadField(reader);
    if (!value) return;
    const std::string_view name = NameOf(AS_URI_Params, *tag);
    line.Arguments.emplace(name.empty() ? Printf("UnknownTag(%d)", *tag) : std::string(name), *value);
    if (name == "User") line.User = *value;
    if (name == "Options" && !value->empty()) {
      line.SaveInSent = (value->front() & kSaveInSentOption) != 0;
      line.AcceptMultipart = (value->front() & kAcceptMultipartOption) != 0;
    }
  }
}

AS_RequestLine DecodeURI(std::string_view query) {
  AS_RequestLine line;
  const auto bytes = FromBase64(URL_Decode(query));
  if (!bytes || bytes->size() < kShortestPackedLine) return line;

  WbxmlReader reader(*bytes);
  const std::uint8_t version = *reader.Byte();
  line.ClientVersion = version == 0 ? kVersionOfByteZero : version / 10.0;
  line.Command = NameOf(AS_URI_Commands, *reader.Byte());
  line.Arguments.emplace("Cmd", line.Command);
  line.Locale = static_cast<std::int32_t>(LittleEndian(*reader.Bytes(2)));

  const auto device_id = ReadField(reader);
  if (!device_id) return line;
  line.DeviceId = ConvertBinaryToHexString(*device_id);
  if (!line.DeviceId.empty()) line.Arguments.emplace("DeviceId", line.DeviceId);

  const auto policy_key = ReadField(reader);
  if (!policy_key) return line;
  if (policy_key->size() == kPolicyKeyLength) line.PolicyKey = std::to_string(LittleEndian(*policy_key));

  const auto device_type = ReadField(reader);
  if (!device_type) return line;
  line.DeviceType = *device_type;
  if (!line.DeviceType.empty()) line.Arguments.emplace("DeviceType", line.DeviceType);

  ReadParameters(reader, line);
  return line;
}

AS_RequestLine ReadPlainQuery(std::string_view query) {
  AS_RequestLine line;
  for (const std::string_view pair : SplitDelimitedString(query, '&')) {
    const auto sides = SplitOnce(TrimLeft(pair), "=");
    if (!sides) continue;
    const std::string_view name = sides->first;
    const std::string value = URL_Decode(sides->second);
    if (EqualsNoCase(name, "Cmd")) line.Command = value;
    if (EqualsNoCase(name, "User")) line.User = value;
    if (EqualsNoCase(name, "DeviceId")) line.DeviceId = value;
    if (EqualsNoCase(name, "DeviceType")) line.DeviceType = value;
    if (EqualsNoCase(name, "SaveInSent")) line.SaveInSent = value.starts_with('1') || StartsWithNoCase(value, "T");
    line.Arguments.emplace(name, value);
  }
  return line;
}

}  // namespace

AS_RequestLine CrackRequest(std::string_view uri) {
  const auto sides = SplitOnce(uri, "?");
  if (!sides) return {};
  return ContainsNoCase(sides->second, "DeviceId") ? ReadPlainQuery(sides->second) : DecodeURI(sides->second);
}

}  // namespace ombrelin
