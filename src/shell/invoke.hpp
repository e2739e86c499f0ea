#pragma once
// One command request of a page and its answer channel: the request is
// answered at most once, and a request dropped without an answer is answered
// with an error instead of leaving the page's promise hanging.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/ipc_arguments.hpp"
#include "shell/ipc_respond.hpp"
#include "shell/json_text.hpp"

namespace shell {

// Copies share one answer channel; when the last copy goes unanswered, the
// page gets kNoAnswerError.
class Responder {
 public:
  explicit Responder(IpcRespond respond);

  // Any thread. The first answer goes to the page; later ones are dropped.
  void resolve(const nlohmann::json& result);
  // The same with the caller's own JSON text, for an answer whose members
  // keep the order the caller wrote them in.
  void resolve_json_text(std::string json);
  void reject(const std::string& error);
  // Any thread. The page gets no answer at all, not even that the command
  // ended unanswered: for a command that ends the process it was called in.
  // The answer channel stays open until the process ends, as the engine
  // answers a channel let go unanswered by itself.
  void leave_unanswered();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct InvokeRequest {
  std::string command;  // the key as the page passed it
  IpcArguments args;
  std::string window_label;
  std::string webview_label;
  Responder responder;
  std::optional<std::string> document;  // the calling document, when the request named it
};

inline constexpr const char* kNoAnswerError = "the command ended without an answer";

}  // namespace shell
