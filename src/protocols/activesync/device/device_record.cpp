#include "protocols/activesync/device/device_record.h"

#include "foundation/errors.h"
#include "foundation/files.h"
#include "protocols/activesync/request.h"

namespace ombrelin {
namespace {

std::string DeviceRecordText(const AS_HTTPRequest& request) {
  XmlWriter xml;
  const auto add = [&](std::string_view name, std::string_view value) { xml.CDataElement(name, value).Markup("\r\n"); };
  xml.Open("Device").Markup("\r\n");
  add("Host", request.Host);
  add("UserAgent", request.UserAgent);
  add("DeviceId", request.Identity.DeviceId);
  add("DeviceType", request.Line.DeviceType);
  add("ClientVersion", request.getClientVersionAsString());
  return xml.Finish();
}

}  // namespace

void AS_RecordDeviceSettings(const AS_HTTPRequest& request) {
  Reported([&] {
    const auto directory = GetDeviceStateDirectory(request.Identity);
    if (request.Identity.DeviceId.empty() || !directory) return;
    const std::string path = JoinPath(*directory, "_Device.xml");
    if (FileExists(path) || !CreateDirectories(*directory)) return;
    // A device is served with or without its record, and the next request tries again.
    static_cast<void>(ReplaceFile(path, DeviceRecordText(request), {.MustBeNew = true}));
  });
}

}  // namespace ombrelin
