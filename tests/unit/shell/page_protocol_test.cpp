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

const CallCase call_cases[] = {
    {R"({"id":1,"command":"desktop_info","args":{"a":1}})", true, "desktop_info", R"({"a":1})"},
    {R"({"id":"x","command":"c"})", true, "c", "{}"},
    {R"({"id":null,"command":"c","args":[1,2]})", true, "c", "[1,2]"},
    {R"({"id":2,"command":"c","bytes":[0,1,255]})", true, "c", "bytes:3"},
    {R"({"id":2,"command":"c","bytes":[]})", true, "c", "bytes:0"},
    {R"({"id":2,"command":"c","bytes":"not an array","args":{"b":2}})", true, "c", R"({"b":2})"},
    {R"({"id":2,"command":"c","bytes":[256]})", false},
    {R"({"id":2,"command":"c","bytes":[-1]})", false},
    {R"({"id":2,"command":"c","bytes":[1.5]})", false},
    {R"({"id":2,"command":"c","bytes":["1"]})", false},
    {R"({"command":"c"})", false},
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
      EXPECT_EQ(call.error(), "malformed call");
      continue;
    }
    EXPECT_EQ(call->command, c.command);
    const std::string args(c.args);
    if (args.starts_with("bytes:")) {
      ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(call->args));
      EXPECT_EQ(std::get<std::vector<std::uint8_t>>(call->args).size(), std::stoul(args.substr(6)));
    } else {
      ASSERT_TRUE(std::holds_alternative<Json>(call->args));
      EXPECT_EQ(std::get<Json>(call->args), Json::parse(args));
    }
  }
}

TEST(PageProtocol, KeepsTheCallIdForTheAnswer) {
  auto call = parse_page_call(R"({"id":{"n":[1]},"command":"c"})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, Json::parse(R"({"n":[1]})"));
}

struct AnswerCase {
  Json id;
  CommandResult result;
  const char* text;
};

TEST(PageProtocol, WritesAnswerMessages) {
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
  EXPECT_TRUE(sent.empty());
  for (auto& fn : queued)
    fn();
  respond = nullptr;
  queued.clear();
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"id":5,"ok":true,"value":1})"}));
}

TEST(PageProtocol, PageScriptDefinesTheFrozenInvoke) {
  EXPECT_NE(page_script.find("\"__VT_OPS_IPC__\""), std::string_view::npos);
  EXPECT_NE(page_script.find("Object.freeze({ invoke })"), std::string_view::npos);
}

}  // namespace
}  // namespace vt::shell
