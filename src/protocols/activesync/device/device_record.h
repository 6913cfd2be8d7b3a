// "_Device.xml": what a device said about itself when it first came, for the administration tools.
#pragma once

namespace ombrelin {

class AS_HTTPRequest;

/// Writes the record, unless the request has no device id or the device has a record already.
void AS_RecordDeviceSettings(const AS_HTTPRequest& request);

}  // namespace ombrelin
