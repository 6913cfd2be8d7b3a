/*
 * Lists the file area's methods, each with its effect and its handler, for a caller that goes
 * through them in order.
 */
#include "protocols/dav/files/file_area_methods.h"

namespace ombrelin {

std::span<const DavMethod> FileAreaMethods() {
  using enum MethodEffect;
  // Static, because the returned span only refers to the array and must stay valid after the call.
  static constexpr DavMethod kMethods[] = {
      {"PROPFIND", Reads, DAV_MsgPROPFIND},
      {"PUT", Changes, DAV_MsgPUT},
      {"MKCOL", Changes, DAV_MsgMKCOL},
      {"DELETE", Changes, DAV_MsgDELETE},
      {"MOVE", Changes, DAV_MsgMOVE},
      {"COPY", Changes, DAV_MsgMOVE},
      {"LOCK", Changes, HTTPMsgLOCK},
      {"GET", Reads, DAV_MsgGET},
      {"HEAD", Reads, DAV_MsgGET},
      {"UNLOCK", Changes, HTTPMsgUNLOCK},
      {"PROPPATCH", Changes, DAV_MsgPROPPATCH},
  };
  return kMethods;
}

}  // namespace ombrelin
