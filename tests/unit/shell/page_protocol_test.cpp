/*
 * Checks both directions of the page's message protocol. Call text goes through parse_page_call,
 * which gives an id, a command and either JSON or byte arguments, or else an error text;
 * answer_text and PageAnswer turn an id and a result back into JSON. The answer tests record what
 * is sent and run queued functions by hand, so they need no window. The last two tests look at the
 * script text handed to the page.
 */
#include "shell/page_protocol.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vt::shell {
namespace {

struct CallCase {
  const char* text;
  bool ok;
  const char* command = "";
  const char* args = "";  // the JSON args, or "bytes:<count>" for a binary payload
};

// Missing args read as an empty object, and a bytes value that is not an array is passed over in
// favour of args. Inside a bytes array each element must be a whole number from 0 to 255, so 256,
// -1, 1.5 and "1" refuse the whole call.
const CallCase call_cases[] = {
    {R"({"id":1,"command":"desktop_info","args":{"a":1}})", true, "desktop_info", R"({"a":1})"},
    {R"({"id":7,"command":"c"})", true, "c", "{}"},
    {R"({"id":-1.5,"command":"c","args":[1,2]})", true, "c", "[1,2]"},
    {R"({"args":{"z":1,"a":{"b":[null]}},"command":"c","id":0})", true, "c",
     R"({"a":{"b":[null]},"z":1})"},
    {R"({"id":2,"command":"c","bytes":[0,1,255]})", true, "c", "bytes:3"},
    {R"({"id":2,"command":"c","bytes":[]})", true, "c", "bytes:0"},
    {R"({"id":2,"command":"c","bytes":"not an array","args":{"b":2}})", true, "c", R"({"b":2})"},
    {R"({"id":2,"command":"c","bytes":[256]})", false},
    {R"({"id":2,"command":"c","bytes":[-1]})", false},
    {R"({"id":2,"command":"c","bytes":[1.5]})", false},
    {R"({"id":2,"command":"c","bytes":["1"]})", false},
    {R"({"command":"c"})", false},
    // The id must be a number: anything else could be as large or as deep as the page likes.
    {R"({"id":"x","command":"c"})", false},
    {R"({"id":null,"command":"c"})", false},
    {R"({"id":[1],"command":"c"})", false},
    {R"({"id":{"n":1},"command":"c"})", false},
    {R"({"id":true,"command":"c"})", false},
    {R"({"id":1,"command":7})", false},
    {R"({"id":1})", false},
    {R"([1,2])", false},
    {R"("text")", false},
    {R"({"id":1,"command":"c")", false},
    {"", false},
};

TEST(PageProtocol, ReadsCallMessages) {
  for (const CallCase& c : call_cases) {
    SCOPED_TRACE(c.text);
    auto call = parse_page_call(c.text);
    ASSERT_EQ(call.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(call.error(), malformed_call_text);
      continue;
    }
    EXPECT_EQ(call->command, c.command);
    const std::string args(c.args);
    if (args.starts_with("bytes:")) {
      // Stops here if the other alternative is held, since std::get would throw. Only the count is
      // compared: for bytes:3, substr(6) leaves 3.
      ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(call->args));
      EXPECT_EQ(std::get<std::vector<std::uint8_t>>(call->args).size(), std::stoul(args.substr(6)));
    } else {
      ASSERT_TRUE(std::holds_alternative<PlainJson>(call->args));
      EXPECT_EQ(std::get<PlainJson>(call->args), PlainJson::parse(args));
    }
  }
}

TEST(PageProtocol, KeepsTheCallIdForTheAnswer) {
  // 4294967296 is one more than 32 bits can hold, and the others are negative or a fraction: the
  // answer must carry each id with the same digits.
  for (const char* id : {"1", "4294967296", "-3", "0.5"}) {
    SCOPED_TRACE(id);
    auto call = parse_page_call(std::string(R"({"command":"c","id":)") + id + "}");
    ASSERT_TRUE(call);
    EXPECT_EQ(answer_text(call->id, Json(nullptr)),
              std::string(R"({"id":)") + id + R"(,"ok":true,"value":null})");
  }
}

