/*
 * Checks the list through which the next start removes partial downloads that a crash left behind.
 * PartialDownloads brings the list file up to date on each add and remove, two functions turn
 * paths into lines and back, and remove_left_partials reads the list, deletes the regular files it
 * leads to, reports what it kept and clears the list. Since the list decides what is deleted, its
 * parser accepts only absolute paths that end in the name of a partial download, and one bad line
 * makes the whole list void.
 */
#include "shell/files/partial_downloads.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/atomic_file.hpp"
#include "tests/unit/files/temp_folder.hpp"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* ours = ".vtops-download-0123456789abcdef.part";
constexpr const char* ours_too = ".vtops-download-fedcba9876543210.part";

// Folder names may hold anything but "/" and NUL: the escapes keep each path on its line.
TEST(PartialDownloadsText, PathsComeBackAsTheyWent) {
  // Control characters are written as "%" and two hex digits: the newline as %0A, the tab as %09,
  // the byte 7f as %7F. "%" itself becomes %25, otherwise a folder named "100%0A" would read back
  // with a line break. Bytes from 80 up pass unchanged, whether they form UTF-8 or not.
  const std::vector<fs::path> partials = {
      fs::path("/home/a/Downloads") / ours,
      fs::path("/home/a/Zwei\nZeilen") / ours,
      fs::path("/home/a/100%\r\t\x7f") / ours_too,
      fs::path("/home/a/Übersicht \xff\xfe kein UTF-8") / ours,
  };
  const std::string text = partial_downloads_text(partials);
  EXPECT_EQ(text,
            "vantiro-ops partial downloads 1\n"
            "/home/a/Downloads/.vtops-download-0123456789abcdef.part\n"
            "/home/a/Zwei%0AZeilen/.vtops-download-0123456789abcdef.part\n"
            "/home/a/100%25%0D%09%7F/.vtops-download-fedcba9876543210.part\n"
            "/home/a/Übersicht \xff\xfe kein UTF-8/.vtops-download-0123456789abcdef.part\n");
  const auto parsed = parse_partial_downloads(text);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed, partials);

  // A list of no downloads still has its heading line, which sets it apart from an empty file:
  // that one counts as damaged.
  const auto none = parse_partial_downloads(partial_downloads_text({}));
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  // Escapes are read in either letter case.
  const auto lower = parse_partial_downloads(
      "vantiro-ops partial downloads 1\n/a%0ab/.vtops-download-0123456789abcdef.part\n");
  ASSERT_TRUE(lower) << lower.error();
  EXPECT_EQ(lower->front(), fs::path("/a\nb") / ours);
}

TEST(PartialDownloadsText, ADamagedListGivesNoPathAndSaysWhere) {
  const std::string head = "vantiro-ops partial downloads 1\n";
  // The `s` suffix is needed because `ours` is a bare pointer, and two of those cannot be added.
  const std::string good = "/home/a/"s + ours + "\n";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "line 1: missing"},
      {"vantiro-ops partial downloads 1", "line 1: cut off"},
      {"vantiro-ops partial downloads 2\n" + good,
       "line 1: not \"vantiro-ops partial downloads 1\""},
      {good, "line 1: not \"vantiro-ops partial downloads 1\""},
      {head + good + "/home/a/"s + ours, "line 3: cut off"},
      {head + good + "\n", "line 3: not an absolute path: "},
      {head + "Downloads/"s + ours + "\n", "line 2: not an absolute path: Downloads/"s + ours},
      {head + "/home/a/bericht.pdf\n", "line 2: not a partial download: /home/a/bericht.pdf"},
      {head + "/home/a/"s + ours + "/\n", "line 2: not a partial download: /home/a/"s + ours + "/"},
      {head + "/home/a\r/"s + ours + "\n", "line 2: a control character that is not escaped"},
      {head + good + "/home/%4/"s + ours + "\n", "line 3: \"%\" without two hexadecimal digits"},
      {head + "/home/%zz/"s + ours + "\n", "line 2: \"%\" without two hexadecimal digits"},
      {head + "/home/a/.vtops-download-0123456789abcdef.pa%", "line 2: cut off"},
      {head + "/home/a/.vtops-download-0123456789abcdef.par%\n",
       "line 2: \"%\" without two hexadecimal digits"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_partial_downloads(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

class PartialDownloadsFile : public testing::TempFolderTest {};

// What a crash left: the partial files it names, under their own names or the engine's, and
// next to them what is not ours by now.
TEST_F(PartialDownloadsFile, TheNextStartRemovesOnlyWhatIsStillOurs) {
  const fs::path downloads = root / "Downloads";
  fs::create_directories(downloads);
  const fs::path list = root / "config" / std::string(partial_downloads_file_name);
  const fs::path left = downloads / ours;
  put(left, "half a download");
  // Listed under its own name, though only the file with the engine's ending exists.
  const fs::path engines = downloads / ours_too;
  put(downloads / (ours_too + ".engine"s), "the engine's half");
  // A link in a partial file's place, to a file the user keeps; a folder of that name; one
  // that is gone already; a FIFO.
  put(root / "precious.txt", "keep me");
  const fs::path link = downloads / ".vtops-download-1111111111111111.part";
  fs::create_symlink(root / "precious.txt", link);
  const fs::path folder = downloads / ".vtops-download-2222222222222222.part";
  fs::create_directory(folder);
  const fs::path gone = downloads / ".vtops-download-3333333333333333.part";
  const fs::path fifo = downloads / ".vtops-download-4444444444444444.part";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The link's name with the ending is taken by a link too, so this one entry leads to two names
  // that have to be kept.
  fs::create_symlink(root / "precious.txt", link.string() + ".engine");
  ASSERT_TRUE(write_file_atomically(
      list, partial_downloads_text({left, engines, link, folder, gone, fifo})));

  // A listed path is tried as it stands and also with each of these endings added.
  const std::string_view endings[] = {".engine"};
  const LeftPartials cleaned = remove_left_partials(list, endings);
  // Results follow the order of the list. `gone` appears neither here nor among the problems,
  // because a file that is missing already needs nothing done.
  EXPECT_EQ(cleaned.removed, (std::vector<fs::path>{left, downloads / (ours_too + ".engine"s)}));
  // The folder and the FIFO give one line each, as nothing exists under their names with the
  // ending.
  EXPECT_EQ(cleaned.problems,
            (std::vector<std::string>{"kept " + link.string() + ": not a regular file",
                                      "kept " + link.string() + ".engine: not a regular file",
                                      "kept " + folder.string() + ": not a regular file",
                                      "kept " + fifo.string() + ": not a regular file"}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(left)));
  EXPECT_EQ(names_in(downloads).count(ours_too + ".engine"s), 0u);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(link.string() + ".engine"));
  EXPECT_EQ(text_of(root / "precious.txt"), "keep me");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(fifo));
  // The list is cleared: a second start finds nothing to do.
  EXPECT_FALSE(fs::exists(list));
  // A missing list is no problem in itself. What was kept is no longer listed either, so it is not
  // reported again at each start.
  const LeftPartials again = remove_left_partials(list);
  EXPECT_TRUE(again.removed.empty());
  EXPECT_TRUE(again.problems.empty());
}

