/*
 * Runs on the task pool: reads and checks the page's arguments, then hands a SignInRequest
 * carrying the channel's sender to the main thread. A continuation on the channel answers the page
 * once the session sends or the channel gives up, and the task returns right after registering it,
 * so no thread waits.
 */
#include "web_auth/sign_in_with_web_session.hpp"

#include "shell/command_args.hpp"
#include "web_auth/web_auth_errors.hpp"
#include "web_auth/web_auth_session.hpp"

namespace ume {

namespace {

void answer(shell::Responder& responder, const WebAuthAnswer& answer) {
  if (answer) {
    responder.resolve(*answer);
  } else {
    responder.reject(answer.error());
  }
}

void sign_in(const shell::AppHandle& app, shell::InvokeRequest request) {
  const auto url = shell::string_arg(request, "url");
  // Each failure here rejects at once; nothing has reached the main thread yet.
  if (!url) return request.responder.reject(url.error());
  const auto callback_scheme = shell::string_arg(request, "callbackScheme");
  if (!callback_scheme) return request.responder.reject(callback_scheme.error());
  auto target = sign_in_target(*url, *callback_scheme);
  if (!target) return request.responder.reject(target.error());

  WebAuthChannel channel;
  const bool handed_over = app.run_on_main(
      [request = SignInRequest{app, std::move(*target), channel.sender()}]() mutable {
        start_web_auth_session(std::move(request));
      });
  // When the main thread can't take the closure, the page gets the dispatch prefix followed by the
  // shell's text.
  if (!handed_over) {
    return request.responder.reject(std::string(kWebAuthDispatchFailed) + shell::kEventLoopGone);
  }
  channel.then(
      [responder = std::move(request.responder)](std::optional<WebAuthAnswer> got) mutable {
        // An empty optional, where the channel delivered no answer, becomes no_response, so the
        // responder is always used once the continuation runs.
        answer(responder, got ? std::move(*got) : WebAuthAnswer(util::Error{kWebAuthNoResponse}));
      });
}

}  // namespace

void sign_in_with_web_session(shell::AppHandle& app, shell::InvokeRequest request) {
  // The app handle is copied into the task and the request moved, so both outlive this call.
  app.tasks().spawn(
      [app, request = std::move(request)]() mutable { sign_in(app, std::move(request)); });
}

}  // namespace ume