// Builds a valid call of exactly size bytes. The frame takes 38 of them, 35 before the padding and
// 3 after; a smaller size would wrap the unsigned subtraction and ask append for a huge count.
std::string padded_call(std::size_t size) {
  std::string text = R"({"id":1,"command":"c","args":{"p":")";
  const std::string end = R"("}})";
  text.append(size - text.size() - end.size(), 'x');
  return text + end;
}

// Puts depth nested arrays in the id or inside args. The message object adds one level around the
// id, and two objects surround the args value, so 30 arrays there reach level 32.
std::string nested_call(std::string_view where, std::size_t depth) {
  const std::string inner = std::string(depth, '[') + std::string(depth, ']');
  if (where == "id") return R"({"command":"c","id":)" + inner + "}";
  return R"({"id":1,"command":"c","args":{"a":)" + inner + "}}";
}

// Limits hold before the message is looked at: a page must not be able to make the shell
// parse without end, recurse without end, or hold a name of any length.
// The limits are the page interface's own numbers, written out: a change of a constant must
// show here.
TEST(PageProtocol, RefusesCallsBeyondTheLimits) {
  const std::string long_name(65, 'c');
  // The run of 1048577 brackets breaks both limits, yet the size error is expected, so size is
  // judged before depth. An id of 100000 arrays gives the depth error, not the one for a wrong id
  // type. A command name may have 64 characters; 65 are refused.
  const struct {
    std::string text;
    std::string_view error;  // empty: accepted
  } cases[] = {
      {padded_call(1048576), ""},
      {padded_call(1048577), "malformed call: larger than 1048576 bytes"},
      {std::string(1048577, '['), "malformed call: larger than 1048576 bytes"},
      // The message and "args" are two levels; the rest may nest up to 32 in all.
      {nested_call("args", 30), ""},
      {nested_call("args", 31), "malformed call: nested deeper than 32 levels"},
      {nested_call("id", 100000), "malformed call: nested deeper than 32 levels"},
      {nested_call("args", 100000), "malformed call: nested deeper than 32 levels"},
      {R"({"id":1,"command":")" + std::string(64, 'c') + R"("})", ""},
      {R"({"id":1,"command":")" + long_name + R"("})", malformed_call_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto call = parse_page_call(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(call) << call.error();
    } else {
      ASSERT_FALSE(call);
      EXPECT_EQ(call.error(), c.error);
    }
  }
}

// Hundreds of thousands of keys: read as they come (the ordered type would scan the keys
// before each new one), and passed on whole.
TEST(PageProtocol, ReadsWideArguments) {
  std::string text = R"({"id":1,"command":"c","args":{)";
  constexpr int keys = 100000;
  for (int i = 0; i < keys; ++i)
    text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i % 10);
  text += "}}";
  // Checks the test's own input: the text comes to 988921 bytes, under the 1048576 accepted above,
  // so a refusal below is not about size.
  ASSERT_LE(text.size(), max_call_bytes);
  auto call = parse_page_call(text);
  ASSERT_TRUE(call) << call.error();
  const auto& args = std::get<PlainJson>(call->args);
  EXPECT_EQ(args.size(), std::size_t{keys});
  // Each value is the key modulo 10, so 99999 holds 9.
  EXPECT_EQ(args["99999"], 9);
  EXPECT_EQ(args["12345"], 5);
}

struct AnswerCase {
  Json id;
  CommandResult result;
  const char* text;
};

