#include "http/logs/system_messages.h"

#include <algorithm>
#include <optional>
#include <string>

#include "foundation/dates.h"
#include "foundation/errors.h"
#include "foundation/locks.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSeverityNames[] = {"Information", "Warning", "Critical"};
constexpr BlockFileWait kListWait{.RetryForever = false, .MaxAttempts = 10};

KeptSetting<bool> SystemMessagesAreOn([] { return GetRegistryWord(kServerKey, "System Messages Enabled") == 1U; });
KeptSetting<size_t> SystemMessagesLimit([]() -> size_t {
  return GetRegistryWord(kServerKey, "System Messages Limit").value_or(60);
});

/// The list on disk, or a new one. None when a new one would destroy a file that is there.
std::optional<XmlDocument> LoadList(const std::string& path) {
  const auto text = ReadFile(path);
  if (text) {
    if (auto document = XmlDocument::Parse(*text)) return document;
    if (!MoveFileOver(path, path + ".damaged")) return std::nullopt;
  } else if (!text.NotFound()) {
    return std::nullopt;
  }
  return XmlDocument("SystemMessages");
}

bool IsDismissed(XmlNode root, int message_id) {
  return std::ranges::any_of(root.Child("DismissedMessageIds").Children("int"),
                             [&](XmlNode id) { return Trim(id.Text()) == std::to_string(message_id); });
}

/// A new, empty entry at the end of the list, for which the oldest have made room.
XmlNode AppendEntry(XmlNode root) {
  XmlNode list = root.Child("Messages");
  if (!list) list = root.AppendChild("Messages");

  const size_t limit = SystemMessagesLimit();
  size_t count = list.Children().size();
  for (; count > 0 && count >= limit; --count) list.FirstChild().Remove();
  return list.AppendChild("SystemMessage");
}

}  // namespace

void SystemMessages_Append(int message_id, std::string_view text, SystemMessageSeverity severity,
                           std::string_view postoffice, std::string_view mailbox) {
  if (!SystemMessagesAreOn() || !MSXML_CreateDOMInstance()) return;
  Guarded([&] {
    const std::string folder = JoinPath(GetConfigurationDirectory(), "Messages");
    BlockFileLock lock;
    if (!lock.PerformLock(folder, "_messages.blk", kListWait)) return;

    const std::string path = JoinPath(folder, "Messages.xml");
    const auto document = LoadList(path);
    if (!document || IsDismissed(document->Root(), message_id)) return;

    XmlNode entry = AppendEntry(document->Root());
    entry.SetAttribute("id", std::to_string(message_id));
    SetNodeElementTextProperty(entry, "Time", FileTimeToISOTime(Now()));
    SetNodeElementTextProperty(entry, "Message", text);
    SetNodeElementTextProperty(entry, "Severity", kSeverityNames[static_cast<int>(severity)]);
    if (!postoffice.empty()) SetNodeElementTextProperty(entry, "Postoffice", postoffice);
    if (!mailbox.empty()) SetNodeElementTextProperty(entry, "Mailbox", mailbox);

    // The administration tools parse strictly, and the text may hold any bytes that a client sent as its name.
    (void)ReplaceFile(path, document->Xml(XmlReader::Client));
  });
}

}  // namespace ombrelin
