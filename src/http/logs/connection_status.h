// Who is connected right now and who was busiest in the last hour, for the administration tools.
// All of it does nothing unless "Update Statistics" is on. Any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "http/logs/counter_set.h"

namespace ombrelin {

/// One request that is being handled.
struct CLIENTCONNECTIONTYPE {
  std::int64_t ConnectionId = 0;
  std::string ClientAddress{};
  std::string RequestURI{};
  std::string Postoffice{};
  std::string Mailbox{};
  /// Seconds since 1970.
  std::int64_t StartTime = 0;
  std::int32_t WorkerThreadId = 0;
};

class ClientStatusMap {
 public:
  std::size_t getNumConnections() const;

 private:
  friend bool Service_NewConnection(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry);
  friend void Service_RemoveConnection(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry);
  friend void Service_ConnectionWeightedTransaction(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry);
  friend void Service_DumpConnectionsToFile(ClientStatusMap& map, std::string_view service_name);

  mutable std::mutex mutex_;
  std::map<std::int64_t, CLIENTCONNECTIONTYPE> connections_;
  CounterSet top_users_;
  CounterSet transactions_;
};

/// The requests that this process is answering.
ClientStatusMap& InboundclientsStatus();

/// The connections that this process has made. The administration tools may ask, but there are none.
ClientStatusMap& OutboundclientsStatus();

/// Enters a copy of the entry. False when statistics are off or its connection id is taken.
bool Service_NewConnection(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry);

/// Removes the entry with that connection id, if there is one.
void Service_RemoveConnection(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry);

/// Counts one transaction for the entry's user.
void Service_ConnectionWeightedTransaction(ClientStatusMap& map, const CLIENTCONNECTIONTYPE& entry);

/// Writes "<name>.TXT", "<name>-TOP.TXT" and "<name>-TRANS.TXT" into the logging directory. A name that is not a
/// plain file name writes nothing.
void Service_DumpConnectionsToFile(ClientStatusMap& map, std::string_view service_name);

/// Keeps a request in the inbound map for as long as it lives, and publishes the number of connections in the
/// registry at both ends.
class TrackedConnection {
 public:
  explicit TrackedConnection(CLIENTCONNECTIONTYPE entry);
  ~TrackedConnection();
  TrackedConnection(const TrackedConnection&) = delete;
  TrackedConnection& operator=(const TrackedConnection&) = delete;

  const CLIENTCONNECTIONTYPE& Entry() const { return entry_; }

 private:
  CLIENTCONNECTIONTYPE entry_;
  bool entered_ = false;
};

}  // namespace ombrelin
