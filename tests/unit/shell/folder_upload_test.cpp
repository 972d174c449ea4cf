/*
 * Checks the German message shown when a folder is refused for upload. The reason selects the
 * sentence, and the number in it is taken from the limits passed along, so changing a limit
 * changes the text with it. For an unreadable folder the refusal's own detail is quoted instead.
 */
#include "shell/folder_upload.hpp"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

using Reason = FolderRefusal::Reason;

// The user is told which limit the folder passed, in the limit's own numbers, and that nothing
// was uploaded.
TEST(FolderUpload, TheMessageNamesTheLimitPassed) {
  // 1536 KiB are one and a half MiB, so the size cannot be given in whole MiB and the text falls
  // back to "1.536 KiB", with the German dot between thousands.
  const FolderLimits small{.max_entries = 500, .max_bytes = 1536 * 1024, .max_depth = 3};
  // 1000 is no multiple of 1024, which leaves plain bytes as the unit. The entry limit has seven
  // digits and so needs two dots.
  const FolderLimits odd{.max_entries = 1'234'567, .max_bytes = 1000, .max_depth = 1};
  const struct {
    FolderRefusal refusal;
    // A reference, so the limits must outlive the table; the two above are named constants for
    // that reason.
    const FolderLimits& limits;
    const char* text;
  } cases[] = {
      {{Reason::too_many_entries, {}},
       upload_folder_limits,
       "Der Ordner enthält mehr als 10.000 Dateien und Unterordner. Es wurde nichts hochgeladen. "
       "Bitte einen kleineren Ordner wählen."},
      {{Reason::too_large, {}},
       upload_folder_limits,
       "Die Dateien im Ordner sind zusammen größer als 1 GiB. Es wurde nichts hochgeladen. Bitte "
       "einen kleineren Ordner wählen."},
      {{Reason::too_deep, {}},
       upload_folder_limits,
       "Der Ordner ist mehr als 64 Ebenen tief verschachtelt. Es wurde nichts hochgeladen. Bitte "
       "einen kleineren Ordner wählen."},
      {{Reason::unreadable, "/home/a/Projekt: Permission denied"},
       upload_folder_limits,
       "Der Ordner konnte nicht gelesen werden (/home/a/Projekt: Permission denied). Es wurde "
       "nichts hochgeladen."},
      {{Reason::too_many_entries, {}},
       small,
       "Der Ordner enthält mehr als 500 Dateien und Unterordner. Es wurde nichts hochgeladen. "
       "Bitte einen kleineren Ordner wählen."},
      {{Reason::too_large, {}},
       small,
       "Die Dateien im Ordner sind zusammen größer als 1.536 KiB. Es wurde nichts hochgeladen. "
       "Bitte einen kleineren Ordner wählen."},
      {{Reason::too_many_entries, {}},
       odd,
       "Der Ordner enthält mehr als 1.234.567 Dateien und Unterordner. Es wurde nichts "
       "hochgeladen. Bitte einen kleineren Ordner wählen."},
      {{Reason::too_large, {}},
       odd,
       "Die Dateien im Ordner sind zusammen größer als 1.000 Bytes. Es wurde nichts hochgeladen. "
       "Bitte einen kleineren Ordner wählen."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_refusal_text(c.refusal, c.limits), c.text);
  }
}

}  // namespace
}  // namespace vt::shell
