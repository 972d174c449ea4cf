/*
 * Checks the command that answers a key kept in the credential store, creating and storing one
 * when no usable text is there. Requests go through command dispatch to a fake store that counts
 * reads and writes, can fail on demand and can hold its work back until run_pending. With the work
 * held back, the tests observe how overlapping requests queue behind the first. An answer is
 * compared with the stored entry, since a key that was answered but not stored would be lost.
 */
#include <regex>

#include "src/commands/offline_key.hpp"
#include "support/base64.hpp"
#include "tests/unit/commands/command_test_support.hpp"

namespace vt {
namespace {

// Keys are secrets: assertions compare and measure them but never print them.
class OfflineKey : public CommandTest {
 protected:
  // The pair under which the fake store files the key. A different pair in the command would make
  // stored() come back empty.
  const std::pair<std::string, std::string> entry{"Vantiro Ops", "offline-key"};

  std::vector<shell::CommandResult> request() {
    return answers_to("desktop_offline_key", shell::CommandArgs(PlainJson::object()));
  }

  // Looks into the fake store without going through the command, so it neither creates a key nor
  // changes the read and write counts.
  std::optional<std::string> stored() {
    auto it = desktop.credentials.entries.find(entry);
    if (it == desktop.credentials.entries.end()) return std::nullopt;
    return it->second;
  }

  // 32 bytes encode to 44 Base64 characters: ten groups of three bytes give 40, and the two left
  // over give three more and one "=". The pattern checks that shape, the decoding confirms the
  // byte count.
  static bool is_new_key(const std::string& key) {
    static const std::regex shape("[A-Za-z0-9+/]{43}=");
    if (!std::regex_match(key, shape)) return false;
    auto bytes = base64_decode(key);
    return bytes && bytes->size() == 32;
  }

  // The key text an answer carries, or empty for an error or a non-string.
  static std::string key_of(const shell::CommandResult& answer) {
    return answer && answer->is_string() ? answer->get<std::string>() : std::string();
  }
};

TEST_F(OfflineKey, TheFirstCallCreatesTheKeyAndLaterCallsAnswerIt) {
  auto first = request();
  ASSERT_EQ(first.size(), 1u);
  const std::string key = key_of(first[0]);
  EXPECT_TRUE(is_new_key(key)) << "answered " << key.size() << " characters";
  EXPECT_TRUE(stored() == key) << "the stored text is not the answered key";

  auto second = request();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(key_of(second[0]) == key) << "a second call answered another key";
  // One write for two calls: the second call answered the stored text and did not write it again.
  EXPECT_EQ(desktop.credentials.writes, 1);

  // Without the entry the next call makes a different key.
  desktop.credentials.entries.clear();
  const std::string third = key_of(request().at(0));
  EXPECT_TRUE(is_new_key(third));
  EXPECT_FALSE(third == key) << "a recreated key repeated the old one";
}

// Length alone decides. Forty times "k" does not have the shape of a new key and is still answered
// unchanged, while 39 bytes are replaced by a fresh key.
TEST_F(OfflineKey, StoredTextsOfFortyBytesOrMoreAreTheKey) {
  const struct {
    std::size_t bytes;
    bool kept;
  } cases[] = {{0, false}, {1, false}, {39, false}, {40, true}, {44, true}, {200, true}};
  for (const auto& c : cases) {
    const std::string old(c.bytes, 'k');
    // Overwrites what the previous round left, so each length is tested on its own.
    desktop.credentials.entries[entry] = old;
    const std::string answered = key_of(request().at(0));
    if (c.kept) {
      EXPECT_TRUE(answered == old) << c.bytes << "-byte text was not answered unchanged";
    } else {
      EXPECT_TRUE(is_new_key(answered)) << c.bytes << "-byte text was not replaced";
      EXPECT_TRUE(stored() == answered) << c.bytes << "-byte text: the new key is not stored";
    }
  }
}

TEST_F(OfflineKey, StoreFailuresAreAnsweredWithTheStoresText) {
  desktop.credentials.fail_read = "Platform secure storage failure: the keyring is locked";
  auto read_failed = request();
  ASSERT_EQ(read_failed.size(), 1u);
  ASSERT_FALSE(read_failed[0]);
  EXPECT_EQ(read_failed[0].error(), "Platform secure storage failure: the keyring is locked");
  // A failed read must not be taken for a missing entry; creating a key here could replace one
  // that exists but is unreadable for the moment.
  EXPECT_EQ(desktop.credentials.writes, 0);

  desktop.credentials.fail_read.clear();
  desktop.credentials.fail_write = "Couldn't access platform secure storage: no service";
  auto write_failed = request();
  ASSERT_EQ(write_failed.size(), 1u);
  ASSERT_FALSE(write_failed[0]);
  EXPECT_EQ(write_failed[0].error(), "Couldn't access platform secure storage: no service");
  // The answer was an error and nothing was stored, so no caller holds a key that the store lacks.
  EXPECT_FALSE(stored());

  // The dropped key is not kept anywhere: the next call makes and stores another one.
  desktop.credentials.fail_write.clear();
  EXPECT_TRUE(is_new_key(key_of(request().at(0))));
  EXPECT_TRUE(stored());
}

// Without the queue, three overlapping calls could each find the store empty and create a key of
// their own, and the last write would win.
TEST_F(OfflineKey, OverlappingCallsCreateOneKey) {
  desktop.credentials.defer = true;
  std::vector<shell::CommandResult> answers;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(dispatch_command(desktop.app, "desktop_offline_key",
                                 shell::CommandArgs(PlainJson::object()),
                                 [&](shell::CommandResult r) { answers.push_back(std::move(r)); }));
  }
  // Only the first call has reached the store; the others wait for it.
  EXPECT_EQ(desktop.credentials.reads, 1);
  EXPECT_TRUE(answers.empty());

  desktop.credentials.run_pending();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(desktop.credentials.writes, 1);
  const std::string key = key_of(answers[0]);
  // key_of turns errors into empty strings, and three of those would compare equal. This check
  // rules that out before the answers are compared.
  EXPECT_TRUE(is_new_key(key));
  EXPECT_TRUE(key_of(answers[1]) == key && key_of(answers[2]) == key)
      << "overlapping calls answered different keys";

  // Once the queue is empty a new call goes straight to the store again.
  desktop.credentials.defer = false;
  EXPECT_TRUE(key_of(request().at(0)) == key);
}

// Failure is not shared among the waiting calls: the second one starts its own read once the first
// has been answered, hence two reads and two errors.
TEST_F(OfflineKey, AFailedCallDoesNotBlockTheOnesWaitingBehindIt) {
  desktop.credentials.defer = true;
  desktop.credentials.fail_read = "Platform secure storage failure: locked";
  std::vector<shell::CommandResult> answers;
  auto collect = [&](shell::CommandResult r) { answers.push_back(std::move(r)); };
  dispatch_command(desktop.app, "desktop_offline_key", shell::CommandArgs(PlainJson::object()),
                   collect);
  dispatch_command(desktop.app, "desktop_offline_key", shell::CommandArgs(PlainJson::object()),
                   collect);
  desktop.credentials.run_pending();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0]);
  EXPECT_FALSE(answers[1]);
  EXPECT_EQ(desktop.credentials.reads, 2);
}

}  // namespace
}  // namespace vt
