// The commands that are served, each with its handler and the namespaces that its answer may use.
#pragma once

#include <string_view>
#include <vector>

#include "formats/wbxml/activesync_code_pages.h"
#include "http/handler.h"

namespace ombrelin {

class AS_HTTPRequest;
class AS_HTTPResponse;

/// Reads the request and fills in the response, which is sent whatever the result. Only `Pending` differs: the command
/// has held the response back, and from then on the dispatcher leaves both alone. It may throw.
using AS_CommandHandler = HandlerResult (*)(AS_HTTPRequest& request, AS_HTTPResponse& response);

struct AS_Command {
  std::string_view Name;
  AS_CommandHandler Handler = nullptr;
  /// The first is the default namespace. A command whose answer is no WBXML has none.
  std::vector<AS_CodePage> Pages;
};

/// The command of that name, in any case; null for one that is not served.
const AS_Command* FindCommand(std::string_view name);

}  // namespace ombrelin
