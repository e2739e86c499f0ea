/*
 * Builds a WebKit context for the shell's webviews. make_web_context first picks the website data
 * manager: a given folder, the application's own folders, or a manager with no folders set when
 * there is no application id. It then points the context at the web-process extension, registers
 * the asset and IPC schemes, passes on the user's languages, trusts a test certificate for its
 * hosts, and starts watching downloads. Each new web process gets its settings through the
 * initialize-web-extensions signal. That signal's handler holds a heap-allocated shared reference
 * to the navigation gate, which drop_gate frees when the connection goes.
 */
#include "shell/gtk/web_context.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/extension/messages.hpp"
#include "shell/gtk/g_ref.hpp"
#include "shell/gtk/ipc_scheme.hpp"
#include "shell/gtk/navigation_gate.hpp"
#include "shell/language_tags.hpp"
#include "shell/process_entry.hpp"
#include "shell/shell_config.hpp"

namespace shell::gtk {

namespace {

// Data and cache go under the two folders given, and cookies go in an SQLite file inside the data
// folder.
GRef<WebKitWebsiteDataManager> data_manager_in(const std::string& data, const std::string& cache) {
  auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  // Without a file of their own, cookies last only as long as the process.
  const GChars cookies(g_build_filename(data.c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.get(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return manager;
}

// Joins up to three path pieces with g_build_filename. A nullptr `last` joins only two, since the
// argument list ends at the first null. The glib string is copied into the returned std::string
// before GChars frees it.
std::string joined(const char* folder, const std::string& name, const char* last) {
  return GChars(g_build_filename(folder, name.c_str(), last, nullptr)).get();
}

// Cookies, storage and caches persist between launches, in folders of the
// application's own, or of the window's.
GRef<WebKitWebsiteDataManager> data_manager_for(const GtkOptions& options,
                                                const std::optional<std::string>& data_folder) {
  // A window's own folder comes first, and its cache goes in a subfolder of it: /x/profile gives
  // the cache /x/profile/cache.
  if (data_folder) {
    return data_manager_in(*data_folder, joined(data_folder->c_str(), "cache", nullptr));
  }
  // With no application id there is no application folder to use, so the manager gets no base
  // directories and no cookie file.
  if (options.application_id.empty()) {
    return GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(nullptr, nullptr));
  }
  // An id demo under the data dir ~/.local/share gives ~/.local/share/demo/webkit, and the same
  // under the cache dir.
  return data_manager_in(joined(g_get_user_data_dir(), options.application_id, "webkit"),
                         joined(g_get_user_cache_dir(), options.application_id, "webkit"));
}

// Pages see the user's languages (navigator.languages, Accept-Language)
// rather than only the process locale.
void set_preferred_languages(WebKitWebContext* context) {
  std::vector<std::string> locales;
  // g_get_language_names returns a null-terminated array that glib owns, so the names are copied.
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    locales.emplace_back(*name);
  }
  const std::vector<std::string> tags = language_tags(locales);
  // With no tags nothing is set, and the context's languages stay as they were.
  if (tags.empty()) return;
  // The pointers borrow from `tags`, which outlives the call. The list ends with the null that the
  // API expects.
  std::vector<const gchar*> list;
  list.reserve(tags.size() + 1);
  for (const std::string& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

// Secure, so https pages may call them; CORS-enabled, so pages of other
// origins may read their answers.
void register_shell_schemes(WebKitWebContext* context, Host& host) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Both schemes are marked with the security manager before their handlers are installed below.
  for (const std::string_view scheme : {kAssetScheme, kIpcScheme}) {
    const std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  register_asset_scheme(context, host);
  register_ipc_scheme(context, host);
}

void trust_certificate(WebKitWebContext* context, const GtkOptions::TrustedCertificate& trusted) {
  GErrorOwned error;
  const auto certificate = GRef<GTlsCertificate>::adopt(
      g_tls_certificate_new_from_file(trusted.pem_file.c_str(), error.out()));
  // A certificate that cannot be read is reported on stderr and skipped. The context is still
  // made, without that exception.
  if (!certificate) {
    std::fprintf(stderr, "cannot read the certificate %s: %s\n", trusted.pem_file.c_str(),
                 message_of(error));
    return;
  }
  // The one certificate is allowed for each listed host in turn. An empty host list allows it for
  // none.
  for (const std::string& host : trusted.hosts) {
    webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), host.c_str());
  }
}

// Every web process gets the bridge world's name and the way to the navigation gate.
void on_initialize_extensions(WebKitWebContext* context, gpointer gate_pointer) {
  // The user data is the heap-allocated shared_ptr made in load_web_extension, so it is
  // dereferenced twice to reach the gate.
  const NavigationGate& gate = **static_cast<std::shared_ptr<NavigationGate>*>(gate_pointer);
  // The settings variant carries, in the order of messages::kSettingsFormat, the bridge world
  // name, the gate's channel and secret, and this process's id.
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(messages::kSettingsFormat, kBridgeWorldName, gate.channel().c_str(),
                             gate.secret().c_str(), static_cast<gint32>(::getpid())));
}

// Destroy notifier of the signal connection. It frees the heap shared_ptr and so drops this
// context's hold on the gate.
void drop_gate(gpointer gate, GClosure*) {
  delete static_cast<std::shared_ptr<NavigationGate>*>(gate);
}

void load_web_extension(WebKitWebContext* context) {
  // The folder is found from the executable's own path: /opt/app/bin/shell gives /opt/app/lib.
  const std::filesystem::path folder =
      std::filesystem::path(executable_path()).parent_path().parent_path() / "lib";
  const std::filesystem::path module = folder / messages::kExtensionFile;
  std::error_code error;
  // The error_code overload reports a failed check instead of throwing. So an absent file and a
  // check that errors both end the process here.
  if (!std::filesystem::is_regular_file(module, error)) {
    exit_fatal("the web-process extension is missing: " + module.string());
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  // The context keeps the gate listening for as long as its web processes may ask.
  g_signal_connect_data(context, "initialize-web-extensions", G_CALLBACK(on_initialize_extensions),
                        new std::shared_ptr<NavigationGate>(NavigationGate::shared()), drop_gate,
                        GConnectFlags{});
}

}  // namespace

GRef<WebKitWebContext> make_web_context(const GtkOptions& options, Host& host,
                                        const std::optional<std::string>& data_folder) {
  // The context takes its own reference to the manager. The temporary GRef releases this
  // function's reference at the end of the statement.
  auto context = GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(
      data_manager_for(options, data_folder).get()));
  load_web_extension(context.get());
  register_shell_schemes(context.get(), host);
  set_preferred_languages(context.get());
  if (options.trusted_certificate) trust_certificate(context.get(), *options.trusted_certificate);
  watch_downloads(context.get(), host);
  return context;
}

}  // namespace shell::gtk
