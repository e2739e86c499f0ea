/*
 * Copies of a Responder share one State. Its atomic flag lets only the first answer through, and
 * when the last copy is destroyed the State's destructor answers 500 with kNoAnswerError unless an
 * answer was already sent.
 */
#include "shell/invoke.hpp"

#include <atomic>
#include <mutex>
#include <vector>

namespace shell {

struct Responder::State {
  IpcRespond respond;
  std::atomic<bool> answered{false};

  void answer(int status, std::string body) {
    if (answered.exchange(true)) return;
    respond(status, std::move(body));
  }

  ~State() { answer(500, json_text(kNoAnswerError)); }
};

Responder::Responder(IpcRespond respond) : state_(std::make_shared<State>()) {
  state_->respond = std::move(respond);
}

void Responder::resolve(const nlohmann::json& result) { state_->answer(200, json_text(result)); }

void Responder::resolve_json_text(std::string json) { state_->answer(200, std::move(json)); }

void Responder::reject(const std::string& error) { state_->answer(400, json_text(error)); }

void Responder::leave_unanswered() {
  // Setting the flag first makes every later answer, including the destructor's, a no-op. Keeping
  // the State in a never-freed list keeps its respond callback from being destroyed.
  state_->answered.store(true);
  // Never freed: the channels live as long as the process.
  static std::mutex mutex;
  static auto* const kept_open = new std::vector<std::shared_ptr<State>>();
  std::lock_guard lock(mutex);
  kept_open->push_back(state_);
}

}  // namespace shell
