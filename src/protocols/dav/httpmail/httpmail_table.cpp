#include "protocols/dav/httpmail/httpmail_methods.h"

namespace ombrelin {

std::span<const DavMethod> HTTPMailMethods() { return {}; }

}  // namespace ombrelin
