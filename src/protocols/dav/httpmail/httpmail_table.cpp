/*
 * Holds the dispatch table that pairs each method name with its effect and its handler.
 */
#include "protocols/dav/httpmail/httpmail_methods.h"

namespace ombrelin {

std::span<const DavMethod> HTTPMailMethods() {
  using enum MethodEffect;
  // Static, because the returned span only points at the array. GET and HEAD share a handler,
  // which asks the command for its method.
  static constexpr DavMethod kMethods[] = {
      {"GET", Reads, HTTPMsgGET},
      {"HEAD", Reads, HTTPMsgGET},
      {"PROPFIND", Reads, HTTPMsgPROPFIND},
      {"PROPPATCH", Changes, HTTPMsgPROPPATCH},
      {"BPROPPATCH", Changes, HTTPMsgBPROPPATCH},
      {"POST", Changes, HTTPMsgPOST},
      {"BDELETE", Changes, HTTPMsgBDELETE},
      {"DELETE", Changes, HTTPMsgDELETE},
      {"MKCOL", Changes, HTTPMsgMKCOL},
      {"MOVE", Changes, HTTPMsgMOVE},
      {"BMOVE", Changes, HTTPMsgBMOVE_EX},
      {"BCOPY", Changes, HTTPMsgBCOPY},
      {"COPY", Changes, HTTPMsgCOPY},
  };
  return kMethods;
}

}  // namespace ombrelin
