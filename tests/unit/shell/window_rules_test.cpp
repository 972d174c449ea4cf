#include "shell/window_rules.hpp"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

std::optional<url::Url> at(const char* text) {
  auto url = url::Url::parse(text);
  if (!url) return std::nullopt;
  return *url;
}

// Allows the service host only.
const NavigationHandler service_only = [](const url::Url& url) {
  return url.hostname() == "svc.example";
};

struct NavigationCase {
  const char* url;
  std::optional<LinkClick> click;
  NavigationStep step;
};

TEST(WindowRules, DecidesNavigationsBeforeTheyStart) {
  const LinkClick plain{1, false, false};
  const LinkClick ctrl{1, true, false};
  const LinkClick ctrl_alt{1, true, true};
  const LinkClick middle{2, true, false};
  const NavigationCase cases[] = {
      {"https://svc.example/operator", std::nullopt, NavigationStep::at_response},
      {"https://other.example/", std::nullopt, NavigationStep::at_response},
      {"http://svc.example/", plain, NavigationStep::at_response},
      {"https://svc.example/", ctrl, NavigationStep::refuse},
      {"mailto:a@b.example", ctrl, NavigationStep::refuse},
      {"tel:123", ctrl, NavigationStep::refuse},
      {"https://svc.example/", ctrl_alt, NavigationStep::at_response},
      {"https://svc.example/", middle, NavigationStep::at_response},
      {"about:blank", std::nullopt, NavigationStep::refuse},
      {"ftp://svc.example/", ctrl, NavigationStep::allow},
      {"not a url", std::nullopt, NavigationStep::refuse},
  };
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(decide_navigation(at(c.url), c.click, service_only), c.step);
  }
  EXPECT_EQ(decide_navigation(at("about:blank"), std::nullopt, nullptr), NavigationStep::allow);
}

struct FailureCase {
  const char* url;
  bool stopped, no_network;
  FailedLoad outcome;
};

TEST(WindowRules, ChoosesWhatAFailedLoadShows) {
  const FailureCase cases[] = {
      {"https://svc.example/", true, true, FailedLoad::settled},
      {"https://svc.example/", false, true, FailedLoad::offline_page},
      {"https://svc.example/", false, false, FailedLoad::engine_page},
      {"https://other.example/", false, true, FailedLoad::settled},
      {"vantiro-ops-app://app.localhost/", false, true, FailedLoad::engine_page},
      {"not a url", false, true, FailedLoad::engine_page},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(after_failed_load(at(c.url), c.stopped, c.no_network, service_only), c.outcome);
  }
}

TEST(WindowRules, OnlyRefusedWebAddressesLeaveTheWindow) {
  EXPECT_TRUE(leaves_window(at("https://other.example/"), service_only));
  EXPECT_FALSE(leaves_window(at("https://svc.example/"), service_only));
  EXPECT_FALSE(leaves_window(at("mailto:a@b.example"), service_only));
  EXPECT_FALSE(leaves_window(std::nullopt, service_only));
}

TEST(WindowRules, CommittedOriginTellsLocalPagesApart) {
  EXPECT_FALSE(committed_origin(std::nullopt).url);
  EXPECT_TRUE(committed_origin(at("vantiro-ops-app://app.localhost/x")).local);
  EXPECT_FALSE(committed_origin(at("vantiro-ops-app://other.localhost/")).local);
  const PageOrigin remote = committed_origin(at("https://svc.example/operator"));
  EXPECT_FALSE(remote.local);
  EXPECT_EQ(remote.url->href(), "https://svc.example/operator");
}

TEST(WindowRules, ResponsesThatWouldBeSavedAreDropped) {
  const struct {
    bool can_show;
    std::optional<std::string_view> disposition;
    bool saved;
  } cases[] = {
      {true, std::nullopt, false},
      {false, std::nullopt, true},
      {false, "inline", true},
      {true, "inline", false},
      {true, " InLine ; filename=a.pdf", false},
      {true, "attachment", true},
      {true, "ATTACHMENT; filename=\"x.pdf.desktop\"", true},
      {true, "\tattachment;filename*=UTF-8''run.sh", true},
      {true, "form-data; name=x", true},  // unknown types count as attachment
      {true, "inlinex", true},
      {true, "inlin", true},
      {true, "", false},
      {true, " ; filename=x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.disposition.value_or("(none)")) +
                 (c.can_show ? "" : ", unshowable"));
    EXPECT_EQ(would_save_response(c.can_show, c.disposition), c.saved);
  }
}

}  // namespace
}  // namespace vt::shell
