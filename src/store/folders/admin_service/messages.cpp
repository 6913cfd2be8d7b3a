#include "store/folders/admin_service/messages.h"

#include "foundation/base64.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "foundation/xml_writer.h"
#include "platform/process.h"
#include "store/folders/admin_service/lzw.h"

namespace ombrelin {
namespace {

XmlWriter StartRequest(std::string_view method) {
  XmlWriter xml(XmlReader::Store);
  xml.Open("DATA").Element("METHOD", method);
  return xml;
}

std::string AdminEncodeParameter(std::string_view data) { return ToBase64(LZWCompress(data)); }

std::optional<std::string> AdminDecodeParameter(std::string_view text, size_t max_size) {
  const std::optional<std::string> codes = FromBase64(text);
  return codes ? LZWExpand(*codes, max_size) : std::nullopt;
}

}  // namespace

std::string AdminServiceBuildAuth(std::string_view protocol, std::string_view credentials) {
  return StartRequest("AUTH")
      .Element("PROTOCOL", protocol)
      .Element("CREDENTIALS", credentials)
      .Markup("<REALM></REALM><Library>TQAIAU.DLL</Library>")
      .Finish();
}

std::string AdminServiceBuildLoad(std::string_view library) {
  return StartRequest("LOAD").Element("LIBRARY", library).Finish();
}

std::string AdminServiceBuildExec(std::string_view function) {
  return StartRequest("EXEC").Element("FUNCTION", function).Markup("<PARAMETERS></PARAMETERS>").Finish();
}

void AdminServiceAddParameter(std::string& request, int ordinal, std::string_view data) {
  // The service wants SIZE without quotes, which is not XML. Only numbers and base64 enter the text.
  request.insert(request.rfind("</PARAMETERS>"), Printf("<PARAMETER%d SIZE=%d>%s</PARAMETER%d>", ordinal, data.size(),
                                                        AdminEncodeParameter(data), ordinal));
}

std::optional<std::string> AdminServiceGetParameter(std::string_view reply, int ordinal, size_t max_size) {
  const auto element = GetTaggedString(reply, Printf("<PARAMETER%d", ordinal), Printf("</PARAMETER%d>", ordinal));
  const auto size = element ? GetTaggedString(element->Value, "SIZE=", ">") : std::nullopt;
  if (!size) return std::nullopt;
  if (ToInt(size->Value) == 0) {
    WriteDebugger("Paramter not found by ordinal in server response");
    return std::nullopt;
  }
  return AdminDecodeParameter(size->Rest, max_size);
}

}  // namespace ombrelin
