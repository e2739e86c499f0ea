/*
 * Creates WebKit views and fills their script managers. new_view makes a view in a given context
 * with its own user content manager and an autoplay policy. view_related_to makes one that shares
 * its opener's web process and policies. add_page_scripts installs each page script either in the
 * bridge world or in the page's own world.
 */
#include "shell/gtk/web_views.hpp"

#include "shell/gtk/web_context.hpp"

namespace shell::gtk {

void add_page_scripts(WebKitUserContentManager* scripts, const std::vector<PageScript>& sources) {
  for (const PageScript& page_script : sources) {
    // Main-frame-only scripts go to the top frame and all others to every frame. All are injected
    // at document start.
    const auto frames = page_script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                    : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    WebKitUserScript* script =
        page_script.world == ScriptWorld::Bridge
            ? webkit_user_script_new_for_world(page_script.source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               kBridgeWorldName, nullptr, nullptr)
            : webkit_user_script_new(page_script.source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    // The manager keeps its own reference to the script, so this one is dropped.
    webkit_user_script_unref(script);
  }
}

GRef<WebKitWebView> new_view(WebKitWebContext* context, const WebviewWindowSpec& spec) {
  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  // Without autoplay permission, media may still start playing, but only without sound.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
      "autoplay", spec.autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
      nullptr);
  GObject* view =
      G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                            scripts, "website-policies", policies, nullptr));
  // The view holds its own references to the manager and the policies, so the creator's references
  // are dropped.
  g_object_unref(scripts);
  g_object_unref(policies);
  // g_object_new hands back a floating reference for a widget. g_object_ref_sink turns it into the
  // full reference that the GRef adopts.
  return GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
}

GRef<WebKitWebView> view_related_to(WebKitWebView* opener) {
  // This manager is given to the view, but the related view runs its opener's page scripts
  // regardless.
  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  GObject* view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener,
                                        "user-content-manager", scripts, "website-policies",
                                        webkit_web_view_get_website_policies(opener), nullptr));
  g_object_unref(scripts);
  return GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
}

}  // namespace shell::gtk
