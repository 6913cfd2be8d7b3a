#include "store/folders/admin_service/client.h"

#include <tuple>

#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "store/folders/admin_service/messages.h"

namespace ombrelin {
namespace {

constexpr std::string_view kAdministrationKey = "Administration";
constexpr std::string_view kHostKey = "Administration\\Hosts\\Default";
constexpr uint32_t kDefaultPort = 8081;
constexpr Seconds kTimeOut(60);
constexpr size_t kMaxStatusReply = 2047;

bool IsServerProgram() {
  const std::string program = ProgramPath();
  const std::string_view name = GetFileNameFromPath(program);
  const size_t dot = name.find('.');
  return StartsWithNoCase(name, "TQ") && dot != npos && EqualsNoCase(name.substr(dot), ".EXE");
}

// A reply that is no markup has no end to wait for.
bool IsWholeReply(std::string_view reply) {
  return !reply.empty() && (!reply.starts_with('<') || Contains(reply, "</DATA>"));
}

}  // namespace

bool AdminServiceIsForced() {
  return GetUserRegistryWord(kAdministrationKey, "ForceDefaultHost").value_or(0) != 0 && !IsServerProgram();
}

AdminConnection AdminServiceClient::AdminServiceConnect(std::string_view library) {
  remote_mode_ = remote_mode_ || AdminServiceIsForced();
  if (!remote_mode_) return AdminConnection::Local;

  if (authenticated_ && EqualsNoCase(library, loaded_library_) && AdminServicePing()) {
    return AdminConnection::Connected;
  }
  AdminServiceQuit();
  if (AdminServiceOpen() && AdminServiceAuthenticate(library)) return AdminConnection::Connected;
  Disconnect();
  return AdminConnection::Unavailable;
}

std::optional<std::string> AdminServiceClient::AdminServiceExchange(std::string_view request, size_t max_size) {
  std::string reply;
  if (socket_.Send(request)) {
    while (!IsWholeReply(reply) && reply.size() < max_size) {
      const std::optional<std::string> piece = socket_.Receive(max_size - reply.size());
      if (!piece) break;
      reply += *piece;
    }
  }
  if (IsWholeReply(reply)) return reply;
  // The rest of this reply must not be taken for the next one.
  Disconnect();
  return std::nullopt;
}

bool AdminServiceClient::AdminServicePing() {
  return AdminServiceExchange(kAdminPingRequest, kMaxStatusReply).has_value();
}

void AdminServiceClient::AdminServiceQuit() {
  std::ignore = socket_.Send(kAdminQuitRequest);
  Disconnect();
}

bool AdminServiceClient::AdminServiceOpen() {
  if (const int error = socket_.Create()) {
    WriteStandardOutput(Printf("Error connecting to remote admin: %d\n", error));
    return false;
  }
  const std::optional<std::string> address = GetUserRegistryString(kHostKey, "Address");
  const uint32_t port = GetUserRegistryWord(kHostKey, "Port").value_or(kDefaultPort);
  return address && port <= UINT16_MAX && socket_.Connect(*address, static_cast<uint16_t>(port), kTimeOut);
}

bool AdminServiceClient::AdminServiceAuthenticate(std::string_view library) {
  const std::string protocol = GetUserRegistryString(kHostKey, "Authentication Protocol").value_or("");
  const std::string credentials = GetUserRegistryString(kHostKey, "Credentials").value_or("");
  authenticated_ =
      IsAccepted(AdminServiceBuildAuth(protocol, credentials)) && (library.empty() || AdminServiceLoadLibrary(library));
  return authenticated_;
}

bool AdminServiceClient::AdminServiceLoadLibrary(std::string_view library) {
  if (!IsAccepted(AdminServiceBuildLoad(library))) return false;
  loaded_library_ = library;
  return true;
}

bool AdminServiceClient::IsAccepted(std::string_view request) {
  return Contains(AdminServiceExchange(request, kMaxStatusReply).value_or(""), kAdminSuccessReply);
}

void AdminServiceClient::Disconnect() {
  socket_.Close();
  authenticated_ = false;
  loaded_library_.clear();
}

}  // namespace ombrelin
