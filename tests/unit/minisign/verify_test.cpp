// Verification of keys and signatures that Debian's minisign tool makes while the tests run.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "minisign/minisign.hpp"
#include "support/base64.hpp"
#include "tests/unit/ci_skip.hpp"
#include "tests/unit/minisign/minisign_files.hpp"

namespace vt::minisign {
namespace {

using testing::Bytes;
using testing::MinisignTool;

// Runs the real minisign tool to make keys and signatures, then checks that verify and
// verify_package accept them and reject altered ones with the right error. The fixture makes one
// folder and two key pairs for the whole suite; each test signs its own data through sign() and
// passes Base64 of the resulting file on. The tests split files into lines, change or rejoin them
// and encode them again, so the signatures start out genuine and only the change under test can
// break them.
const std::string kDifferentKey =
    "The signature was created with a different key than the one provided";
const std::string kVerificationFailed = "The signature verification failed";
const std::string kInvalidEncoding = "Invalid encoding in minisign data";

const std::string kComment =
    "timestamp:1700000000\tversion:0.2.0\tfile:vantiro-ops_0.2.0_amd64.deb";

struct Algorithm {
  std::string_view name;
  bool legacy;
};
// minisign 0.11 prehashes by default; -l makes the legacy form.
const Algorithm kAlgorithms[] = {{"ED", false}, {"Ed", true}};

// Turns the fixed-size arrays of a parsed key or signature into Bytes for comparison with decoded
// data.
template <std::size_t N>
Bytes bytes(const std::array<std::uint8_t, N>& a) {
  return {a.begin(), a.end()};
}

// Two key pairs per test run, made once: "release" signs, "other" stands for a wrong key.
class MinisignToolMade : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. Without minisign it returns with tool_ empty,
  // which SetUp looks at before each test.
  static void SetUpTestSuite() {
    if (!testing::minisign_on_path()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-minisign-XXXXXX").string();
    // mkdtemp replaces the X characters inside `pattern` itself, so the string holds the real
    // folder name afterwards. folder_ is set only after success, which keeps TearDownTestSuite
    // from removing a folder that was not made.
    if (::mkdtemp(pattern.data()) == nullptr) {
      setup_error_ = "cannot make a temporary folder";
      return;
    }
    folder_ = pattern;
    tool_.emplace(folder_);
    auto release = tool_->generate("release");
    auto other = tool_->generate("other");
    if (!release || !other) {
      // error() may be called only on a result without a value, so the failed one has to be picked
      // first. If both failed, the error for "release" is kept.
      setup_error_ = release ? other.error() : release.error();
      return;
    }
    release_ = *release;
    other_ = *other;
  }
  // The folder holds unencrypted secret keys as well as the signed data, so all of it goes. The
  // error_code overload reports a failed removal through `ignored` instead of throwing.
  static void TearDownTestSuite() {
    tool_.reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  void SetUp() override {
    if (!tool_) VT_SKIP_UNLESS_CI("minisign is not on PATH");
    // A failed key generation is stored during suite setup and fails each test here, before it can
    // use empty key pairs.
    ASSERT_EQ(setup_error_, "");
  }

  // The signature file the tool writes over `data`.
  static std::string sign(std::span<const std::uint8_t> data, const std::string& comment,
                          bool legacy, const MinisignTool::KeyPair& key = release_) {
    auto file = tool_->sign(key, data, comment, legacy);
    // A failure is recorded but does not stop the caller, which goes on with an empty string. The
    // default `key` is evaluated at each call, so it is the pair made in SetUpTestSuite.
    EXPECT_TRUE(file) << file.error();
    return file.value_or("");
  }

  // Static because GoogleTest builds a new fixture object for each test, while the folder, tool
  // and keys must last for the suite.
  static inline std::filesystem::path folder_;
  static inline std::optional<MinisignTool> tool_;
  static inline std::string setup_error_;
  static inline MinisignTool::KeyPair release_;
  static inline MinisignTool::KeyPair other_;
};

TEST_F(MinisignToolMade, BothAlgorithmsVerify) {
  const auto key = read_public_key(release_.setting);
  ASSERT_TRUE(key) << key.error();
  for (const auto& algorithm : kAlgorithms) {
    // The empty package is a valid input too: it has a signature like any other.
    for (const Bytes& package : {testing::package_of_size(300'007), Bytes{}}) {
      SCOPED_TRACE(::testing::Message() << algorithm.name << ", " << package.size() << " bytes");
      const std::string field = base64_encode(sign(package, kComment, algorithm.legacy));
      const auto sig = read_signature(field);
      ASSERT_TRUE(sig) << sig.error();
      // Shows that the tool really produced the form asked for, so the loop does not check the
      // same algorithm twice.
      EXPECT_EQ(bytes(sig->algorithm), testing::bytes_of(algorithm.name));
      EXPECT_EQ(sig->key_id, key->key_id);
      EXPECT_EQ(sig->trusted_comment, kComment);

      // The same data goes through the separate steps first and then through verify_package, which
      // also reads both texts and compares the version.
      const auto verified = verify(*key, *sig, package);
      EXPECT_TRUE(verified) << verified.error();
      const auto whole = verify_package(release_.setting, field, package, "0.2.0", true);
      EXPECT_TRUE(whole) << whole.error();
    }
  }
}

TEST_F(MinisignToolMade, KeyIdIsTheOneTheToolNames) {
  // The tool names the id in the key file's comment as a little-endian number in hex.
  const auto key = read_public_key(release_.setting);
  ASSERT_TRUE(key) << key.error();
  std::string hex;
  // Goes from the last byte to the first, because a little-endian number has its highest byte at
  // the end: the bytes 11 12 ... 18 become "1817161514131211".
  for (auto it = key->key_id.rbegin(); it != key->key_id.rend(); ++it) {
    // Two hex digits and the terminating zero.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", *it);
    hex += digits;
  }
  const auto lines = testing::lines_of(testing::read_whole(release_.public_file));
  // An id of "0A1B..." becomes "A1B...". If all digits were zero, find_first_not_of would return
  // npos and substr would throw; min turns that into an empty string.
  ASSERT_FALSE(lines.empty());
  // The tool writes the id as a number: without its leading zeros.
  const std::string unpadded = hex.substr(std::min(hex.find_first_not_of('0'), hex.size()));
  EXPECT_EQ(lines[0], "untrusted comment: minisign public key " + unpadded);
  const auto key_line = base64_decode(lines.at(1));
  ASSERT_TRUE(key_line);
  // The key starts at byte 10 of the decoded line, after 2 bytes of algorithm and 8 of key id.
  EXPECT_EQ(bytes(key->key), Bytes(key_line->begin() + 10, key_line->end()));
}

TEST_F(MinisignToolMade, AWrongKeyIsReportedBeforeTheVersion) {
  const Bytes package = testing::package_of_size(4096);
  for (const auto& algorithm : kAlgorithms) {
    SCOPED_TRACE(algorithm.name);
    // Signed for another version, too: the key must be what the message names.
    const std::string field =
        base64_encode(sign(package, "version:0.9.0", algorithm.legacy, other_));
    const auto whole = verify_package(release_.setting, field, package, "0.2.0", true);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), kDifferentKey);
    // And the right key accepts it, so the id is all that differed.
    EXPECT_TRUE(verify_package(other_.setting, field, package, "0.9.0", true));
  }
}

TEST_F(MinisignToolMade, TamperingFailsVerification) {
  // What an attacker (or a broken download) can change; each must fail the signatures, not
  // anything later.
  struct Inputs {
    // A private copy of everything verify_package takes, so one case's change cannot reach the
    // next.
    Bytes package;
    std::vector<std::string> sig_lines;
    std::string key;
    std::string announced;
  };
  struct Case {
    std::string_view name;
    // A plain function pointer, so the lambdas in the table cannot capture. The one that needs
    // other_ can still name it because it is a static member.
    void (*tamper)(Inputs&);
  };
  const Case cases[] = {
      {"package first byte", [](Inputs& in) { in.package.front() ^= 0x80; }},
      {"package last byte", [](Inputs& in) { in.package.back() ^= 0x01; }},
      {"package one byte longer", [](Inputs& in) { in.package.push_back(0); }},
      {"package one byte shorter", [](Inputs& in) { in.package.pop_back(); }},
      {"package empty", [](Inputs& in) { in.package.clear(); }},
      {"trusted comment names another version",
       [](Inputs& in) {
         // Comment and announced version are changed together, so the version check would pass and
         // only the signature over the comment can reveal the change.
         in.sig_lines[2] = "trusted comment: timestamp:1700000000\tversion:0.2.1\tfile:x";
         in.announced = "0.2.1";
       }},
      {"trusted comment extended", [](Inputs& in) { in.sig_lines[2] += "\tchannel:beta"; }},
      {"trusted comment shortened", [](Inputs& in) { in.sig_lines[2].pop_back(); }},
      {"signature byte",
       [](Inputs& in) {
         // Byte 40 lies inside the signature, which fills bytes 10 to 73. A change in bytes 0 to 9
         // would touch the algorithm or the key id and could give another error.
         in.sig_lines[1] = testing::edit_base64(in.sig_lines[1], [](Bytes& b) { b[40] ^= 0x01; });
       }},
      {"global signature byte",
       [](Inputs& in) {
         in.sig_lines[3] = testing::edit_base64(in.sig_lines[3], [](Bytes& b) { b[0] ^= 0x01; });
       }},
      {"algorithm switched",
       [](Inputs& in) {
         // Swaps "ED" and "Ed". Both are supported, so reading succeeds and the signature must
         // fail because it was made for the other form.
         in.sig_lines[1] = testing::edit_base64(in.sig_lines[1],
                                                [](Bytes& b) { b[1] = b[1] == 'D' ? 'd' : 'D'; });
       }},
      {"other key under the right key id",
       [](Inputs& in) {
         const auto right = testing::lines_of(testing::text_of(*base64_decode(in.key)));
         const auto wrong = testing::lines_of(testing::read_whole(other_.public_file));
         const std::string mixed = testing::edit_base64(wrong[1], [&](Bytes& b) {
           const auto id = *base64_decode(right[1]);
           // Puts the id of the release key (bytes 2 to 9) over that of the other key and leaves
           // the other key's own bytes in place. The ids then match the signature, so
           // kDifferentKey cannot catch the swap.
           std::copy(id.begin() + 2, id.begin() + 10, b.begin() + 2);
         });
         in.key = base64_encode(right[0] + "\n" + mixed + "\n");
       }},
  };
  for (const auto& algorithm : kAlgorithms) {
    const Bytes package = testing::package_of_size(70'000);
    const auto lines = testing::lines_of(sign(package, kComment, algorithm.legacy));
    // Guards the indexes 1 to 3 used by the cases, and also stops here if sign() failed and
    // returned an empty string.
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << algorithm.name << ": " << c.name);
      // Starts as a set that is valid for release_ and version 0.2.0; tamper then changes it.
      Inputs in{package, lines, release_.setting, "0.2.0"};
      c.tamper(in);
      const auto whole = verify_package(in.key, base64_encode(testing::join_lines(in.sig_lines)),
                                        in.package, in.announced, true);
      ASSERT_FALSE(whole);
      EXPECT_EQ(whole.error(), kVerificationFailed);
    }
  }
}

TEST_F(MinisignToolMade, SignedVersionComesFromTheSignedComment) {
  struct Case {
    std::string comment;
    std::string_view announced;
    bool require;
    std::string error;  // empty: accepted
  };
  // In the last two rows "version:" follows a space inside the file field, so no version counts as
  // signed. That passes when none is required and fails when one is.
  const Case cases[] = {
      {kComment, "0.2.0", true, ""},
      {kComment, "v0.2.0", true, ""},
      {"timestamp:1700000000\tversion:v0.2.0", "0.2.0", true, ""},
      {kComment, "0.2.1", false,
       "The update was signed for version 0.2.0 but the update endpoint announced version "
       "0.2.1. The endpoint response may have been tampered with to force installing a "
       "different release."},
      {"timestamp:1700000000\tfile:a.deb version:0.2.0", "0.2.0", false, ""},
      {"timestamp:1700000000\tfile:a.deb version:0.2.0", "0.2.0", true,
       "The update signature does not specify the version it was signed for, which "
       "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
       "`requireSignedVersion`."},
  };
  const Bytes package = testing::package_of_size(2048);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.comment << "\" announced \"" << c.announced
                                      << "\" require " << c.require);
    // Each comment is signed for real, so the signatures hold and the version check alone decides
    // the outcome.
    const std::string field = base64_encode(sign(package, c.comment, false));
    const auto whole = verify_package(release_.setting, field, package, c.announced, c.require);
    if (c.error.empty()) {
      EXPECT_TRUE(whole) << whole.error();
    } else {
      ASSERT_FALSE(whole);
      EXPECT_EQ(whole.error(), c.error);
    }
  }
}

