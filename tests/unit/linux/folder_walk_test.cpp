#include "shell/linux/folder_walk.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/files/temp_folder.hpp"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;
using Reason = FolderRefusal::Reason;

constexpr FolderLimits roomy{.max_entries = 1000, .max_bytes = 1 << 20, .max_depth = 8};

class FolderWalk : public testing::TempFolderTest {
 protected:
  std::vector<std::string> paths(std::initializer_list<const char*> names) const {
    std::vector<std::string> out;
    for (const char* name : names)
      out.push_back((root / "chosen" / name).string());
    return out;
  }
};

// What the user chose holds links that lead out of it, to a file and to a folder, links within
// it, a dangling link, a FIFO (opening it would wait for a writer) and a socket, besides plain
// files in nested folders and an empty folder.
TEST_F(FolderWalk, OnlyRegularFilesInsideTheChosenFolderAreHandedOver) {
  const fs::path chosen = root / "chosen";
  const fs::path outside = root / "outside";
  fs::create_directories(chosen / "sub" / "deeper");
  fs::create_directories(chosen / "empty");
  fs::create_directories(outside / ".ssh");
  put(outside / ".ssh" / "id_ed25519", "secret key");
  put(chosen / "a.txt", "a");
  put(chosen / "sub" / "b.txt", "b");
  put(chosen / "sub" / "deeper" / "c.bin", "c");
  fs::create_symlink(outside / ".ssh" / "id_ed25519", chosen / "key");
  fs::create_directory_symlink(outside / ".ssh", chosen / "ssh");
  fs::create_symlink("../a.txt", chosen / "sub" / "a-again.txt");
  fs::create_directory_symlink("deeper", chosen / "sub" / "deeper-again");
  fs::create_symlink(root / "nowhere", chosen / "dangling");
  ASSERT_EQ(::mkfifo((chosen / "pipe").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (chosen / "sub" / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(sock);

  const auto walked = walk_folder(chosen, roomy);
  ASSERT_TRUE(walked) << walked.error().detail;
  EXPECT_EQ(*walked, paths({"a.txt", "sub/b.txt", "sub/deeper/c.bin"}));

  // The chosen folder itself may be reached through a link: the user picked it so.
  fs::create_directory_symlink(chosen, root / "shortcut");
  const auto through_link = walk_folder(root / "shortcut", roomy);
  ASSERT_TRUE(through_link) << through_link.error().detail;
  EXPECT_EQ(through_link->size(), 3u);
}

// Three files of 3, 4 and 5 bytes, one of them in a subfolder: four entries, twelve bytes, one
// folder deep. Each limit lets exactly that through and refuses one less, with no file at all.
TEST_F(FolderWalk, EachLimitRefusesTheWholeFolderOnceItIsPassed) {
  const fs::path chosen = root / "chosen";
  fs::create_directories(chosen / "sub");
  put(chosen / "one", "111");
  put(chosen / "two", "2222");
  put(chosen / "sub" / "three", "33333");
  const struct {
    FolderLimits limits;
    std::optional<Reason> refused;
  } cases[] = {
      {{.max_entries = 4, .max_bytes = 12, .max_depth = 1}, std::nullopt},
      {{.max_entries = 3, .max_bytes = 12, .max_depth = 1}, Reason::too_many_entries},
      {{.max_entries = 4, .max_bytes = 11, .max_depth = 1}, Reason::too_large},
      {{.max_entries = 4, .max_bytes = 12, .max_depth = 0}, Reason::too_deep},
      {{.max_entries = 0, .max_bytes = 0, .max_depth = 0}, Reason::too_many_entries},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.limits.max_entries << " entries, " << c.limits.max_bytes
                                      << " bytes, " << c.limits.max_depth << " deep");
    const auto walked = walk_folder(chosen, c.limits);
    if (!c.refused) {
      ASSERT_TRUE(walked) << walked.error().detail;
      EXPECT_EQ(*walked, paths({"one", "sub/three", "two"}));
    } else {
      ASSERT_FALSE(walked);
      EXPECT_EQ(walked.error().reason, *c.refused);
    }
  }

  // What is skipped counts as an entry too: the walk's time is bounded by what it looks at.
  for (int i = 0; i < 5; ++i)
    fs::create_symlink(chosen / "one", chosen / ("link" + std::to_string(i)));
  const auto with_links = walk_folder(chosen, {.max_entries = 8, .max_bytes = 12, .max_depth = 1});
  ASSERT_FALSE(with_links);
  EXPECT_EQ(with_links.error().reason, Reason::too_many_entries);
}

TEST_F(FolderWalk, AWalkStopsWhenAskedTo) {
  fs::create_directories(root / "chosen");
  put(root / "chosen" / "file", "x");
  int asked = 0;
  const auto walked = walk_folder(root / "chosen", roomy, [&asked] { return ++asked > 0; });
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error().reason, Reason::stopped);
  EXPECT_EQ(asked, 1);
}

TEST_F(FolderWalk, AFolderThatCannotBeReadIsAnErrorNamingIt) {
  put(root / "file", "x");
  for (const fs::path& folder : {root / "absent", root / "file"}) {
    const auto walked = walk_folder(folder, roomy);
    ASSERT_FALSE(walked) << folder;
    EXPECT_EQ(walked.error().reason, Reason::unreadable);
    EXPECT_TRUE(walked.error().detail.starts_with(folder.string() + ": ")) << walked.error().detail;
  }
}

}  // namespace
}  // namespace vt::shell
