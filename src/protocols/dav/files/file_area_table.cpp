#include "protocols/dav/files/file_area_methods.h"

namespace ombrelin {
namespace {

using enum MethodEffect;

constexpr DavMethod kFileAreaMethods[] = {
    {"LOCK", Changes, HTTPMsgLOCK},
    {"UNLOCK", Changes, HTTPMsgUNLOCK},
};

}  // namespace

std::span<const DavMethod> FileAreaMethods() { return kFileAreaMethods; }

}  // namespace ombrelin
