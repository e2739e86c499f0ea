#include "shell/gtk/asset_scheme.hpp"

#include <string>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/scheme_paths.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "shell/shell_config.hpp"

namespace shell::gtk {

namespace {

constexpr int kOk = 200;
constexpr int kNotFound = 404;

// The shell's own pages run with the local origin's powers: no other origin
// may frame them. WebKitGTK does not apply this to a custom scheme's response;
// the webview refuses them in frames itself (page_view.cpp).
const HeaderList kOwnFramesOnly = {{"Content-Security-Policy", "frame-ancestors 'self'"}};

void serve_asset(WebKitURISchemeRequest* request, gpointer host_pointer) {
  guarded("asset request", [&] {
    const auto path = asset_path_of(webkit_uri_scheme_request_get_uri(request));
    if (!path) {
      finish_with_error(request, "the asset scheme serves only its own host");
      return;
    }
    PlatformDelegate* delegate = static_cast<Host*>(host_pointer)->delegate();
    auto asset = delegate != nullptr ? delegate->on_asset_request(*path) : std::nullopt;
    if (!asset) {
      finish_with_response(request, kNotFound, "text/plain", "", kOwnFramesOnly);
      return;
    }
    finish_with_response(request, kOk, asset->mime_type, std::move(asset->body), kOwnFramesOnly);
  });
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, Host& host) {
  webkit_web_context_register_uri_scheme(context, std::string(kAssetScheme).c_str(), serve_asset,
                                         &host, nullptr);
}

}  // namespace shell::gtk
