#include "protocols/activesync/autodiscover/built_answers.h"

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "foundation/xml_writer.h"
#include "http/autodiscover_schema.h"
#include "http/reloadable_settings.h"
#include "http/url_scheme.h"
#include "protocols/activesync/activesync_settings.h"
#include "providers/address_map.h"

namespace ombrelin {
namespace {

constexpr std::string_view kResponseSchema = "http://schemas.microsoft.com/exchange/autodiscover/responseschema/2006";

enum class DomainReportingMode { Fixed = 1, Prefixed = 2 };

// An answer with one tag or value to a line.
class AnswerLines {
 public:
  AnswerLines(XmlWriter::Literal declaration, std::string_view schema) {
    xml_.Markup(declaration).Markup("\r\n");
    xml_.Open("Autodiscover").Attribute("xmlns", kResponseSchema).Markup("\r\n");
    xml_.Open("Response").Attribute("xmlns", schema).Markup("\r\n");
  }

  void Open(std::string_view name) { xml_.Open(name).Markup("\r\n"); }
  void Close() { xml_.Close().Markup("\r\n"); }
  void Value(std::string_view name, std::string_view text) { xml_.Element(name, text).Markup("\r\n"); }

  std::string Finish() {
    Close();
    return xml_.Finish();
  }

 private:
  XmlWriter xml_;
};

std::string ReportedHost(std::string_view domain) {
  switch (static_cast<DomainReportingMode>(AutoDiscover_DomainReportingMode())) {
    case DomainReportingMode::Fixed:
      return AutoDiscover_DomainValue();
    case DomainReportingMode::Prefixed:
      return Concat(AutoDiscover_DomainValue(), ".", domain);
  }
  return std::string(domain);
}

std::string ReportedAuthority(std::string_view domain) {
  const int port = AutoDiscover_Port();
  return Concat(ReportedHost(domain), port > 0 ? Printf(":%d", port) : "");
}

std::string AutoDiscover_getProrotocolServiceURL(std::string_view domain, std::string_view path) {
  return Concat(AutoDiscover_ReportSSL() ? "https" : "http", "://", ReportedAuthority(domain), path);
}

void AutoDiscover_AddProtocol(AnswerLines& answer, std::string_view type, std::string_view server,
                              MailServicePort service, std::string_view login) {
  answer.Open("Protocol");
  answer.Value("Type", type);
  answer.Value("Server", server);
  answer.Value("Port", std::to_string(service.Port));
  answer.Value("SSL", service.UseSSL ? "on" : "off");
  answer.Value("SPA", "off");
  if (!login.empty()) answer.Value("LoginName", login);
  answer.Close();
}

void AutoDiscover_AddProtocolExchange(AnswerLines& answer, std::string_view server) {
  answer.Open("Protocol");
  answer.Value("Type", "EXPR");
  answer.Value("Server", server);
  answer.Value("EwsUrl", AutoDiscover_getProrotocolServiceURL(server, "/EWS/exchange.aspx"));
  answer.Close();
}

}  // namespace

std::optional<std::string> AutoDiscover_GetSecureServiceURL(std::string_view domain, std::string_view path) {
  const bool fixed = static_cast<DomainReportingMode>(AutoDiscover_DomainReportingMode()) == DomainReportingMode::Fixed;
  if (!fixed && !IsPlainDomain(domain)) return std::nullopt;
  return Concat("https://", ReportedAuthority(domain), path);
}

std::string AutoDiscover_Error(AutodiscoverError error) {
  XmlWriter xml;
  xml.Open("Autodiscover").Attribute("xmlns", kMobileSyncResponseSchema).Markup("\r\n");
  xml.Open("Response").Markup("\r\n");
  xml.Open("Error").Element("ErrorCode", static_cast<int>(error)).Markup("\r\n").Close();
  xml.Close().Markup("\r\n");
  return xml.Finish();
}

std::string AutoDiscover_outlook(const std::optional<RequestedAddress>& address) {
  AnswerLines answer(R"(<?xml version="1.0" encoding="utf-8"?>)", kOutlookResponseSchema);
  if (!address) return answer.Finish();

  const auto& account = address->Account;
  const std::string login = account ? Concat(account->Mailbox, "@", account->Postoffice) : "";
  answer.Open("User");
  answer.Value("DisplayName", account ? account->Mailbox : "");
  answer.Value("AutoDiscoverSMTPAddress", address->Address);
  answer.Close();

  answer.Open("Account");
  answer.Value("AccountType", "email");
  answer.Value("Action", "settings");
  AutoDiscover_AddProtocol(answer, "IMAP", address->Domain, GetIMAPPort(), login);
  AutoDiscover_AddProtocol(answer, "POP3", address->Domain, GetPOPPort(), login);
  AutoDiscover_AddProtocol(answer, "SMTP", address->Domain, GetSMTPPort(), login);
  if (EWSEnabled()) AutoDiscover_AddProtocolExchange(answer, address->Domain);
  answer.Close();
  return answer.Finish();
}

std::string AutoDiscover_mobilesync(const std::optional<RequestedAddress>& address) {
  AnswerLines answer(R"(<?xml version="1.0"?>)", kMobileSyncResponseSchema);
  answer.Value("Culture", "en:en");
  if (!address) return answer.Finish();

  answer.Open("User");
  answer.Value("DisplayName", address->LocalPart);
  answer.Value("EMailAddress", address->Address);
  answer.Close();

  const std::string url = AutoDiscover_getProrotocolServiceURL(address->Domain, kActiveSyncRoot);
  DebugLog("AutoDiscover reporting URL as: %s\n", url);
  answer.Open("Action");
  answer.Open("Settings");
  answer.Open("Server");
  answer.Value("Type", "MobileSync");
  answer.Value("Url", url);
  answer.Value("Name", url);
  answer.Close();
  answer.Close();
  answer.Close();
  return answer.Finish();
}

}  // namespace ombrelin
