// Composing the commands of a response. Each command or status is written by the one XML writer, parsed as a
// fragment and appended to the response's `SyncBody`; every one that is appended takes the response's current
// command id, which then moves on.
//
//     StatusCommand status(header, "Alert", alert_cmd_id);
//     status.Element("TargetRef", target).Element("Data", "200");
//     AppendStatus(response, header, status);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "foundation/xml_writer.h"

namespace ombrelin {

struct RESPONSE_HEADER;

/// The basic challenge, sent once in a session to a client that has not logged in.
inline constexpr XmlWriter::Literal kSyncMLChallenge =
    "<Chal><Meta><Type xmlns='syncml:metinf'>syncml:auth-basic</Type><Format xmlns='syncml:metinf'>b64</Format></Meta>"
    "</Chal>";

/// The namespace of every `Type`, `Format`, `Size`, `Anchor`, `MaxMsgSize` and `MaxObjSize` inside a `Meta`.
inline constexpr std::string_view kMetInfNamespace = "syncml:metinf";

/// A meta element such as `Type`, in its namespace.
XmlWriter& MetInfElement(XmlWriter& xml, std::string_view name, std::string_view text);

/// Parses `xml` as a document of its own and appends its root to the response's `SyncBody`, which is created when
/// missing; the appended element. Null, with the fragment logged and kept in "Error.xml", when it does not parse.
XmlNode AppendToSyncBody(XmlDocument& response, std::string_view xml);

/// The same for a fragment built with the writer; the response's command id moves on after it.
XmlNode AppendCommand(XmlDocument& response, RESPONSE_HEADER& header, XmlWriter& command);

/// A `Status` that is being composed: `CmdID`, `MsgRef`, `CmdRef` and `Cmd` are written at once; the caller adds
/// what the case needs, and `AppendCommand` closes and appends it.
class StatusCommand : public XmlWriter {
 public:
  StatusCommand(const RESPONSE_HEADER& header, std::string_view command, std::string_view command_ref);
};

/// Starts a command such as `Alert` with its `CmdID`; the caller adds the rest.
XmlWriter StartCommand(const RESPONSE_HEADER& header, std::string_view command);

}  // namespace ombrelin
