/*
 * Joins each finished answer to its connection by request id: both sides look in the other's map
 * and, finding nothing, store in their own under one lock, so neither can miss the other.
 */
#include "host/pending_answers.h"

#include <mutex>
#include <unordered_map>

#include "ombrelin/ombrelin.h"

namespace ombrelin::host {
namespace {

// Whichever of the two comes first waits in its map for the other.
std::mutex mutex;
std::unordered_map<std::string, AnswerReceiver> receivers;
std::unordered_map<std::string, std::string> early_answers;

}  // namespace

void AwaitAnswer(const std::string& id, AnswerReceiver receiver) {
  const std::lock_guard lock(mutex);
  if (auto early = early_answers.extract(id)) {
    // Runs with the mutex held, as in OnAnswerReady, so a receiver that called back into either
    // function would deadlock.
    receiver(std::move(early.mapped()));
  } else {
    receivers.emplace(id, std::move(receiver));
  }
}

int32_t OnAnswerReady(const char* id) try {
  char* data = nullptr;
  uint32_t length = 0;
  if (!GetEventResponseData(id, &data, &length, 0)) return 0;
  std::string answer(data, length);
  FreeHTTPResponse(data);

  const std::lock_guard lock(mutex);
  if (auto receiver = receivers.extract(id)) return receiver.mapped()(std::move(answer));
  early_answers.emplace(id, std::move(answer));
  // Reports success before any receiver has seen the answer, so a client that has already gone
  // goes unnoticed here.
  return 1;
} catch (const std::exception&) {
  return 0;
}

}  // namespace ombrelin::host
