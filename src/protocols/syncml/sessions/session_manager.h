// The process's map of SyncML sessions, by session key: the device id, "-" and the session id. Any thread may call;
// each operation holds the map's mutex throughout.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ombrelin {

class CLIENTSESSION;

class CLIENTSESSION_MANAGER {
 public:
  /// The session of the key, or null. A session that has been idle longer than `kSessionIdleSeconds` is removed
  /// instead, so that a key that a client reuses much later starts afresh.
  std::shared_ptr<CLIENTSESSION> GetClientSession(std::string_view device_session_id);

  /// Stores the session under the key, replacing one that was there.
  void AddClientSession(std::string_view device_session_id, std::shared_ptr<CLIENTSESSION> session);

  /// False when the key was unknown.
  bool RemoveClientSession(std::string_view device_session_id);

  /// Forgets every session. No request may be running.
  void Clear();

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<CLIENTSESSION>, std::less<>> sessions_;
};

/// The one map, for the life of the process.
CLIENTSESSION_MANAGER& ClientSessionMgr();

}  // namespace ombrelin
