// Where answers that come later meet the connections that wait for them. Safe on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ombrelin::host {

/// Takes an answer for its connection, without blocking. False when the client has gone.
using AnswerReceiver = std::function<bool(std::string answer)>;

/// Has `receiver` called once with the answer to the pending request `id`: at once when that is already there.
void AwaitAnswer(const std::string& id, AnswerReceiver receiver);

/// The library's response handler.
int32_t OnAnswerReady(const char* id);

}  // namespace ombrelin::host
