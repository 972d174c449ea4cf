/*
 * Checks window_key, which maps a GDK key value and modifier state to a window command, or to
 * nothing when the key should go to the page. One table holds both sides, so a combination that
 * gains a command by accident shows up as a failure.
 */
#include "shell/gtk/window_keys.hpp"

#include <gtest/gtest.h>

namespace vt::shell::gtk {
namespace {

// Short names for the three modifiers that decide a match; Caps Lock, Num Lock and Super are
// written out where a row uses them.
constexpr guint ctrl = GDK_CONTROL_MASK;
constexpr guint shift = GDK_SHIFT_MASK;
constexpr guint alt = GDK_MOD1_MASK;

TEST(WindowKeys, TakesOnlyTheBrowserCombinations) {
  using enum WindowKey;
  // Shift is judged by the state and not by the letter's case: R with Ctrl and Caps Lock is a
  // plain reload, while both r and R with Ctrl+Shift bypass the cache. An extra Shift is accepted
  // for plus, yet Ctrl+Shift+F and Ctrl+Shift+P must not match, so modifiers cannot be ignored
  // across the board.
  const struct {
    guint keyval, state;
    std::optional<WindowKey> key;
  } cases[] = {
      {GDK_KEY_plus, ctrl, zoom_in},
      {GDK_KEY_plus, ctrl | shift, zoom_in},  // "+" is Shift+= on US keyboards
      {GDK_KEY_equal, ctrl, zoom_in},
      {GDK_KEY_KP_Add, ctrl, zoom_in},
      {GDK_KEY_minus, ctrl, zoom_out},
      {GDK_KEY_KP_Subtract, ctrl, zoom_out},
      {GDK_KEY_0, ctrl, zoom_reset},
      {GDK_KEY_KP_0, ctrl, zoom_reset},
      {GDK_KEY_F5, 0, reload},
      {GDK_KEY_r, ctrl, reload},
      {GDK_KEY_R, ctrl | shift, reload_bypassing_cache},
      {GDK_KEY_r, ctrl | shift, reload_bypassing_cache},
      {GDK_KEY_F5, ctrl, reload_bypassing_cache},
      {GDK_KEY_R, ctrl | GDK_LOCK_MASK, reload},  // Caps Lock is no Shift
      {GDK_KEY_Left, alt, back},
      {GDK_KEY_KP_Left, alt, back},
      {GDK_KEY_Right, alt, forward},
      {GDK_KEY_Back, 0, back},
      {GDK_KEY_Forward, 0, forward},
      {GDK_KEY_f, ctrl, find},
      {GDK_KEY_F, ctrl | GDK_LOCK_MASK, find},
      {GDK_KEY_p, ctrl, print},
      // Num Lock (Mod2) is on on most desktops and changes nothing.
      {GDK_KEY_KP_Add, ctrl | GDK_MOD2_MASK, zoom_in},
      {GDK_KEY_F5, GDK_MOD2_MASK, reload},

      // Typing, and the page's own shortcuts, stay the page's.
      {GDK_KEY_plus, 0, std::nullopt},
      {GDK_KEY_plus, shift, std::nullopt},
      {GDK_KEY_minus, 0, std::nullopt},
      {GDK_KEY_0, 0, std::nullopt},
      {GDK_KEY_equal, 0, std::nullopt},
      {GDK_KEY_KP_Add, 0, std::nullopt},
      {GDK_KEY_r, 0, std::nullopt},
      {GDK_KEY_R, shift, std::nullopt},
      {GDK_KEY_f, 0, std::nullopt},
      {GDK_KEY_p, 0, std::nullopt},
      {GDK_KEY_Left, 0, std::nullopt},
      {GDK_KEY_Left, ctrl, std::nullopt},          // word left in a field
      {GDK_KEY_Left, ctrl | shift, std::nullopt},  // select a word
      {GDK_KEY_Left, shift, std::nullopt},
      {GDK_KEY_Left, alt | shift, std::nullopt},
      {GDK_KEY_a, ctrl, std::nullopt},
      {GDK_KEY_c, ctrl, std::nullopt},
      {GDK_KEY_v, ctrl, std::nullopt},
      {GDK_KEY_z, ctrl, std::nullopt},
      {GDK_KEY_F, ctrl | shift, std::nullopt},
      {GDK_KEY_P, ctrl | shift, std::nullopt},
      {GDK_KEY_F5, shift, std::nullopt},
      {GDK_KEY_F5, alt, std::nullopt},
      {GDK_KEY_r, ctrl | alt, std::nullopt},
      {GDK_KEY_plus, ctrl | alt, std::nullopt},
      {GDK_KEY_Return, 0, std::nullopt},
      {GDK_KEY_Escape, 0, std::nullopt},
      // With Super the desktop's: window tiling, launchers.
      {GDK_KEY_Left, alt | GDK_MOD4_MASK, std::nullopt},
      {GDK_KEY_plus, ctrl | GDK_SUPER_MASK, std::nullopt},
      {GDK_KEY_F5, GDK_MOD4_MASK, std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, as the key's GDK name and the state as a decimal number.
    SCOPED_TRACE(::testing::Message() << gdk_keyval_name(c.keyval) << " state " << c.state);
    EXPECT_EQ(window_key(c.keyval, c.state), c.key);
  }
}

}  // namespace
}  // namespace vt::shell::gtk
