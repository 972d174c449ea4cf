// Reading public keys and signatures from hand-made bytes, and the errors for malformed ones.
#include "minisign/minisign.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/base64.hpp"
#include "tests/unit/minisign/minisign_files.hpp"

namespace vt::minisign {
namespace {

using testing::Bytes;
using testing::bytes_of;

// Feeds hand-made public keys and signature files to read_public_key, read_signature, verify and
// verify_package, and compares the parsed fields or the exact error text. Small builders stack up
// the format: raw bytes become a Base64 line, the lines become a file, and the whole file is
// Base64-encoded once more into the setting or field that the readers take. The rejection tables
// hold broken inputs, some with two faults at once to show which check comes first. The signatures
// are plain byte runs, so no input here gets past signature verification.
const std::string kInvalidEncoding = "Invalid encoding in minisign data";
const std::string kUnsupported = "This signature algorithm is not supported by this implementation";
const std::string kFieldNotBase64 =
    "The signature is not valid Base64. It must be the Base64 text of the signature file made by "
    "the packaging step.";
const std::string kDifferentKey =
    "The signature was created with a different key than the one provided";
const std::string kVerificationFailed = "The signature verification failed";

// Shared by key_bytes and, by default, signature_bytes, so a default key and a default signature
// match. Read from last byte to first, it gives the 1817161514131211 in the comment line of
// key_setting.
const Bytes kKeyId = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};

// Counts up from `first`, so a field read from the wrong offset compares unequal. The well-formed
// runs do not overlap: the key covers 0x20 to 0x3f, the signature 0x40 to 0x7f and the global
// signature 0x80 to 0xbf.
Bytes run_of(std::size_t size, std::uint8_t first) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

// Works on its own copy. Shrinking cuts the tail and growing adds zero bytes, so the algorithm and
// key id at the front survive and only the length is wrong.
Bytes resized(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Line 2 of a key file: algorithm, key id, a 32-byte key.
Bytes key_bytes(std::string_view algorithm) {
  // 2 + 8 + 32 = 42 bytes, which Base64 turns into 56 characters without padding.
  return concat({bytes_of(algorithm), kKeyId, run_of(32, 0x20)});
}
// Base64 is applied twice: `key_line` is already Base64 text, and the two-line file around it is
// encoded again as a whole. With LF and a 56-character key line the file has 55 + 1 + 56 + 1 = 113
// bytes, so the setting ends in one '='.
std::string key_setting(std::string_view key_line, std::string_view line_end = "\n") {
  return base64_encode("untrusted comment: minisign public key 1817161514131211" +
                       std::string(line_end) + std::string(key_line) + std::string(line_end));
}

// Line 2 of a signature file: algorithm, key id, a 64-byte signature.
Bytes signature_bytes(std::string_view algorithm, const Bytes& key_id = kKeyId) {
  // 2 + 8 + 64 = 74 bytes, or 100 Base64 characters. `algorithm` must be two bytes long, or the
  // size is wrong before the algorithm is looked at.
  return concat({bytes_of(algorithm), key_id, run_of(64, 0x40)});
}
const Bytes kGlobal = run_of(64, 0x80);

struct SigLines {
  std::string line2 = base64_encode(signature_bytes("ED"));
  std::string line3 = "trusted comment: timestamp:1700000000\tversion:0.2.0";
  std::string line4 = base64_encode(kGlobal);
};
std::string signature_file(const SigLines& l, std::string_view line_end = "\n") {
  return testing::join_lines(
      {"untrusted comment: signature from minisign secret key", l.line2, l.line3, l.line4},
      line_end);
}
std::string signature_field(const SigLines& l) {
  return base64_encode(signature_file(l));
}

// Turns the fixed-size arrays of the parsed structures into Bytes, so that EXPECT_EQ can compare
// them with the vectors built here.
template <std::size_t N>
Bytes bytes(const std::array<std::uint8_t, N>& a) {
  return {a.begin(), a.end()};
}

TEST(MinisignReadPublicKey, ReadsAlgorithmKeyIdAndKey) {
  struct Case {
    std::string_view name;
    std::string setting;
    std::string_view algorithm;
  };
  const std::string line = base64_encode(key_bytes("Ed"));
  // Both spellings of the algorithm are accepted for a key. The last two rows replace the comment
  // line with a short and an empty one: its text does not matter, but the line must be there.
  const Case cases[] = {
      {"Ed, LF", key_setting(line), "Ed"},
      {"ED, LF", key_setting(base64_encode(key_bytes("ED"))), "ED"},
      {"CRLF", key_setting(line, "\r\n"), "Ed"},
      {"no final line end", base64_encode("untrusted comment: k\n" + line), "Ed"},
      {"empty comment line", base64_encode("\n" + line + "\n"), "Ed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = read_public_key(c.setting);
    // The assertion must come before the dereferences below, as a failed read holds no key. It
    // ends the whole test, so later rows do not run after a failure.
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(bytes(key->algorithm), bytes_of(c.algorithm));
    EXPECT_EQ(bytes(key->key_id), kKeyId);
    EXPECT_EQ(bytes(key->key), run_of(32, 0x20));
  }
}

TEST(MinisignReadPublicKey, RejectsMalformedSettings) {
  struct Case {
    std::string_view name;
    std::string setting;
    // A reference to one of the constants at the top of the file, which outlive the table.
    const std::string& error;
  };
  const std::string line = base64_encode(key_bytes("Ed"));
  const std::string good = key_setting(line);
  // Cutting `good` at its first '=' works only because its 113-byte file needs padding. If the
  // comment text in key_setting changed to give a multiple of 3, find would return npos, the
  // setting would stay whole and that row would no longer be malformed. In the "RW*" row the key
  // line keeps its 56 characters, so the foreign character is the only fault.
  const Case cases[] = {
      {"setting not Base64", "not*base64", kInvalidEncoding},
      {"setting without padding", good.substr(0, good.find('=')), kInvalidEncoding},
      {"setting with a line end", good + "\n", kInvalidEncoding},
      {"empty setting", "", kInvalidEncoding},
      {"key line not Base64", key_setting("RW*" + line.substr(3)), kInvalidEncoding},
      {"key line with a space", key_setting(line + " "), kInvalidEncoding},
      {"key line 41 bytes", key_setting(base64_encode(resized(key_bytes("Ed"), 41))),
       kInvalidEncoding},
      {"key line 43 bytes", key_setting(base64_encode(resized(key_bytes("Ed"), 43))),
       kInvalidEncoding},
      {"comment line only", base64_encode("untrusted comment: k\n"), kInvalidEncoding},
      {"key line only", base64_encode(line + "\n"), kInvalidEncoding},
      {"a third line", base64_encode("untrusted comment: k\n" + line + "\nmore\n"),
       kInvalidEncoding},
      {"algorithm ed", key_setting(base64_encode(key_bytes("ed"))), kUnsupported},
      {"algorithm EE", key_setting(base64_encode(key_bytes("EE"))), kUnsupported},
      {"algorithm Xd", key_setting(base64_encode(key_bytes("Xd"))), kUnsupported},
      // Size is checked before the algorithm.
      {"algorithm Xd, 41 bytes", key_setting(base64_encode(resized(key_bytes("Xd"), 41))),
       kInvalidEncoding},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = read_public_key(c.setting);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), c.error);
  }
}

TEST(MinisignReadSignature, ReadsEveryField) {
  struct Case {
    std::string_view name;
    std::string field;
    std::string_view algorithm;
    std::string_view trusted_comment;
  };
  const SigLines ed{.line2 = base64_encode(signature_bytes("Ed"))};
  // The prefix includes its trailing space, so this line holds a comment of length zero, which is
  // valid.
  const SigLines empty_comment{.line3 = "trusted comment: "};
  // The comment itself begins with the prefix text. Stripping it repeatedly would leave "a\tb ",
  // and trimming would lose the final space.
  const SigLines colons{.line3 = "trusted comment: trusted comment: a\tb "};
  const std::string lf = signature_file(SigLines{});
  // The row without a final line end drops one character from `lf`, which is enough because that
  // file uses LF.
  const Case cases[] = {
      {"ED", signature_field(SigLines{}), "ED", "timestamp:1700000000\tversion:0.2.0"},
      {"Ed", signature_field(ed), "Ed", "timestamp:1700000000\tversion:0.2.0"},
      {"CRLF", base64_encode(signature_file(SigLines{}, "\r\n")), "ED",
       "timestamp:1700000000\tversion:0.2.0"},
      {"no final line end", base64_encode(lf.substr(0, lf.size() - 1)), "ED",
       "timestamp:1700000000\tversion:0.2.0"},
      {"empty trusted comment", signature_field(empty_comment), "ED", ""},
      {"prefix only stripped once, trailing space kept", signature_field(colons), "ED",
       "trusted comment: a\tb "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sig = read_signature(c.field);
    ASSERT_TRUE(sig) << sig.error();
    EXPECT_EQ(bytes(sig->algorithm), bytes_of(c.algorithm));
    EXPECT_EQ(bytes(sig->key_id), kKeyId);
    EXPECT_EQ(bytes(sig->signature), run_of(64, 0x40));
    EXPECT_EQ(sig->trusted_comment, c.trusted_comment);
    EXPECT_EQ(bytes(sig->global_signature), kGlobal);
  }
}

TEST(MinisignReadSignature, RejectsMalformedFields) {
  struct Case {
    std::string_view name;
    std::string field;
    const std::string& error;
  };
  // Starts from fresh default lines on each call, lets `edit` change them in place and encodes the
  // result, so a row differs from a valid field only by its edit.
  const auto with = [](auto edit) {
    SigLines l;
    edit(l);
    return signature_field(l);
  };
  const auto sized = [](std::size_t size) {
    return base64_encode(resized(signature_bytes("ED"), size));
  };
  const std::string good = signature_field(SigLines{});
  const std::string file = signature_file(SigLines{});
  const auto l = testing::lines_of(file);
  // A field that is not Base64 has its own error text, while faults inside the decoded file share
  // kInvalidEncoding. The empty field belongs to the second group. As in the key table, the row
  // without padding relies on the file length: 54 + 101 + 52 + 89 = 296 bytes, which leaves one
  // '=' to cut.
  const Case cases[] = {
      // The field itself.
      {"field not Base64", "dW50cnVzdGVk*", kFieldNotBase64},
      {"field without padding", good.substr(0, good.find('=')), kFieldNotBase64},
      {"field is the file itself", file, kFieldNotBase64},
      {"field with a line end", good + "\n", kFieldNotBase64},
      {"empty field", "", kInvalidEncoding},
      // Line count.
      {"one line", base64_encode(l[0] + "\n"), kInvalidEncoding},
      {"three lines", base64_encode(testing::join_lines({l[0], l[1], l[2]})), kInvalidEncoding},
      {"five lines", base64_encode(file + "extra\n"), kInvalidEncoding},
      {"blank line after the file", base64_encode(file + "\n"), kInvalidEncoding},
      {"comment line missing", base64_encode(testing::join_lines({l[1], l[2], l[3]})),
       kInvalidEncoding},
      // Line 2.
      {"line 2 not Base64", with([](SigLines& s) { s.line2[5] = '*'; }), kInvalidEncoding},
      {"line 2 73 bytes", with([&](SigLines& s) { s.line2 = sized(73); }), kInvalidEncoding},
      {"line 2 75 bytes", with([&](SigLines& s) { s.line2 = sized(75); }), kInvalidEncoding},
      {"line 2 empty", with([](SigLines& s) { s.line2.clear(); }), kInvalidEncoding},
      // Line 3.
      {"line 3 without space", with([](SigLines& s) { s.line3 = "trusted comment:x"; }),
       kInvalidEncoding},
      {"line 3 capitalised", with([](SigLines& s) { s.line3 = "Trusted comment: x"; }),
       kInvalidEncoding},
      {"line 3 untrusted", with([](SigLines& s) { s.line3 = "untrusted comment: x"; }),
       kInvalidEncoding},
      {"line 3 indented", with([](SigLines& s) { s.line3 = " trusted comment: x"; }),
       kInvalidEncoding},
      // Line 4.
      {"line 4 not Base64", with([](SigLines& s) { s.line4[0] = '-'; }), kInvalidEncoding},
      {"line 4 63 bytes", with([](SigLines& s) { s.line4 = base64_encode(run_of(63, 0x80)); }),
       kInvalidEncoding},
      {"line 4 65 bytes", with([](SigLines& s) { s.line4 = base64_encode(run_of(65, 0x80)); }),
       kInvalidEncoding},
      // Algorithm.
      {"algorithm ed", with([](SigLines& s) { s.line2 = base64_encode(signature_bytes("ed")); }),
       kUnsupported},
      {"algorithm Ee", with([](SigLines& s) { s.line2 = base64_encode(signature_bytes("Ee")); }),
       kUnsupported},
      {"algorithm XD", with([](SigLines& s) { s.line2 = base64_encode(signature_bytes("XD")); }),
       kUnsupported},
      {"algorithm zero bytes",
       with([](SigLines& s) { s.line2 = base64_encode(signature_bytes(std::string(2, '\0'))); }),
       kUnsupported},
      // The encoding of every line is checked before the algorithm.
      {"algorithm XD, line 4 short", with([](SigLines& s) {
         s.line2 = base64_encode(signature_bytes("XD"));
         // Eight characters are still valid Base64 but decode to 6 bytes instead of 64, so the row
         // has two faults and the length must win over the algorithm.
         s.line4.resize(8);
       }),
       kInvalidEncoding},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sig = read_signature(c.field);
    ASSERT_FALSE(sig);
    EXPECT_EQ(sig.error(), c.error);
  }
}

// verify and verify_package on hand-made data: which error wins. Real signatures are in
// verify_test.cpp.
TEST(MinisignVerify, ErrorsComeInOrderKeySignatureKeyIdVerification) {
  struct Case {
    std::string_view name;
    std::string key;
    std::string field;
    const std::string& error;
  };
  const std::string key = key_setting(base64_encode(key_bytes("Ed")));
  // Two faults at once: the key id is not kKeyId, and the signed version 9.9.9 is not the
  // announced 0.2.0. The key must be the one reported.
  const SigLines other_id{
      .line2 = base64_encode(signature_bytes("ED", {1, 2, 3, 4, 5, 6, 7, 8})),
      .line3 = "trusted comment: version:9.9.9",
  };
  // Each row gets one check further than the row before it, except that the first two both stop at
  // the key. A bad field alone would give kFieldNotBase64, so the errors expected in those two
  // rows show that the key is read first. The last row carries version 0.2.0, equal to the
  // announced one, which leaves the signature as its only fault.
  const Case cases[] = {
      {"bad key and bad field", "*", "*", kInvalidEncoding},
      {"unsupported key and bad field", key_setting(base64_encode(key_bytes("XX"))), "*",
       kUnsupported},
      {"good key, bad field", key, "*", kFieldNotBase64},
      {"key id differs, version differs", key, signature_field(other_id), kDifferentKey},
      {"same key id, made-up signature", key, signature_field(SigLines{}), kVerificationFailed},
  };
  const Bytes package = testing::package_of_size(1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ok = verify_package(c.key, c.field, package, "0.2.0", true);
    ASSERT_FALSE(ok);
    EXPECT_EQ(ok.error(), c.error);
  }
}

TEST(MinisignVerify, RefusesAnAlgorithmItCannotCheck) {
  // read_signature never yields one, but a Signature built in code can.
  const auto key = read_public_key(key_setting(base64_encode(key_bytes("Ed"))));
  ASSERT_TRUE(key) << key.error();
  // Value-initialised, so the signature bytes are zero and the trusted comment is empty.
  Signature sig{};
  sig.algorithm = {'E', 'e'};
  // With the ids equal, kDifferentKey cannot be the error, whichever check verify makes first.
  std::copy(kKeyId.begin(), kKeyId.end(), sig.key_id.begin());
  const auto ok = verify(*key, sig, bytes_of("data"));
  ASSERT_FALSE(ok);
  EXPECT_EQ(ok.error(), kUnsupported);
}

}  // namespace
}  // namespace vt::minisign
