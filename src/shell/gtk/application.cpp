#include "shell/gtk/application.hpp"

#include <cstdio>

#include "shell/gtk/guard.hpp"
#include "shell/launch_arguments.hpp"
#include "shell/process_entry.hpp"

namespace shell::gtk {

namespace {

constexpr int kBusCallTimeoutMs = 1000;

Application& application_of(gpointer self) { return *static_cast<Application*>(self); }

// The registration takes the connection made here, or waits for it to be
// made; by then the application holds a reference of its own.
void drop_bus(GObject*, GAsyncResult* result, gpointer) {
  if (GDBusConnection* bus = g_bus_get_finish(result, nullptr)) g_object_unref(bus);
}

}  // namespace

Application::Application(const std::string& id, std::vector<std::string> arguments)
    : app_(GRef<GtkApplication>::adopt(
          gtk_application_new(g_application_id_is_valid(id.c_str()) ? id.c_str() : nullptr,
                              G_APPLICATION_HANDLES_OPEN))),
      arguments_(text_arguments(std::move(arguments), [](const std::string& refusal) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
      })) {
  g_signal_connect(app_.get(), "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
  g_signal_connect(app_.get(), "open", G_CALLBACK(on_open), this);
  // The session bus, which the application registers its name on, is
  // connected to on a worker thread while the rest of the application is put
  // together.
  if (g_application_get_application_id(G_APPLICATION(app_.get())) != nullptr) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, drop_bus, nullptr);
  }
}

Application::~Application() { g_signal_handlers_disconnect_by_data(app_.get(), this); }

int Application::run(Hooks hooks) {
  hooks_ = std::move(hooks);
  std::vector<char*> argv;
  for (std::string& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int status =
      g_application_run(G_APPLICATION(app_.get()), static_cast<int>(argv.size()) - 1, argv.data());
  return exit_status_.value_or(status);
}

void Application::quit(int status) {
  if (!exit_status_) exit_status_ = status;
  g_application_quit(G_APPLICATION(app_.get()));
}

void Application::release_name() {
  GApplication* app = G_APPLICATION(app_.get());
  if (!g_application_get_is_registered(app) || g_application_get_is_remote(app)) return;
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  const char* id = g_application_get_application_id(app);
  if (bus == nullptr || id == nullptr) return;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs,
      nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

bool Application::ensure_ready() {
  if (ready_) return true;
  ready_ = true;
  if (hooks_.on_ready) hooks_.on_ready();
  return false;
}

// GTK's own start-up, which has just run, sets SIGPIPE to ignored: every
// program started from here on would inherit that.
void Application::on_startup(GApplication*, gpointer self) {
  guarded("application start-up", [&] {
    if (application_of(self).hooks_.on_startup) application_of(self).hooks_.on_startup();
    make_broken_pipes_errors();
  });
}

void Application::on_activate(GApplication*, gpointer self) {
  guarded("application activation", [&] {
    Application& application = application_of(self);
    if (application.ensure_ready() && application.hooks_.on_reopen) application.hooks_.on_reopen();
  });
}

// The first launch's own URLs arrive here too, in place of an activation.
void Application::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer self) {
  guarded("opening URLs", [&] {
    Application& application = application_of(self);
    const bool handed_over = application.ensure_ready();
    std::vector<std::string> urls;
    for (gint i = 0; i < count; ++i) {
      const GChars uri{g_file_get_uri(files[i])};
      urls.emplace_back(uri.get());
    }
    if (application.hooks_.on_open_urls) application.hooks_.on_open_urls(urls);
    if (handed_over && application.hooks_.on_reopen) application.hooks_.on_reopen();
  });
}

}  // namespace shell::gtk
