#include "frontdoor/early_answers.h"

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "foundation/url_coding.h"
#include "http/plain_answers.h"
#include "http/usage_pages.h"
#include "protocols/activesync/autodiscover/built_answers.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

struct DiscoverableProtocol {
  std::string_view Parameter;
  std::string_view Name;
  std::string_view Path;
};

constexpr DiscoverableProtocol kDiscoverableProtocols[] = {
    {"&Protocol=ActiveSync", "ActiveSync", kActiveSyncRoot},
    {"&Protocol=Autodiscoverv1", "AutodiscoverV1", "/autodiscover/autodiscover.xml"},
};

std::string EscapeJson(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '"' || c == '\\' || IsControl(c) || IsEightBit(c)) {
      escaped += Printf("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The address asked about, as "/autodiscover.json/v1.0/" and the address, or as its "Email" parameter.
std::string RequestedDomain(std::string_view uri) {
  const size_t query = std::min(uri.find('?'), uri.size());
  std::string_view address;
  if (const size_t version = stristr(uri.substr(0, query), "/autodiscover.json/v1.0/"); version != npos) {
    address = uri.substr(0, query).substr(version + std::string_view("/autodiscover.json/v1.0/").size());
  } else if (const size_t email = stristr(uri.substr(query), "Email="); email != npos) {
    address = TerminateAtChar(uri.substr(query + email + std::string_view("Email=").size()), '&');
  }
  const std::string decoded = DecodeURLHexChars(address);
  const size_t at = decoded.rfind('@');
  return at == npos ? std::string() : decoded.substr(at + 1);
}

// Answered before any login, so the URL comes from the settings and the address asked about, never from the Host
// header, which anybody may send.
HandlerReply AnswerAutodiscoverJson(const MESSAGECOMMANDPACK& command) {
  if (!ContainsNoCase(command.RequestURI, "/autodiscover/autodiscover.json")) return HandlerResult::NotHandled;
  for (const DiscoverableProtocol& protocol : kDiscoverableProtocols) {
    if (!ContainsNoCase(command.RequestURI, protocol.Parameter)) continue;
    const auto url = AutoDiscover_GetSecureServiceURL(RequestedDomain(command.RequestURI), protocol.Path);
    if (!url) return HandlerResult::NotHandled;
    DebugLog("TQ-IXXXX: [%ld] JSON=%s\r\n", command.ConnectionId, command.RequestURI);
    return HttpResponse(kHttpOk)
        .Date()
        .ConnectionClose()
        .Header("Content-Type", "application/json")
        .Body(Printf(R"({"Protocol":"%s","Url":"%s"})", protocol.Name, EscapeJson(*url)));
  }
  return HandlerResult::NotHandled;
}

/// The text with each overlong UTF-8 form of a character below 0x80 (such as C0 AE or E0 80 AE for ".") spelt as
/// that character: a reader that is lenient with UTF-8 would take it for one.
std::string WithoutOverlongForms(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = [&](size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u; };
    const auto follows = [&](size_t at) { return (byte(at) & 0xC0) == 0x80; };
    const unsigned lead = byte(i);
    if ((lead == 0xC0 || lead == 0xC1) && follows(i + 1)) {
      plain += static_cast<char>(((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F));
      i += 1;
    } else if (lead == 0xE0 && byte(i + 1) <= 0x81 && follows(i + 1) && follows(i + 2)) {
      plain += static_cast<char>(((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F));
      i += 2;
    } else if (lead == 0xF0 && byte(i + 1) == 0x80 && byte(i + 2) <= 0x81 && follows(i + 2) && follows(i + 3)) {
      plain += static_cast<char>(((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F));
      i += 3;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

/// Whether the URL, decoded as often as it decodes to something new, and read leniently, names ".." or a NUL: some
/// reader on the way may decode it once more than the client meant.
bool ClimbsWhenDecoded(std::string_view uri) {
  constexpr int kMostDecodings = 4;
  std::string decoded(uri);
  for (int round = 0; round < kMostDecodings; ++round) {
    std::string next = DecodeURLHexChars(decoded);
    const std::string plain = WithoutOverlongForms(next);
    if (Contains(plain, "..") || plain.find('\0') != npos) return true;
    if (next == decoded) break;
    decoded = std::move(next);
  }
  return false;
}

/// Handlers decode the URL, so what it turns into counts as much as how it is written.
bool TriesToLeaveItsFolder(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  if (ClimbsWhenDecoded(command.RequestURI)) return true;
  const auto is_no_single_name = [](std::string_view name) { return !name.empty() && !IsValidStoreName(name); };
  return is_no_single_name(attributes.LoginName) || is_no_single_name(attributes.LoginDomain) ||
         is_no_single_name(attributes.ItemName);
}

/// A published file is kept as "_" and its name, among the folder's own files: "index.xml" would be the calendar's
/// index, and "Access.XML" its access list. So only the suffixes of calendar files are served.
bool NamesAControlFile(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  const auto name = attributes.IsWebCal ? WEBCAL_GetFileNameFromRequest(command.RequestURI) : std::nullopt;
  return name && !(IsValidStoreName(*name) && EqualsAnyNoCase(name->substr(name->rfind('.')),
                                                              {".ics", ".ical", ".icalendar", ".ifb", ".vcs", ".vfb"}));
}

}  // namespace

HandlerReply AnswerEarly(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  if (IsSAPIRequest(command.RequestURI)) return HTTPMsgGENERIC(command, kHttpNotFound);
  if (HandlerReply json = AnswerAutodiscoverJson(command); json.IsClaimed()) return json;
  if (TriesToLeaveItsFolder(attributes, command) || NamesAControlFile(attributes, command)) {
    return {HandlerResult::Failed, HTTP_FORBIDDEN(attributes, command).Text};
  }
  return ProcessServiceMessage(command);
}

HandlerReply RedirectWellKnown(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  if (attributes.WellKnownKind == WellKnownService::None) return HandlerResult::NotHandled;
  const bool is_contacts = attributes.WellKnownKind == WellKnownService::CardDAV;
  return HTTPMsgGENERIC(command, kHttpMovedPermanently, is_contacts ? kContactsDirectory : kCalendarDirectory);
}

}  // namespace ombrelin
