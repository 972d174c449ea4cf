/*
 * Checks the file operations against real files in a temporary folder: replacing a file as a
 * whole, creating one only under a free name, holding a lock, and moving a finished partial file
 * to its final name. Reading, locking and renaming without replacing have three outcomes: an
 * error, a plain "no" (file missing, lock held, name taken) and success. That is why the tests
 * look at the result first and at the value inside it second. Failure cases also look at the files
 * around the target, which have to keep their content.
 */
#include "files/atomic_file.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <span>
#include <string>

#include "tests/unit/files/temp_folder.hpp"

namespace vt {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public testing::TempFolderTest {};

// stat follows links, so a link gives the mode of what it leads to. The mask drops the file type
// and keeps the permission bits along with the set-user-ID, set-group-ID and sticky bits.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Each round replaces the content of the round before. The empty text after "first" shows that
// nothing of the longer one stays, and that an empty file reads as present, not as missing. The
// length 8 is given because a view made from the bare literal would end at the NUL.
TEST_F(AtomicFile, WritesReplacesAndReadsBack) {
  const fs::path target = root / "state.json";
  for (std::string_view bytes : {std::string_view("first"), std::string_view(""),
                                 std::string_view("with\0nul", 8), std::string_view("last\n")}) {
    ASSERT_TRUE(write_file_atomically(target, bytes));
    auto read = read_file(target);
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(*read);
    EXPECT_EQ(**read, bytes);
    // No temporary file may be left beside the target after a successful write.
    EXPECT_EQ(names_in(root), std::set<std::string>{"state.json"});
  }
}

TEST_F(AtomicFile, CreatesMissingFoldersPrivatelyAndSetsTheModeExactly) {
  const fs::path target = root / "a" / "b" / "file";
  ASSERT_TRUE(write_file_atomically(target, "x"));
  EXPECT_EQ(mode_of(root / "a"), 0700u);
  EXPECT_EQ(mode_of(root / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(target), 0600u);

  // With this mask a mode that is merely passed to open() would come out as 0600, so 0644 shows
  // that the mask does not count. The file being replaced had 0600, so its mode is not carried
  // over either. The old mask is restored before the assertion because it belongs to the whole
  // process and a failed ASSERT returns at once.
  const mode_t old_mask = ::umask(077);
  auto shared = write_file_atomically(target, "y", 0644);
  ::umask(old_mask);
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_EQ(mode_of(target), 0644u);
}

// Success without a value means that there is no such file; a missing parent folder counts the
// same.
TEST_F(AtomicFile, AMissingFileIsNotAnError) {
  for (const fs::path& path : {root / "absent", root / "no" / "such" / "file"}) {
    auto read = read_file(path);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(*read) << path;
  }
}

// A path that leads through a plain file is an error, unlike one that leads through a folder that
// does not exist.
TEST_F(AtomicFile, ReadingSomethingOtherThanAFileIsAnErrorNamingIt) {
  put(root / "plain", "x");
  for (const fs::path& path : {root, root / "plain" / "below"}) {
    auto read = read_file(path);
    ASSERT_FALSE(read) << path;
    EXPECT_TRUE(read.error().contains(path.string())) << read.error();
  }
}

// The message has to give the system's reason as well as the path.
TEST_F(AtomicFile, AFailedWriteLeavesEverythingAsItWas) {
  put(root / "blocker", "keep");
  fs::create_directories(root / "folder" / "inside");
  const struct {
    fs::path target;
    std::string_view reason;
  } cases[] = {
      {root / "blocker" / "file", "Not a directory"},  // parent is a file
      {root / "blocker" / "deeper" / "file", "Not a directory"},
      {root / "folder", "Is a directory"},  // target is a folder
  };
  for (const auto& c : cases) {
    auto written = write_file_atomically(c.target, "new");
    ASSERT_FALSE(written) << c.target;
    EXPECT_TRUE(written.error().contains(c.reason)) << written.error();
    EXPECT_TRUE(written.error().contains(root.string())) << written.error();
  }
  EXPECT_EQ(text_of(root / "blocker"), "keep");
  EXPECT_TRUE(fs::is_directory(root / "folder" / "inside"));
  // A temporary file for the target "folder" would show up here, next to it.
  EXPECT_EQ(names_in(root), (std::set<std::string>{"blocker", "folder"}));
}

// Unlike write_file_atomically, this call treats a taken name as an error. Without a mode given,
// the file is again private.
TEST_F(AtomicFile, ANewFileIsWrittenOnceAndNeverThroughALink) {
  const fs::path target = root / "package.deb";
  ASSERT_TRUE(write_new_file(target, "bytes"));
  EXPECT_EQ(text_of(target), "bytes");
  EXPECT_EQ(mode_of(target), 0600u);

  // An existing file or a planted link is refused and left as it was.
  auto again = write_new_file(target, "other");
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().contains("File exists")) << again.error();
  EXPECT_EQ(text_of(target), "bytes");
  fs::create_symlink(target, root / "link.deb");
  EXPECT_FALSE(write_new_file(root / "link.deb", "other"));
  EXPECT_EQ(text_of(target), "bytes");
}

// The outer result says whether the lock file could be opened, the inner value whether the lock
// was obtained. A lock held elsewhere is therefore a success with nothing inside, while a missing
// folder is an error.
TEST_F(AtomicFile, ALockIsHeldUntilItsOwnerLetsGo) {
  const fs::path path = root / "instance.lock";
  auto first = FileLock::try_take(path);
  ASSERT_TRUE(first && *first);
  // flock locks belong to the open file, so a second open in this process contends too.
  auto second = FileLock::try_take(path);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  // Destroying the lock object is what releases the lock, so the third attempt gets it.
  first->reset();
  auto third = FileLock::try_take(path);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third);
  EXPECT_FALSE(FileLock::try_take(root / "missing" / "x.lock"));
}

