// Device information (`DevInf`): the client's, which is kept for each device and asked what the client accepts, and
// the server's own, built in the SyncML 1.1 or 1.2 form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "protocols/syncml/stores/data_stores.h"
#include "sync/state_paths.h"

namespace ombrelin {

class CLIENTSESSION;
struct RESPONSE_HEADER;

/// One question about a client's device information. Short-lived: bind, ask, drop.
class DevInfCap {
 public:
  explicit DevInfCap(std::string device_id) : DeviceID(std::move(device_id)) {}

  /// Parses the text and binds its `DevInf` element. False, and all cleared, for an empty text, one that does not
  /// parse or one without `DevInf`.
  bool BindDevInf(std::string_view xml);
  XmlNode GetDevInfNodePtr() const { return DevInfNode; }

  /// Binds the capability of a content type, and version when one is given. False when the client lists none.
  bool BindCTCap(std::string_view content_type, std::string_view version = {});

  /// Whether the bound capability allows the property with that value. The item version and attributes matter only
  /// to the flat form of SyncML 1.0 and 1.1.
  bool CTCapPropValueExists(std::string_view property, std::string_view attributes, std::string_view value,
                            std::string_view item_version);

  std::optional<XmlDocument> Document;
  XmlNode DevInfNode;
  XmlNode CTCapNode;
  std::optional<XmlDocument> CTCapDocument;  ///< holds a flat capability block once it is bound
  std::string VerDTD;
  std::string XML;
  std::string DeviceID;
};

/// Stores the client's `DevInf` element. With `overwrite`, a file that exists keeps its document and gains only the
/// data stores that it lacks; without, it is kept as it is. False when the file cannot be written.
bool SaveDevInfToDisk(const DeviceIdentity& device, std::string_view xml, bool overwrite);

/// The server's own device information: version 1.2 for "./devinf12" (in any case), else 1.1.
std::string GetServerDevInf(std::string_view devinf_uri);

/// Keeps the server's document for "./devinf11" or "./devinf12" as "Server_11" or "Server_12", once.
void SaveServerDevInf(std::string_view devinf_uri, std::string_view xml);

/// The client's preferred receive type (or version) for one of its databases. When the client has given no device
/// information for it, a `Get` for it is appended to the response, once in the session; nothing then.
std::optional<std::string> GetSupportedContentType(CLIENTSESSION& session, std::string_view ver_dtd,
                                                   std::string_view client_uri, XmlDocument& response,
                                                   RESPONSE_HEADER& header);
std::optional<std::string> GetSupportedContentTypeVersion(CLIENTSESSION& session, std::string_view ver_dtd,
                                                          std::string_view client_uri, XmlDocument& response,
                                                          RESPONSE_HEADER& header);

/// How the lists of the client's store hold a series' moved instances, by the class and the type that its device
/// information prefers to receive there (see `SyncMLServer_GetMovedInstances`). Asks the client for nothing.
MovedInstances MovedInstancesOfStore(const CLIENTSESSION& session, SyncMessageClass message_class,
                                     std::string_view client_uri);

/// Appends a `Get` for the client's device information.
void RequestClientDevInf(XmlDocument& response, std::string_view data_format, std::string_view ver_dtd,
                         RESPONSE_HEADER& header);

/// Whether the client lists a data store whose `SourceRef` holds "task", in any case.
bool SyncMLServer_TaskDataStoreExistsInClientDevInf(const DeviceIdentity& device);

/// Whether the client's vCalendar capability (2.0, else 1.0) allows `BEGIN` with "VTODO".
bool SyncMLServer_TaskBeginPropExistsInClientDevInf(const DeviceIdentity& device);

}  // namespace ombrelin
