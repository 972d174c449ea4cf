#include "shell/gtk/context_menu.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context_menu_rules.hpp"
#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

namespace {

using K = MenuEntryKind;

constexpr const char* open_outside_action = "vtops-open-link-outside";
constexpr const char* save_image_action = "vtops-save-image";

// What every menu of one view needs; lives as long as the view's handler.
struct MenuServices {
  SystemOpener* opener = nullptr;
  bool developer = false;
  ImageSaving image_saving;
};

K kind_of(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return K::separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return K::cut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return K::copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return K::paste;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      return K::delete_selection;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return K::select_all;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      return K::spelling_guess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      return K::no_spelling_guesses;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      return K::ignore_spelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      return K::learn_spelling;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      return K::go_back;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      return K::go_forward;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return K::reload;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      return K::open_link;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return K::copy_link_address;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      return K::save_image;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      return K::copy_image;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return K::inspect_element;
    default:
      return K::other;
  }
}

MenuEntry entry_of(WebKitContextMenuItem* item) {
  GAction* action = webkit_context_menu_item_get_gaction(item);
  return {kind_of(item), action == nullptr || g_action_get_enabled(action) != FALSE};
}

using ItemPtr = GObjectPtr<WebKitContextMenuItem>;

// Items are floating when made; the menu they go into takes a reference of its own.
ItemPtr owned(WebKitContextMenuItem* item) {
  return ItemPtr(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(item)));
}

// The engine's entry under the program's label, enabled as the engine had it.
ItemPtr relabelled(WebKitContextMenuItem* engine, std::string_view label) {
  const std::string text(label);
  ItemPtr item = owned(webkit_context_menu_item_new_from_stock_action_with_label(
      webkit_context_menu_item_get_stock_action(engine), text.c_str()));
  GAction* was = webkit_context_menu_item_get_gaction(engine);
  GAction* now = webkit_context_menu_item_get_gaction(item.get());
  if (was && now && G_IS_SIMPLE_ACTION(now)) {
    g_simple_action_set_enabled(G_SIMPLE_ACTION(now), g_action_get_enabled(was));
  }
  return item;
}

// The link is checked again: what reaches the opener is an address of the schemes it takes,
// whatever became of the menu on its way.
void on_open_outside(GSimpleAction*, GVariant* parameter, gpointer data) {
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
  auto link = outside_link(g_variant_get_string(parameter, nullptr));
  if (!link) return;
  if (auto opened = static_cast<SystemOpener*>(data)->open_url(link->href()); !opened) {
    std::fprintf(stderr, "Vantiro Ops: link not opened: %s\n", opened.error().c_str());
  }
}

// The address is the one under the pointer when the menu opened, fixed in the entry: the
// page cannot change what it opens afterwards.
ItemPtr open_outside_item(SystemOpener* opener, std::string_view address) {
  auto link = outside_link(address);
  if (!link) return nullptr;
  GObjectPtr<GSimpleAction> action(g_simple_action_new(open_outside_action, G_VARIANT_TYPE_STRING));
  g_signal_connect(action.get(), "activate", G_CALLBACK(on_open_outside), opener);
  const std::string href(link->href());
  const std::string label(entry_label(K::open_link_outside));
  return owned(webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label.c_str(),
                                                         g_variant_new_string(href.c_str())));
}

void on_save_image(GSimpleAction*, GVariant* parameter, gpointer data) {
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
  const auto* services = static_cast<const MenuServices*>(data);
  if (services->image_saving.save)
    services->image_saving.save(g_variant_get_string(parameter, nullptr));
}

// The program's own entry instead of the engine's: the window learns that the user chose it
// (the engine's entry would start the download unannounced), and only then lets that one
// download through. The address is fixed in the entry, as the link's is.
ItemPtr save_image_item(const MenuServices* services, std::string_view image) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new(save_image_action, G_VARIANT_TYPE_STRING));
  g_signal_connect(action.get(), "activate", G_CALLBACK(on_save_image),
                   const_cast<MenuServices*>(services));
  const std::string address(image);
  const std::string label(entry_label(K::save_image));
  return owned(webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label.c_str(),
                                                         g_variant_new_string(address.c_str())));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer data) {
  const auto* services = static_cast<const MenuServices*>(data);
  std::vector<WebKitContextMenuItem*> engine_items;
  std::vector<MenuEntry> engine;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    engine_items.push_back(WEBKIT_CONTEXT_MENU_ITEM(l->data));
    engine.push_back(entry_of(engine_items.back()));
  }
  const gchar* link = webkit_hit_test_result_context_is_link(hit)
                          ? webkit_hit_test_result_get_link_uri(hit)
                          : nullptr;
  MenuContext context;
  if (link) context.link = link;
  context.opener = services->opener != nullptr;
  context.image = webkit_hit_test_result_context_is_image(hit) != FALSE;
  context.editable = webkit_hit_test_result_context_is_editable(hit) != FALSE;
  const gchar* image = context.image ? webkit_hit_test_result_get_image_uri(hit) : nullptr;
  context.may_save =
      image && services->image_saving.may_save && services->image_saving.may_save(image);
  context.developer = services->developer;

  // Made before the engine's items go: a spelling guess stays the engine's own item, since
  // only that one knows which word it replaces.
  std::vector<ItemPtr> items;
  for (const ShownEntry& entry : shown_entries(engine, context)) {
    if (entry.kind == K::separator) {
      items.push_back(owned(webkit_context_menu_item_new_separator()));
    } else if (entry.kind == K::open_link_outside) {
      if (ItemPtr item = open_outside_item(services->opener, *context.link)) {
        items.push_back(std::move(item));
      }
    } else if (entry.kind == K::save_image) {
      items.push_back(save_image_item(services, image));
    } else if (entry.engine) {
      WebKitContextMenuItem* original = engine_items[*entry.engine];
      const std::string_view label = entry_label(entry.kind);
      items.push_back(label.empty() ? ItemPtr(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(original)))
                                    : relabelled(original, label));
    }
  }
  webkit_context_menu_remove_all(menu);
  for (const ItemPtr& item : items)
    webkit_context_menu_append(menu, item.get());
  // Nothing left: no empty menu pops up.
  return items.empty() ? TRUE : FALSE;
}

}  // namespace

void install_context_menu(WebKitWebView* view, const WindowServices& services,
                          ImageSaving image_saving) {
  // Without the engine's developer extras it offers no inspector to keep.
  if (services.developer_tools) {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
  }
  auto* state =
      new MenuServices{services.opener, services.developer_tools, std::move(image_saving)};
  g_signal_connect_data(
      view, "context-menu", G_CALLBACK(on_context_menu), state,
      +[](gpointer data, GClosure*) { delete static_cast<MenuServices*>(data); }, GConnectFlags{});
}

}  // namespace vt::shell::gtk
