// The bare engine the benchmarks measure ume against: one GTK window with one
// WebKitGTK view and nothing of the shell.
//   bare_webview [--size WxH[+X+Y]] --start-screen DIR
//       shows DIR/index.html, served from memory through a custom scheme as
//       ume serves it, in a window of that size at that place (the screen's
//       top left corner when no place is given)
//   bare_webview [--size WxH[+X+Y]] --ipc-round-trips BATCHES BATCH KIND
//       times BATCHES batches of BATCH script-message-with-reply round trips
//       from a page served on loopback; prints each batch's time per round
//       trip in milliseconds, one a line, and exits. KIND: "small" (a number
//       there, null back), "up" (a 1 MiB string there, null back) or "down"
//       (a number there, a 1 MiB string back).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kScheme = "bench";

std::map<std::string, std::string> g_files;

const char* mime_type_of(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension();
  if (extension == ".html") return "text/html";
  if (extension == ".js") return "text/javascript";
  if (extension == ".jpg") return "image/jpeg";
  if (extension == ".mp3") return "audio/mpeg";
  if (extension == ".mp4") return "video/mp4";
  return "application/octet-stream";
}

void load_folder(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    g_files["/" + entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
}

void serve_file(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  const auto found = g_files.find(path);
  if (found == g_files.end()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(
      found->second.data(), static_cast<gssize>(found->second.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(found->second.size()),
                                   mime_type_of(path));
  g_object_unref(stream);
}

struct Geometry {
  int width = 1440;
  int height = 900;
  int x = 0;
  int y = 0;
};
Geometry g_geometry;

GtkWidget* open_window(WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), g_geometry.width, g_geometry.height);
  gtk_window_move(GTK_WINDOW(window), g_geometry.x, g_geometry.y);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  return window;
}

void serve_files_through_scheme() {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, serve_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

int show_start_screen(const std::string& folder) {
  load_folder(folder);
  serve_files_through_scheme();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  open_window(view);
  webkit_web_view_load_uri(view, (std::string(kScheme) + "://localhost/index.html").c_str());
  gtk_main();
  return 0;
}

constexpr std::size_t kLargePayload = 1024 * 1024;

// The page awaits each reply before it sends the next message, and times
// batches of round trips as ume's benchmark page does (timers of a page that
// is not cross-origin isolated tick in whole milliseconds).
constexpr const char* kIpcPage = R"HTML(<!doctype html><script>
(async () => {
  const [batches, batch, kind] = location.hash.slice(1).split("/");
  const handler = window.webkit.messageHandlers[kind];
  const large = "x".repeat(1024 * 1024);
  const durations = [];
  for (let b = 0; b < Number(batches); b += 1) {
    const start = performance.now();
    for (let i = 0; i < Number(batch); i += 1) await handler.postMessage(kind === "up" ? large : i);
    durations.push((performance.now() - start) / Number(batch));
  }
  window.webkit.messageHandlers.done.postMessage(durations.join("\n"));
})();
</script>)HTML";

void serve_ipc_page(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kIpcPage,
                                   std::strlen(kIpcPage));
}

// Serves the page on a free loopback port; returns its address.
std::string start_ipc_page_server() {
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, "/", serve_ipc_page, nullptr, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "bare_webview: %s\n", error->message);
    std::exit(1);
  }
  GSList* uris = soup_server_get_uris(server);
  char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
  std::string address = text;
  g_free(text);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return address;
}

// The reply, made once: the engine's own cost is what is measured. (A
// context made per reply would cost more than the round trip itself.)
gboolean answer_message(WebKitUserContentManager*, WebKitJavascriptResult*,
                        WebKitScriptMessageReply* reply, gpointer answer) {
  webkit_script_message_reply_return_value(reply, static_cast<JSCValue*>(answer));
  return TRUE;
}

void print_durations(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("%s\n", text);
  g_free(text);
  gtk_main_quit();
}

int time_round_trips(const std::string& batches, const std::string& batch,
                     const std::string& kind) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  // Made once the view exists: with a context made before, the page never loaded.
  JSCContext* context = jsc_context_new();
  JSCValue* answer = kind == "down"
                         ? jsc_value_new_string(context, std::string(kLargePayload, 'x').c_str())
                         : jsc_value_new_null(context);
  g_signal_connect(content, ("script-message-with-reply-received::" + kind).c_str(),
                   G_CALLBACK(answer_message), answer);
  g_signal_connect(content, "script-message-received::done", G_CALLBACK(print_durations), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kind.c_str(),
                                                                         nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "done");
  const std::string address = start_ipc_page_server();
  open_window(view);
  webkit_web_view_load_uri(view, (address + "#" + batches + "/" + batch + "/" + kind).c_str());
  gtk_main();
  g_object_unref(answer);
  g_object_unref(context);
  return 0;
}

bool read_geometry(const char* text) {
  Geometry read;
  char end = '\0';
  const int fields = std::sscanf(text, "%dx%d%c", &read.width, &read.height, &end);
  const bool placed =
      fields == 3 && end == '+' &&
      std::sscanf(text, "%dx%d+%d+%d", &read.width, &read.height, &read.x, &read.y) == 4;
  if ((fields != 2 && !placed) || read.width <= 0 || read.height <= 0) return false;
  g_geometry = read;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--size" && read_geometry(args[1].c_str())) {
    args.erase(args.begin(), args.begin() + 2);
  }
  const std::string mode = args.empty() ? "" : args[0];
  if (mode == "--start-screen" && args.size() == 2) return show_start_screen(args[1]);
  const std::set<std::string> kinds{"small", "up", "down"};
  if (mode == "--ipc-round-trips" && args.size() == 4 && std::atoi(args[1].c_str()) > 0 &&
      std::atoi(args[2].c_str()) > 0 && kinds.contains(args[3])) {
    return time_round_trips(args[1], args[2], args[3]);
  }
  std::fprintf(stderr,
               "usage: bare_webview [--size WxH[+X+Y]] --start-screen DIR |\n"
               "                    [--size WxH[+X+Y]] --ipc-round-trips BATCHES BATCH "
               "small|up|down\n");
  return 2;
}
