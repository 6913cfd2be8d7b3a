// The files in which an ActiveSync exchange is kept for diagnosis; see docs/formats/transaction-dumps.md.
#pragma once

#include <string>
#include <string_view>

#include "sync/state_paths.h"

namespace ombrelin {

class AS_HTTPRequest;

/// Where a device's dumps go. Nothing is created.
std::string GetDeviceLoggingSubDir(const DeviceIdentity& device);

/// Whether dumps are on and their filter lets this request through.
bool IsToBeDumped(const AS_HTTPRequest& request);

// These do nothing for a request that is not dumped. None of them writes a credential.

/// Writes the request's file with this ending, such as "-Response.XML".
void DumpFile(const AS_HTTPRequest& request, std::string_view suffix, std::string_view content);

/// What was read from the URL and the headers.
void DumpRequestSummary(const AS_HTTPRequest& request, std::string_view headers);

/// The body as it arrived, unless there may be a password in it. Call it after the attempt to decode.
void DumpRawBody(const AS_HTTPRequest& request, std::string_view data);

/// The decoded body, with its passwords masked.
void DumpDecodedBody(const AS_HTTPRequest& request);

/// Records why a request was turned away, whether it is dumped or not.
void DumpRefusal(const AS_HTTPRequest& request, std::string_view error);

}  // namespace ombrelin