TEST(PageProtocol, WritesAnswerMessages) {
  // An invalid byte such as 0xff, or a lone 0xc3 that begins an unfinished sequence, is written as
  // U+FFFD (ef bf bd), so the answer stays valid UTF-8. Object keys keep their order: b stays
  // before a.
  const AnswerCase cases[] = {
      {Json(1), Json("v"), R"({"id":1,"ok":true,"value":"v"})"},
      {Json("a"), Json::object(), R"({"id":"a","ok":true,"value":{}})"},
      {Json(3), std::unexpected(std::string("Command x not found")),
       R"({"id":3,"ok":false,"error":"Command x not found"})"},
      {Json(4), std::unexpected(std::string("bad \xff byte")),
       "{\"id\":4,\"ok\":false,\"error\":\"bad \xef\xbf\xbd byte\"}"},
      {Json::parse(R"({"n":[1,"\"}"]})"), Json::parse(R"({"b":[true,null],"a":"x"})"),
       R"({"id":{"n":[1,"\"}"]},"ok":true,"value":{"b":[true,null],"a":"x"}})"},
      {Json(nullptr), Json(std::string("\xc3")),
       "{\"id\":null,\"ok\":true,\"value\":\"\xef\xbf\xbd\"}"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(answer_text(c.id, c.result), c.text);
  }
}

TEST(PageProtocol, AnswersEachCallExactlyOnce) {
  std::vector<std::string> sent;
  const auto record = [&](const std::string& text) { sent.push_back(text); };
  {
    // The second send is dropped, and the destructor at the closing brace adds nothing because an
    // answer already went out. The unanswered one below sends its error when destroyed.
    PageAnswer answer(Json(1), record);
    answer.send(Json(true));
    answer.send(Json(false));
  }
  { PageAnswer unanswered(Json(2), record); }
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"id":1,"ok":true,"value":true})",
                                            R"({"id":2,"ok":false,"error":"no answer"})"}));
}

TEST(PageProtocol, RespondersAnswerThroughTheMainThreadRunner) {
  std::vector<std::string> sent;
  std::vector<std::function<void()>> queued;
  Responder respond = page_responder(
      std::make_shared<PageAnswer>(Json(5), [&](const std::string& text) { sent.push_back(text); }),
      [&](std::function<void()> fn) { queued.push_back(std::move(fn)); });
  respond(Json(1));
  respond(Json(2));
  // Nothing may go out before the queued functions run; then the first answer is sent and the
  // second dropped.
  EXPECT_TRUE(sent.empty());
  for (auto& fn : queued)
    fn();
  // Lets go of the responder and the queued functions before the final check, so that an extra
  // answer sent on destruction would show up.
  respond = nullptr;
  queued.clear();
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"id":5,"ok":true,"value":1})"}));
}

TEST(PageProtocol, ScriptsTakeTheirNamesFromPlaceholders) {
  const struct {
    std::string_view source;
    std::string expected;
  } cases[] = {
      {"a(${x}, ${y})", "a(\"1\", 2)"},
      {"${x}${x}", "\"1\"\"1\""},
      {"keeps ${unknown} and `${`", "keeps ${unknown} and `${`"},
      {"no placeholder", "no placeholder"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Values are put in as they stand, so a string must bring its own quotes. An unknown name or
    // an unclosed placeholder stays untouched.
    EXPECT_EQ(fill_script(c.source, {{"x", "\"1\""}, {"y", "2"}}), c.expected) << c.source;
  }
  EXPECT_EQ(json_string_literal("a\"\u2028ü"), "\"a\\\"\\u2028\\u00fc\"");
}

TEST(PageProtocol, PageScriptDefinesTheFrozenInvoke) {
  const std::string script = page_script();
  EXPECT_NE(script.find("\"__VT_OPS_IPC__\""), std::string::npos);
  EXPECT_NE(script.find("Object.freeze({ invoke })"), std::string::npos);
  // The event names come from the protocol's constants, nothing is left unfilled.
  EXPECT_NE(script.find("addEventListener(\"__vt_ops_ipc_answer\""), std::string::npos);
  EXPECT_NE(script.find("new CustomEvent(\"__vt_ops_ipc_call\""), std::string::npos);
  EXPECT_EQ(script.find("${"), std::string::npos);
}

}  // namespace
}  // namespace vt::shell