// A writer killed at any moment leaves the old or the new content, never a part or a mix.
// The child rewrites the file without pause, alternating two contents large enough for a
// kill to land inside a write; the pauses before the kills only vary where it lands.
TEST_F(AtomicFile, AWriterKilledAtAnyMomentLeavesAWholeFile) {
  const fs::path target = root / "settings.json";
  // The contents differ in letter and in length, 262144 against 307207 bytes, so a cut-off file, a
  // mixed one or a leftover tail of the longer one matches neither.
  const std::string old_content(256 * 1024, 'o');
  const std::string new_content(300 * 1024 + 7, 'n');
  // The file exists before the first kill, so finding none afterwards is always a failure.
  ASSERT_TRUE(write_file_atomically(target, old_content));
  // The pause before the kill runs from 200 to 5199 microseconds: 200 in round 0, 1197 in round 1,
  // and 1182 in round 6, where 6 * 997 = 5982 wraps to 982.
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop has no end, so the child never gets to the rest of the test. It starts with the
      // new content, as `i` is 0.
      for (unsigned i = 0;; ++i)
        write_file_atomically(target, i % 2 ? old_content : new_content);
    }
    ::usleep(static_cast<useconds_t>(200 + (round * 997) % 5000));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting makes sure that the writer is gone before the file is read. The status then shows
    // that the signal ended it and not a crash or exit of its own, as far as it was signalled at
    // all.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto read = read_file(target);
    ASSERT_TRUE(read && *read) << "round " << round;
    // Compared inside ASSERT_TRUE, so a failure prints the size and not some 300 KB of text.
    ASSERT_TRUE(**read == old_content || **read == new_content)
        << "round " << round << ": " << (*read)->size() << " bytes";
  }
}

