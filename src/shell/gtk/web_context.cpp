#include "shell/gtk/web_context.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/extension/messages.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/ipc_scheme.hpp"
#include "shell/process_entry.hpp"
#include "shell/shell_config.hpp"

namespace shell::gtk {

namespace {

// Cookies and storage persist between launches, in folders of the application's own.
WebKitWebsiteDataManager* data_manager_for(const std::string& application_id) {
  if (application_id.empty()) return webkit_website_data_manager_new(nullptr, nullptr);
  gchar* data = g_build_filename(g_get_user_data_dir(), application_id.c_str(), "webkit", nullptr);
  gchar* cache =
      g_build_filename(g_get_user_cache_dir(), application_id.c_str(), "webkit", nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  return manager;
}

// Secure, so https pages may call them; CORS-enabled, so pages of other
// origins may read their answers.
void register_shell_schemes(WebKitWebContext* context, Host& host) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const std::string_view scheme : {kAssetScheme, kIpcScheme}) {
    const std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  register_asset_scheme(context, host);
  register_ipc_scheme(context, host);
}

void trust_certificate(WebKitWebContext* context,
                       const GtkOptions::TrustedCertificate& trusted) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(trusted.pem_file.c_str(), &error);
  if (certificate == nullptr) {
    std::fprintf(stderr, "cannot read the certificate %s: %s\n", trusted.pem_file.c_str(),
                 error->message);
    g_clear_error(&error);
    return;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, trusted.host.c_str());
  g_object_unref(certificate);
}

// A download goes on only when the shell lets it, asked for the view it began in.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer host_pointer) {
  guarded("download", [&] {
    Host& host = *static_cast<Host*>(host_pointer);
    WebKitWebView* view = webkit_download_get_web_view(download);
    const auto label = view != nullptr ? host.label_of(view) : std::nullopt;
    PlatformDelegate* delegate = host.delegate();
    const std::string url = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (!label || delegate == nullptr || !delegate->on_download(*label, url)) {
      webkit_download_cancel(download);
    }
  });
}

// Every web process gets the bridge world's name.
void on_initialize_extensions(WebKitWebContext* context, gpointer) {
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(messages::kSettingsFormat, kBridgeWorldName));
}

void load_web_extension(WebKitWebContext* context) {
  const std::filesystem::path folder =
      std::filesystem::path(executable_path()).parent_path().parent_path() / "lib";
  const std::filesystem::path module = folder / messages::kExtensionFile;
  std::error_code error;
  if (!std::filesystem::is_regular_file(module, error)) {
    exit_fatal("the web-process extension is missing: " + module.string());
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_initialize_extensions),
                   nullptr);
}

}  // namespace

WebKitWebContext* make_web_context(const GtkOptions& options, Host& host) {
  WebKitWebsiteDataManager* manager = data_manager_for(options.application_id);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  load_web_extension(context);
  register_shell_schemes(context, host);
  if (options.trusted_certificate) trust_certificate(context, *options.trusted_certificate);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &host);
  return context;
}

}  // namespace shell::gtk
