#include "store/notify/notification_server.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/local_rpc.h"
#include "platform/process.h"
#include "store/notify/notification_provider.h"
#include "store/notify/notification_receiver.h"
#include "store/notify/service_uid.h"

namespace ombrelin {
namespace {

constexpr int kMaxCalls = 20;
constexpr Milliseconds kRetryWait(5000);
constexpr Milliseconds kRetryWaitSlice(20);

struct ListenFailure {
  RpcStatus Status;
  std::string_view Text;
};

constexpr ListenFailure kListenFailures[] = {
    {RpcStatus::AlreadyListening,
     ":RPC_S_ALREADY_LISTENING: The RPC server is already listening. You should stop any services that are already "
     "running and allow this service to begin listening. Retrying...\n"},
    {RpcStatus::NoProtocolSequences,
     ":RPC_S_NO_PROTSEQS_REGISTERED: The RPC server failed because there are no protocol sequences registered (or they "
     "have been consumed by another instance). You should stop any services that are already running and allow this "
     "service to begin listening.\n"},
    {RpcStatus::MaxCallsTooSmall,
     ":RPC_S_MAX_CALLS_TOO_SMALL: The maximum calls value is too small. This is a fatal error and we will abort.\n"},
};

}  // namespace

class NotificationServer::Listener {
 public:
  Listener(std::string_view service_name, std::shared_ptr<NotificationActions> actions)
      : service_name_(service_name), endpoint_(GetNotificationEndpoint(service_name)), receiver_(std::move(actions)) {
    // Before the thread starts: a subscriber that enters right after start-up must not be found unreachable.
    TQ_RPC_Register();
    thread_ = std::thread([this] { Guarded([this] { TQRPC_Start_ThreadProc(); }); });
  }

  ~Listener() {
    ending_ = true;
    server_.Cancel();
    thread_.join();
  }

 private:
  void TQRPC_Start_ThreadProc() {
    for (RpcStatus status = TQ_RPC_StartListener(); !ending_; status = TQ_RPC_StartListener()) {
      if (status == RpcStatus::Ok) continue;
      ReportListenFailure(status);
      for (Milliseconds waited(0); waited < kRetryWait && !ending_; waited += kRetryWaitSlice) Sleep(kRetryWaitSlice);
      if (ending_ || status == RpcStatus::MaxCallsTooSmall) return;
      TQ_RPC_Register();
    }
  }

  void TQ_RPC_Register() {
    Log(":TQ_RPC_Register: Registering RPC Server.\n");
    const RpcStatus status = endpoint_ ? server_.UseEndpoint(*endpoint_) : RpcStatus::CannotCreateEndpoint;
    WriteStandardOutput(Printf("RpcServerUseProtseqEp returned 0x%x\n", status));
    if (status != RpcStatus::Ok) {
      Log(":TQ_RPC_Register: The RPC serverregistration failed.\n");
      return;
    }
    server_.RegisterInterface([this](const RpcCall& call) { Guarded([&] { Run(call); }); });
    WriteStandardOutput("RpcServerRegisterIf returned 0x0\n");
  }

  RpcStatus TQ_RPC_StartListener() {
    Log(":TQ_RPC_StartListener: Tessaroute RPC Listener Enabled. Calling RpcServerListen.\n");
    const RpcStatus status = server_.Listen();
    if (status != RpcStatus::Cancelled) WriteStandardOutput(Printf("RpcServerListen returned: 0x%x\n", status));
    return status;
  }

  void Run(const RpcCall& call) {
    switch (static_cast<NotificationProcedure>(call.Procedure)) {
      case NotificationProcedure::ProcessNotification:
        return receiver_.ProcessNotification(call.Text);
      case NotificationProcedure::Shutdown:
        return Shutdown();
    }
  }

  // The thread listens again at once, but has nothing to offer from here on.
  void Shutdown() {
    WriteStandardOutput("Calling RpcMgmtStopServerListening\n");
    server_.StopListening();
    WriteStandardOutput("RpcMgmtStopServerListening returned: 0x0\n");
    WriteStandardOutput("Calling RpcServerUnregisterIf\n");
    server_.UnregisterInterface();
    WriteStandardOutput("RpcServerUnregisterIf returned 0x0\n");
  }

  void ReportListenFailure(RpcStatus status) const {
    for (const ListenFailure& failure : kListenFailures) {
      if (failure.Status == status) return Log(failure.Text);
    }
    Log(":RPC Interim error: Retrying....\n");
    WriteStandardOutput(
        Printf("RPC Error: The RPC server returned error code: %ld. Retrying in 5 seconds.\r\n", status));
  }

  void Log(std::string_view text) const {
    if (debugging_) RaiseError(EventType::Information, Concat(service_name_, text));
  }

  const std::string service_name_;
  const std::optional<std::string> endpoint_;
  const bool debugging_ = GetRegistryWord(kServerKey, "Debug RPC Server").value_or(0) != 0;
  std::atomic<bool> ending_ = false;
  NotificationReceiver receiver_;
  LocalRpcServer server_{kMaxCalls};  // after all that its calls use
  std::thread thread_;
};

NotificationServer::NotificationServer(std::string_view service_name, std::shared_ptr<NotificationActions> actions)
    : listener_(std::make_unique<Listener>(service_name, std::move(actions))) {}

NotificationServer::~NotificationServer() = default;

namespace {

std::mutex server_mutex;
std::optional<std::string> server_name;  // guarded by server_mutex

}  // namespace

void TQRPC_Start_Spawn(std::string_view service_name, std::shared_ptr<NotificationActions> actions) {
  // Calls compare it until the server is gone, so it must be the older of the two when the process ends.
  ServiceUID();
  static std::optional<std::string> endpoint;
  static std::optional<NotificationServer> server;

  const std::lock_guard lock(server_mutex);
  std::optional<std::string> wanted = GetNotificationEndpoint(service_name);
  if (server && endpoint == wanted) return;
  endpoint = std::move(wanted);
  server.emplace(service_name, std::move(actions));
  server_name = std::string(service_name);
}

std::optional<std::string> ListeningServiceName() {
  const std::lock_guard lock(server_mutex);
  return server_name;
}

}  // namespace ombrelin