// The first path is good and its file exists, yet it stays: the list is parsed to its end before
// anything is removed. The list itself is deleted all the same, so the same damage is not met
// again.
TEST_F(PartialDownloadsFile, ADamagedListRemovesNothing) {
  const fs::path left = root / ours;
  put(left, "half a download");
  const fs::path list = root / std::string(partial_downloads_file_name);
  put(list,
      "vantiro-ops partial downloads 1\n" + left.string() + "\n" + root.string() + "/notes.txt\n");
  const LeftPartials cleaned = remove_left_partials(list);
  EXPECT_TRUE(cleaned.removed.empty());
  ASSERT_EQ(cleaned.problems.size(), 1u);
  EXPECT_EQ(cleaned.problems[0], list.string() + ": line 3: not a partial download: " +
                                     root.string() + "/notes.txt; no partial file removed");
  EXPECT_EQ(text_of(left), "half a download");
  EXPECT_FALSE(fs::exists(list));
}

// The file follows every change, so a crash at any moment finds each partial file listed.
TEST_F(PartialDownloadsFile, TheListFollowsTheDownloadsUnderWay) {
  const fs::path list = root / "config" / std::string(partial_downloads_file_name);
  const fs::path first = root / ours, second = root / ours_too;
  PartialDownloads partials(list);
  // Reads the file from disk instead of asking `partials`, which gives what a start after a crash
  // at this point would find. A missing file counts as an empty list.
  const auto listed = [&]() -> std::vector<fs::path> {
    auto text = read_file(list);
    EXPECT_TRUE(text) << text.error();
    if (!text || !*text) return {};
    auto parsed = parse_partial_downloads(**text);
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed.value_or(std::vector<fs::path>{});
  };
  ASSERT_TRUE(partials.add(first));
  EXPECT_EQ(listed(), std::vector<fs::path>{first});
  ASSERT_TRUE(partials.add(second));
  // Paths are listed in the order they were added.
  EXPECT_EQ(listed(), (std::vector<fs::path>{first, second}));
  ASSERT_TRUE(partials.remove(first));
  EXPECT_EQ(listed(), std::vector<fs::path>{second});
  // Removing the last path deletes the file; no list with a bare heading is left behind.
  ASSERT_TRUE(partials.remove(second));
  EXPECT_FALSE(fs::exists(list));

  // Without a folder to keep it in, no list.
  PartialDownloads nowhere{fs::path()};
  // Both calls still succeed, so a caller can use the object in the same way with or without a
  // list.
  EXPECT_TRUE(nowhere.add(first));
  EXPECT_TRUE(nowhere.remove(first));
}

}  // namespace
}  // namespace vt::shell
