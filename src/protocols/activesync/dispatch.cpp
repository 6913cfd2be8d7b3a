#include "protocols/activesync/dispatch.h"

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "http/reloadable_settings.h"
#include "http/usage_pages.h"
#include "protocols/activesync/command_table.h"
#include "protocols/activesync/device/policy.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/request_dumps.h"

namespace ombrelin {
namespace {

constexpr int kStatusDeviceNotProvisioned = 142;

bool AS_ValidatePolicyKey(const AS_HTTPRequest& request) {
  return !AS_RequirePolicy() || EqualsAnyNoCase(request.Line.Command, {"Provision", "Ping"}) ||
         request.Line.PolicyKey == AS_PolicyManager::Current()->Key;
}

// Every page of the command: the encoder leaves out quietly what the client's version lacks.
void SelectCodePages(const AS_Command& command, AS_HTTPResponse& response) {
  response.DefaultNamespace = command.Pages.empty() ? command.Name : NamespaceName(command.Pages.front());
  for (const AS_CodePage page : command.Pages) response.Pages.Add(page);
}

void NoteRefusedPolicyKey(AS_HTTPRequest& request) {
  request.Debug.ClearDebug();
  request.Debug.WriteDebugText("The policy key is invalid.");
  request.OutputDebug("Policy");
}

void AnswerNotProvisioned(const AS_Command& command, AS_HTTPResponse& response) {
  // A command without a code page has no body to carry a status.
  if (CapabilityIsSupported(response.Request, AS_Capability::EmptySyncAnswer) && !command.Pages.empty()) {
    response.SetStatusBody(command.Name, kStatusDeviceNotProvisioned);
  } else {
    response.SetRetryAfterProvision();
  }
}

void AnswerUnknownCommand(AS_HTTPResponse& response) {
  AS_HTTPRequest& request = response.Request;
  request.Debug.ClearDebug();
  request.Debug.WriteDebugText(
      "Requested Command was not serviced. The verb or request is not understood by the server. Server responded with "
      "404 error.");
  request.Debug.WriteDebugParam_String("Command", request.Line.Command);
  request.OutputDebug("Error");
  response.SetPreparedResponse(TQ_HTTP_Response(nullptr, kHttpNotFound, GetASUsagePage()));
}

HandlerResult RunCommand(AS_HTTPResponse& response, HTTP_Debug& trace) {
  AS_HTTPRequest& request = response.Request;
  const bool refused = !AS_ValidatePolicyKey(request);
  if (refused) NoteRefusedPolicyKey(request);
  trace.WriteDebugParam_Value("Pre-Result", refused);

  const AS_Command* command = FindCommand(request.Line.Command);
  if (command == nullptr) {
    AnswerUnknownCommand(response);
    return HandlerResult::Handled;
  }
  SelectCodePages(*command, response);
  if (refused) {
    AnswerNotProvisioned(*command, response);
    return HandlerResult::Handled;
  }
  if (command->Name == "Ping") {
    trace.WriteDebugText("Found Ping Command");
    trace.WriteDebugParam_Value("APIResult", refused);
  }
  return command->Handler(request, response);
}

// Unlike the usual report, this one names the device.
void ReportFailure(std::string_view what, const DeviceIdentity& device, HTTP_Debug& trace) {
  const std::string report = Printf("AS_MsgPOST%s\nDevice Path: %s.\n", what, GetDeviceLoggingSubDir(device));
  RaiseError(EventType::Error, report);
  DebugMessage(report);
  trace.WriteDebugParam_String("Exception", report);
  trace.OutputDebug("Cmd-Debug");
}

}  // namespace

HandlerResult AS_MsgPOST(AS_HTTPResponse& response) {
  const AS_HTTPRequest& request = response.Request;
  DumpDecodedBody(request);
  HTTP_Debug trace = request.Debug;
  trace.WriteDebugParam_String("Command", request.Line.Command);
  trace.WriteDebugParam_String("TransactionId", request.TransactionId);
  trace.OutputDebug("Cmd-Debug", AfterDump::Keep);
  try {
    const HandlerResult result = RunCommand(response, trace);
    trace.WriteDebugParam_Value("Return-Result", static_cast<int>(result));
    trace.OutputDebug("Cmd-Debug");
    return result;
  } catch (const std::exception& error) {
    ReportFailure(Concat(" handled an exception; session will be dropped.\nThe exception was: ", error.what()),
                  request.Identity, trace);
    throw;
  } catch (...) {
    ReportFailure(" raised an exception.", request.Identity, trace);
    throw;
  }
}

}  // namespace ombrelin