TEST_F(AtomicFile, TheNextWriteRemovesWhatKilledWritersLeft) {
  const fs::path target = root / "settings.json";
  // Age is judged by the modification time, which is set back here after the file has been
  // written.
  const auto make = [&](const std::string& name, std::chrono::seconds age) {
    std::ofstream(root / name) << "left";
    fs::last_write_time(root / name, fs::file_time_type::clock::now() - age);
  };
  using std::chrono::seconds;
  // Just over a minute old, and a month.
  make(".settings.json.tmp-Ab3xYz", seconds(70));
  make(".settings.json.tmp-Qq9Rr0", seconds(3600 * 24 * 30));
  // A writer may be at work on these (under a minute old), or they are not ours.
  const char* kept[] = {".settings.json.tmp-fresh1",
                        ".settings.json.tmp-recent",
                        ".settings.json.tmp-long123",
                        ".settings.json.tmp-short",
                        ".window-state.json.tmp-Ab3xYz",
                        "settings.json.tmp-Ab3xYz",
                        "notes.txt"};
  // The first two have an ending of six characters like the removed ones, but are only 5 and 50
  // seconds old. The rest are 120 seconds old, so only their names keep them: an ending of seven
  // or five characters, another target's name, no leading dot, or no such pattern at all.
  make(kept[0], seconds(5));
  make(kept[1], seconds(50));
  for (const char* name : std::span(kept).subspan(2))
    make(name, seconds(120));
  // Old enough, and "folder" has six characters too, so what keeps this one is that it is not a
  // file.
  fs::create_directory(root / ".settings.json.tmp-folder");
  fs::last_write_time(root / ".settings.json.tmp-folder",
                      fs::file_time_type::clock::now() - seconds(120));

  ASSERT_TRUE(write_file_atomically(target, "new"));
  EXPECT_FALSE(fs::exists(root / ".settings.json.tmp-Ab3xYz"));
  EXPECT_FALSE(fs::exists(root / ".settings.json.tmp-Qq9Rr0"));
  for (const char* name : kept)
    EXPECT_TRUE(fs::exists(root / name)) << name;
  EXPECT_TRUE(fs::is_directory(root / ".settings.json.tmp-folder"));
  EXPECT_EQ(read_file(target).value(), "new");
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

class PartialFile : public testing::TempFolderTest {};

TEST_F(PartialFile, SettlesAsDataInPlaceOfTheTarget) {
  const fs::path partial = root / ".part-1";
  const fs::path target = root / "export.csv";
  ASSERT_TRUE(write_new_file(partial, "a;b\n", 0755));
  ASSERT_TRUE(write_new_file(target, "old", 0644));
  ASSERT_TRUE(settle_partial_file(partial, target));
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_EQ(read_file(target).value(), "a;b\n");
  EXPECT_EQ(mode_of(target), 0644u);  // no execute bit, whatever the writer gave it

  // The target replaced here had 0644, so the resulting mode comes from the partial file and not
  // from its predecessor.
  ASSERT_TRUE(write_new_file(partial, "x", 0600));
  ASSERT_TRUE(settle_partial_file(partial, target));
  EXPECT_EQ(mode_of(target), 0600u);  // stricter modes stay
}

TEST_F(PartialFile, FailureRemovesThePartialAndKeepsTheTarget) {
  const fs::path target = root / "kept.txt";
  ASSERT_TRUE(write_new_file(target, "kept", 0644));
  // A link is not followed, and a target that cannot be replaced stays as it is.
  const fs::path link = root / ".part-link";
  fs::create_symlink(target, link);
  EXPECT_FALSE(settle_partial_file(link, root / "other.txt"));
  // symlink_status looks at the link itself, so this holds only once the link is gone, wherever it
  // led.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_FALSE(fs::exists(root / "other.txt"));

  const fs::path partial = root / ".part-2";
  ASSERT_TRUE(write_new_file(partial, "new", 0644));
  fs::create_directory(root / "folder");
  ASSERT_TRUE(write_new_file(root / "folder" / "inside", "x", 0644));
  // A file cannot be renamed over a folder. The partial file is removed on this failure as well,
  // so the caller has nothing left to clean up.
  const auto refused = settle_partial_file(partial, root / "folder");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("folder"), std::string::npos) << refused.error();
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_EQ(read_file(target).value(), "kept");
}

