/*
 * Covers the text format that carries page calls in batches: a token line, an address line, then
 * one line per call. parse_relay_message splits such a text, relay_reply joins the answers in the
 * same line-by-line way, and late_answer_script wraps an answer that comes afterwards in a script
 * call.
 */
#include "shell/relay_batch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/page_protocol.hpp"

namespace vt::shell {
namespace {

// A token is exactly 32 lowercase hex digits; the cases below refuse 31 or 33 characters, capitals
// and a g.
const std::string token = "0123456789abcdef0123456789abcdef";

TEST(RelayBatch, ReadsMessages) {
  struct Case {
    std::string text;
    bool ok;
    std::string at = "";
    std::vector<std::string> calls = {};
  };
  // A line break after the last call opens one more, empty call. Without a second line break there
  // is no call line at all, and the message is refused.
  const Case cases[] = {
      {token + "\nhttps://a.test/operator\n{\"id\":1}",
       true,
       "https://a.test/operator",
       {"{\"id\":1}"}},
      {token + "\nhttps://a.test/x\n{\"id\":1}\n{\"id\":2}\n",
       true,
       "https://a.test/x",
       {"{\"id\":1}", "{\"id\":2}", ""}},
      // An empty call line is a call, refused later like any other malformed text.
      {token + "\n\n", true, "", {""}},
      {token + "\nhttps://a.test/x", false},
      {token, false},
      {"", false},
      {token.substr(1) + "\nhttps://a.test/x\n{}", false},
      {token + "0\nhttps://a.test/x\n{}", false},
      {"0123456789ABCDEF0123456789ABCDEF\nhttps://a.test/x\n{}", false},
      {"0123456789abcdef0123456789abcdeg\nhttps://a.test/x\n{}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto message = parse_relay_message(c.text);
    ASSERT_EQ(message.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(message.error(), malformed_call_text);
      continue;
    }
    EXPECT_EQ(message->token, token);
    EXPECT_EQ(message->at, c.at);
    EXPECT_EQ(std::vector<std::string>(message->calls.begin(), message->calls.end()), c.calls);
  }
}

TEST(RelayBatch, ReplyHasOneLinePerCall) {
  // Three entries are joined by two line breaks; the empty middle one keeps its line so that later
  // answers stay in place. The exclamation mark sets a refusal apart.
  EXPECT_EQ(relay_reply({"{\"id\":1}", "", refusal_line("malformed call")}),
            "{\"id\":1}\n\n!malformed call");
  // A lone call answered later still gives one (empty) line; two give one line break.
  EXPECT_EQ(relay_reply({""}), "");
  EXPECT_EQ(relay_reply({"", ""}), "\n");
}

TEST(RelayBatch, LateAnswerScriptQuotesBothTexts) {
  // Quotes, backslashes, line separators and text beyond ASCII stay inside the literals.
  const std::string answer =
      "{\"id\":3,\"ok\":true,\"value\":\"a\\\"b \xE2\x80\xA8 \xC3\xA4 \\n\"}";
  const std::string script = late_answer_script(token, answer);
  EXPECT_EQ(script,
            "__vt_ops_late(\"" + token +
                "\",\"{\\\"id\\\":3,\\\"ok\\\":true,\\\"value\\\":\\\"a\\\\\\\"b \\u2028 \\u00e4 "
                "\\\\n\\\"}\")");
  // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
  // the comparison.
  for (const char c : script)
    EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

}  // namespace
}  // namespace vt::shell
