#include "shell/gtk/page_title_bar.hpp"

#include <optional>
#include <string>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/page_location.hpp"

namespace shell::gtk {

namespace {

void show(GtkHeaderBar* bar, const PageLocationText& text) {
  gtk_header_bar_set_title(bar, text.title.c_str());
  gtk_header_bar_set_subtitle(bar, text.subtitle.c_str());
}

const char* shown_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// The engine knows the certificate only once the page's load has committed.
bool is_secure(WebKitWebView* view) {
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors = G_TLS_CERTIFICATE_VALIDATE_ALL;
  return webkit_web_view_get_tls_info(view, &certificate, &errors) && certificate != nullptr &&
         errors == 0;
}

// What the bar knows of the load under way. A load that fails before it
// commits (no server, a refused certificate) ends without committing; the
// shell's page keeps the engine's error page away, so the bar says why.
struct LoadState {
  std::string uri;  // asked for
  bool committed = false;
  std::optional<std::string> failure;
};

LoadState& state_of(gpointer bar) {
  return *static_cast<LoadState*>(g_object_get_data(G_OBJECT(bar), "page-load-state"));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer bar) {
  guarded("title bar", [&] {
    LoadState& state = state_of(bar);
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        state = {shown_uri(view), false, std::nullopt};
        show(GTK_HEADER_BAR(bar), page_location_text(state.uri, false));
        break;
      case WEBKIT_LOAD_COMMITTED:
        state.committed = true;
        show(GTK_HEADER_BAR(bar), page_location_text(shown_uri(view), is_secure(view)));
        break;
      case WEBKIT_LOAD_FINISHED:
        if (state.committed) break;
        show(GTK_HEADER_BAR(bar),
             failed_page_location_text(state.uri, state.failure.value_or("the page did not load")));
        break;
      case WEBKIT_LOAD_REDIRECTED:
        state.uri = shown_uri(view);
        break;
    }
  });
}

// Never bypassed: the load fails after this.
gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                       gpointer bar) {
  guarded("title bar", [&] {
    LoadState& state = state_of(bar);
    state.uri = uri != nullptr ? uri : "";
    state.failure = "its certificate is not trusted";
  });
  return FALSE;
}

gboolean on_key_press(GtkWidget* window, GdkEventKey* key, gpointer) {
  if (key->keyval != GDK_KEY_Escape) return FALSE;
  gtk_window_close(GTK_WINDOW(window));
  return TRUE;
}

// Closing as the user does: the shell hears CloseRequested first.
void add_cancel_button(GtkHeaderBar* bar, GtkWindow* window, const std::string& label) {
  GtkWidget* button = gtk_button_new_with_label(label.c_str());
  g_signal_connect_swapped(button, "clicked", G_CALLBACK(gtk_window_close), window);
  gtk_header_bar_pack_start(bar, button);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

void follow_location(GtkHeaderBar* bar, WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(bar), "page-load-state", new LoadState{},
                         [](gpointer state) { delete static_cast<LoadState*>(state); });
  // Connected to the bar, so that they end with it.
  g_signal_connect_object(view, "load-changed", G_CALLBACK(on_load_changed), bar, GConnectFlags{});
  g_signal_connect_object(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), bar,
                          GConnectFlags{});
}

}  // namespace

GtkWidget* page_title_bar(GtkWindow* window, WebKitWebView* view, const WindowConfig& config) {
  GtkWidget* widget = gtk_header_bar_new();
  GtkHeaderBar* bar = GTK_HEADER_BAR(widget);
  gtk_header_bar_set_show_close_button(bar, config.closable);
  gtk_header_bar_set_title(bar, config.title.c_str());
  if (config.cancel_label) add_cancel_button(bar, window, *config.cancel_label);
  if (config.shows_page_location) follow_location(bar, view);
  gtk_widget_show_all(widget);
  return widget;
}

}  // namespace shell::gtk