// Whatever is at the new name stays as it was, the old name's file whole with it.
TEST_F(PartialFile, ARenameWithoutReplacingRefusesEveryTakenName) {
  const fs::path from = root / ".part-3";
  ASSERT_TRUE(write_new_file(from, "new content", 0644));
  put(root / "taken.txt", "old content");
  fs::create_directory(root / "folder");
  fs::create_symlink(root / "taken.txt", root / "link");
  // This link leads to nothing, so a test that follows links would take its name for free. The
  // name counts as taken, and "nowhere" must not come into being through it.
  fs::create_symlink(root / "nowhere", root / "dangling");
  for (const char* name : {"taken.txt", "folder", "link", "dangling"}) {
    // A taken name is a success holding false; an error is kept for a rename that could not be
    // tried properly, such as the one from "absent" below.
    const auto renamed = rename_without_replacing(from, root / name);
    ASSERT_TRUE(renamed) << name << ": " << renamed.error();
    EXPECT_FALSE(*renamed) << name;
    // The source has to survive each refusal, since the next name is tried with the same file.
    EXPECT_EQ(text_of(from), "new content") << name;
  }
  EXPECT_EQ(text_of(root / "taken.txt"), "old content");
  EXPECT_TRUE(fs::is_directory(root / "folder"));
  EXPECT_EQ(fs::read_symlink(root / "link"), root / "taken.txt");
  EXPECT_EQ(fs::read_symlink(root / "dangling"), root / "nowhere");
  EXPECT_FALSE(fs::exists(root / "nowhere"));

  const auto renamed = rename_without_replacing(from, root / "free.txt");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_TRUE(*renamed);
  EXPECT_EQ(text_of(root / "free.txt"), "new content");
  EXPECT_FALSE(fs::exists(from));

  const auto missing = rename_without_replacing(root / "absent", root / "other.txt");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().contains(root.string())) << missing.error();
}

TEST_F(PartialFile, SettlesAsNewUnderTheFirstFreeName) {
  // Number 0 is the plain name, 1 gives "export (1).csv".
  const auto numbered = [this](unsigned n) {
    return root / (n == 0 ? std::string("export.csv") : "export (" + std::to_string(n) + ").csv");
  };
  put(root / "export.csv", "first");
  put(root / "export (1).csv", "second");
  const fs::path partial = root / ".part-4";
  ASSERT_TRUE(write_new_file(partial, "third", 0755));
  // Numbers 0 and 1 are taken, so the file settles under number 2, well within the limit of 10.
  // Its mode comes down from 0755 to 0644, as when a target is replaced.
  const auto settled = settle_partial_file_as_new(partial, numbered, 10);
  ASSERT_TRUE(settled) << settled.error();
  EXPECT_EQ(*settled, root / "export (2).csv");
  EXPECT_EQ(text_of(root / "export (2).csv"), "third");
  EXPECT_EQ(mode_of(root / "export (2).csv"), 0644u);
  EXPECT_EQ(text_of(root / "export.csv"), "first");
  EXPECT_EQ(text_of(root / "export (1).csv"), "second");
  EXPECT_FALSE(fs::exists(partial));

  // No free name among those it may try: the partial file goes, the others stay.
  ASSERT_TRUE(write_new_file(partial, "fourth", 0644));
  // A limit of 3 allows the numbers 0, 1 and 2, which are just the three names taken by now.
  const auto refused = settle_partial_file_as_new(partial, numbered, 3);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().contains("export.csv")) << refused.error();
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_EQ(names_in(root),
            (std::set<std::string>{"export.csv", "export (1).csv", "export (2).csv"}));
  EXPECT_EQ(text_of(root / "export (2).csv"), "third");

  // A link in the partial file's place is never settled.
  fs::create_symlink(root / "export.csv", partial);
  EXPECT_FALSE(settle_partial_file_as_new(partial, numbered, 10));
  EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
  // Number 3 was free and within the limit, so it was the link that caused the refusal.
  EXPECT_FALSE(fs::exists(root / "export (3).csv"));
}

// The same file under the same name, or another file that took the name since.
TEST_F(PartialFile, AFileIsToldFromOneThatTookItsNameLater) {
  const fs::path path = root / "bericht.pdf";
  // A name with no file behind it has no identity.
  EXPECT_FALSE(file_identity(path));
  ASSERT_TRUE(write_file_atomically(path, "asked about"));
  const auto asked = file_identity(path);
  ASSERT_TRUE(asked);
  // Writing into the existing file changes its content but not its identity. The atomic write
  // below puts another file under the name, and the identity changes with it.
  put(path, "written over in place");
  EXPECT_EQ(file_identity(path), asked);
  ASSERT_TRUE(write_file_atomically(path, "a new file in its place"));
  EXPECT_NE(file_identity(path), asked);
  // A link is itself, not what it leads to.
  fs::create_symlink(path, root / "link.pdf");
  EXPECT_NE(file_identity(root / "link.pdf"), file_identity(path));
}

}  // namespace
}  // namespace vt
