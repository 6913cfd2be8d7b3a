#include "http/logs/connection_status.h"

#include <utility>

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/logs/log_text.h"
#include "http/logs/status_file.h"
#include "platform/process.h"
#include "platform/process_names.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCountersKey = "Services\\HTTPMail\\Counters";
constexpr size_t kTopUserCount = 20;

KeptSetting<bool> StatisticsAreOn([] { return GetRegistryWord(kServerKey, "Update Statistics").value_or(0) != 0; });

void PublishConnectionCount() {
  // Counting and writing are one step, or a stale count could be the last one written.
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  SetRegistryWord(kCountersKey, IsHttpServiceProcess() ? "Connections" : "IIS Connections",
                  static_cast<std::uint32_t>(InboundclientsStatus().getNumConnections()));
}

std::string UserKey(const CLIENTCONNECTIONTYPE& entry) {
  const bool is_qualified = entry.Mailbox.find_first_of("/\\@") != npos;
  if (is_qualified || entry.Mailbox.empty() || entry.Postoffice.empty()) return entry.Mailbox;
  return Concat(entry.Mailbox, "@", entry.Postoffice);
}

std::string ConnectionTable(const std::map<std::int64_t, CLIENTCONNECTIONTYPE>& connections,
                            std::string_view service_name, std::int64_t now) {
  const bool is_http = EqualsAnyNoCase(service_name, {"HTTP", "HTTP(IIS)"});
  std::string table = "Connection Time\tSocket\tClientIP\tLast Command\tPostoffice\tUser";
  table += is_http ? "\n" : "\tRequest\tThreadId\n";
  for (const auto& [id, entry] : connections) {
    table += Printf("%ld secs\t%ld\t%s\t%s\t%s\t%s", now - entry.StartTime, id, LogField(entry.ClientAddress),
                    LogField(entry.RequestURI), LogField(entry.Postoffice), LogField(entry.Mailbox));
    table += is_http ? "\n" : Printf("\t%ld\n", entry.WorkerThreadId);
  }
  return table;
}

std::string TopUserTable(CounterSet& counters, std::string_view title, std::int64_t now) {
  counters.Purge(now);
  std::string table = Printf("Recent Top Users\t%s During Previous Hour\n", title);
  for (const auto& [user, count] : counters.TopEntries(kTopUserCount))
    table += Printf("%s\t%d\n", LogField(user), count);
  return table;
}

}  // namespace

std::size_t ClientStatusMap::getNumConnections() const {
  const std::lock_guard lock(mutex_);
  return connections_.size();
}

ClientStatusMap& InboundclientsStatus() {
  static auto& map = *new ClientStatusMap;
  return map;
}

ClientStatusMap& OutboundclientsStatus() {
  static auto& map = *new ClientStatusMap;
  return map;
}

bool Service_NewConnection(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry) {
  if (!StatisticsAreOn()) return false;
  const std::lock_guard lock(map.mutex_);
  const bool entered = map.connections_.emplace(entry.ConnectionId, entry).second;
  if (!entered) WriteStandardOutput("Could not add the connection to status list\n");
  return entered;
}

void Service_RemoveConnection(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry) {
  const std::lock_guard lock(map.mutex_);
  map.connections_.erase(entry.ConnectionId);
}

void Service_ConnectionWeightedTransaction(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry) {
  if (!StatisticsAreOn()) return;
  const std::string user = UserKey(entry);
  if (user.empty()) return;
  const std::lock_guard lock(map.mutex_);
  map.transactions_.Add(user, TQ_TimeStamp());
}

void Service_DumpConnectionsToFile(ClientStatusMap& map, std::string_view service_name) {
  if (!StatisticsAreOn() || service_name.empty()) return;
  const std::int64_t now = TQ_TimeStamp();

  // Requests wait for the tables to be made, but not for the disk.
  std::unique_lock lock(map.mutex_);
  const std::string connections = ConnectionTable(map.connections_, service_name, now);
  const std::string top_users = TopUserTable(map.top_users_, "Authentications", now);
  const std::string transactions = TopUserTable(map.transactions_, "Transactions", now);
  lock.unlock();

  WriteStatusFile(Concat(service_name, ".TXT"), connections);
  WriteStatusFile(Concat(service_name, "-TOP.TXT"), top_users);
  WriteStatusFile(Concat(service_name, "-TRANS.TXT"), transactions);
}

TrackedConnection::TrackedConnection(CLIENTCONNECTIONTYPE entry)
    : entry_(std::move(entry)), entered_(Service_NewConnection(InboundclientsStatus(), entry_)) {
  if (entered_) PublishConnectionCount();
}

TrackedConnection::~TrackedConnection() {
  if (!entered_) return;
  Service_RemoveConnection(InboundclientsStatus(), entry_);
  PublishConnectionCount();
}

}  // namespace ombrelin
