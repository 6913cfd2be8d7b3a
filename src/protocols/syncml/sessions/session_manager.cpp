#include "protocols/syncml/sessions/session_manager.h"

#include "foundation/debug_log.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/stores/anchors.h"

namespace ombrelin {

std::shared_ptr<CLIENTSESSION> CLIENTSESSION_MANAGER::GetClientSession(std::string_view device_session_id) {
  const std::lock_guard lock(mutex_);
  DebugLogByLevel(10, "GetClientSession() - Retrieving ClientSession object (%s)\n", device_session_id);
  const auto found = sessions_.find(device_session_id);
  if (found == sessions_.end()) {
    DebugLogByLevel(10, "GetClientSession() - ClientSession object does NOT exist! (%s)\n", device_session_id);
    return nullptr;
  }
  const CLIENTSESSION& session = *found->second;
  if (!session.InUse && SyncMLServer_GetCurrentEpochTime() - session.LastUsedTime > kSessionIdleSeconds) {
    DebugLogByLevel(10, "GetClientSession() - ClientSession object expired (%s)\n", device_session_id);
    sessions_.erase(found);
    return nullptr;
  }
  DebugLogByLevel(10, "GetClientSession() - ClientSession object found in map (%s)\n", device_session_id);
  return found->second;
}

void CLIENTSESSION_MANAGER::AddClientSession(std::string_view device_session_id,
                                             std::shared_ptr<CLIENTSESSION> session) {
  const std::lock_guard lock(mutex_);
  // Sessions that nobody finishes would otherwise gather for the life of the process.
  const std::int64_t now = SyncMLServer_GetCurrentEpochTime();
  std::erase_if(sessions_, [&](const auto& entry) {
    return !entry.second->InUse && now - entry.second->LastUsedTime > kSessionIdleSeconds;
  });
  if (const auto found = sessions_.find(device_session_id); found != sessions_.end()) {
    DebugLogByLevel(10, "AddClientSession() - Removing existing ClientSession object: %s\n", device_session_id);
    sessions_.erase(found);
  }
  sessions_.emplace(std::string(device_session_id), std::move(session));
  DebugLogByLevel(10, "AddClientSession() - new ClientSession object added to map! (%s)\n", device_session_id);
}

bool CLIENTSESSION_MANAGER::RemoveClientSession(std::string_view device_session_id) {
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(device_session_id);
  if (found == sessions_.end()) return false;
  found->second->ChunkBuffer.reset();
  sessions_.erase(found);
  return true;
}

void CLIENTSESSION_MANAGER::Clear() {
  const std::lock_guard lock(mutex_);
  sessions_.clear();
}

CLIENTSESSION_MANAGER& ClientSessionMgr() {
  static CLIENTSESSION_MANAGER manager;
  return manager;
}

}  // namespace ombrelin