TEST_F(MinisignToolMade, LineEndsOfTheFilesMayVary) {
  struct Case {
    std::string_view name;
    std::string_view line_end;
    bool final_line_end;
  };
  const Case cases[] = {{"LF", "\n", true},
                        {"LF, none at the end", "\n", false},
                        {"CRLF", "\r\n", true},
                        {"CRLF, none at the end", "\r\n", false}};
  const Bytes package = testing::package_of_size(512);
  const auto sig_lines = testing::lines_of(sign(package, kComment, false));
  const auto key_lines = testing::lines_of(testing::read_whole(release_.public_file));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Joins the bare lines with the case's line end and, if asked, cuts the last one: one
    // character for LF, two for CRLF. Key and signature file are rewritten the same way. The CRLF
    // rows pass only if the carriage return is not taken as part of the signed comment.
    const auto rewrite = [&](const std::vector<std::string>& lines) {
      std::string text = testing::join_lines(lines, c.line_end);
      if (!c.final_line_end) text.resize(text.size() - c.line_end.size());
      return base64_encode(text);
    };
    const auto whole =
        verify_package(rewrite(key_lines), rewrite(sig_lines), package, "0.2.0", true);
    EXPECT_TRUE(whole) << whole.error();
  }
  // Anything after the four lines, even a blank line, is not a signature file any more.
  const std::string extra = base64_encode(testing::join_lines(sig_lines) + "\n");
  const auto whole = verify_package(release_.setting, extra, package, "0.2.0", true);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error(), kInvalidEncoding);
}

}  // namespace
}  // namespace vt::minisign
