/*
 * Pins down, mostly as tables of inputs and expected results, what a window does with addresses:
 * whether a navigation starts, what a failed load leads to, who may enter the local origin, and
 * which responses are saved or may be downloaded. The navigation and failure tests pass the same
 * handler, service_only, and turn text into addresses through at(), so text that does not parse
 * reaches the functions as an empty optional. Every test builds its own values and shares only
 * constants, so the tests can run in any order. Table loops put the row into the failure message,
 * because the assertion line is the same for all rows.
 */
#include "shell/window_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::shell {
namespace {

// Turns a parse failure into nullopt and drops the parser's error, which is the form the functions
// under test take for an unreadable address. Callers that dereference the result at once, as the
// local origin and download tests do, must pass text that parses, since reading an empty optional
// is undefined.
std::optional<url::Url> at(std::string_view text) {
  auto url = url::Url::parse(text);
  if (!url) return std::nullopt;
  return *url;
}

// Keeps the service host, hands out other hosts of a few schemes (the blocked host excepted)
// and refuses the rest.
const NavigationHandler service_only = [](const url::Url& url) {
  if (url.hostname() == "svc.example") return NavigationDecision::allow;
  const std::string_view scheme = url.scheme();
  const bool handed_scheme = scheme == "https" || scheme == "http" || scheme == "ftp" ||
                             scheme == "mailto" || scheme == "tel" || scheme == "sms";
  return handed_scheme && url.hostname() != "blocked.example" ? NavigationDecision::open_external
                                                              : NavigationDecision::deny;
};

// One row: an address, the click behind the navigation (nullopt when there was none) and the
// expected step. The address stays text so that a row can hold one that does not parse and the
// trace can still print it.
struct NavigationCase {
  const char* url;
  std::optional<LinkClick> click;
  NavigationStep step;
};

TEST(WindowRules, DecidesNavigationsBeforeTheyStart) {
  // The values are the button, then ctrl, then alt. The fourth member, set to true in the rows for
  // a user's click, keeps its default here, which is why a mailto address with plain ends as
  // main_frame_only and not as hand_out.
  const LinkClick plain{1, false, false};
  const LinkClick ctrl{1, true, false};
  const LinkClick ctrl_alt{1, true, true};
  // Ctrl is set here too, so the middle row differs from the refused ctrl row in the button alone:
  // button 2 goes on to at_response where button 1 is refused.
  const LinkClick middle{2, true, false};
  // An https address without a ctrl click waits for its response, whatever its host. Ftp is
  // settled before the start instead: the handler's allow gives allow, even with ctrl held, and
  // its open_external gives hand_out.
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
      {"ftp://other.example/", std::nullopt, NavigationStep::hand_out},
      {"not a url", std::nullopt, NavigationStep::refuse},
      // Mail and phone addresses reach the handler (which hands them out) from a user's click
      // only; otherwise only the main frame's failed load hands them out.
      {"mailto:a@b.example", LinkClick{1, false, false, true}, NavigationStep::hand_out},
      {"tel:123", LinkClick{1, false, false, true}, NavigationStep::hand_out},
      {"sms:123", LinkClick{2, false, false, true}, NavigationStep::hand_out},
      {"mailto:a@b.example", plain, NavigationStep::main_frame_only},
      {"mailto:a@b.example", std::nullopt, NavigationStep::main_frame_only},
      {"tel:123", std::nullopt, NavigationStep::main_frame_only},
      {"sms:123", plain, NavigationStep::main_frame_only},
      {"file:///etc/hostname", std::nullopt, NavigationStep::refuse},
  };
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(decide_navigation(at(c.url), c.click, service_only), c.step);
  }
  // The missing handler makes the difference: the table refuses about:blank with service_only,
  // which denies it because the host is not the service's and the scheme is not one it hands out.
  EXPECT_EQ(decide_navigation(at("about:blank"), std::nullopt, nullptr), NavigationStep::allow);
}

// One row: the address whose load failed, the kind of failure and what after_failed_load should
// choose with service_only as the handler.
struct FailureCase {
  const char* url;
  LoadFailure failure;
  FailedLoad outcome;
};

TEST(WindowRules, ChoosesWhatAFailedLoadShows) {
  using enum LoadFailure;
  // The same error leads to different outcomes by address. With no_network the service host gets
  // the offline page, other.example goes out, and blocked.example, which the handler denies, is
  // settled. The local address and the file address are denied by the handler as well, yet end at
  // the engine's page, so a denial settles web addresses only. Every cancelled row is settled,
  // which keeps an address already handed out from going out twice.
  const FailureCase cases[] = {
      {"https://svc.example/", cancelled, FailedLoad::settled},
      {"https://svc.example/", refused, FailedLoad::settled},
      {"https://svc.example/", no_network, FailedLoad::offline_page},
      {"https://svc.example/", other, FailedLoad::engine_page},
      // An outside address that cannot be reached still goes out; a refused one does not.
      {"https://other.example/", no_network, FailedLoad::hand_out},
      {"https://other.example/", cancelled, FailedLoad::settled},
      {"https://blocked.example/", no_network, FailedLoad::settled},
      {"vantiro-ops-app://app.localhost/", no_network, FailedLoad::engine_page},
      {"not a url", no_network, FailedLoad::engine_page},
      // A mail or phone address the engine could not show goes out, whatever the error; one
      // stopped before its request left went out already.
      {"mailto:a@b.example", other, FailedLoad::hand_out},
      {"tel:123", refused, FailedLoad::hand_out},
      {"sms:123", no_network, FailedLoad::hand_out},
      {"mailto:a@b.example", cancelled, FailedLoad::settled},
      {"file:///etc/hostname", other, FailedLoad::engine_page},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(after_failed_load(at(c.url), c.failure, service_only), c.outcome);
  }
  // Without a handler nothing goes out.
  EXPECT_EQ(after_failed_load(at("mailto:a@b.example"), LoadFailure::other, nullptr),
            FailedLoad::settled);
}

TEST(WindowRules, OnlyTheProgramAndTheServiceEnterTheLocalOrigin) {
  const std::string_view offline =
      "vantiro-ops-app://app.localhost/?to=https%3A%2F%2Fsvc.example%2F";
  const struct {
    std::string_view target;
    std::optional<std::string_view> program_load, committed;
    bool enters;
  } cases[] = {
      {offline, offline, "https://svc.example/operator", true},  // the offline fallback
      {offline, std::nullopt, offline, true},                    // the page reloads itself
      // The service's own pages send the window there.
      {offline, "https://svc.example/operator/x", "https://svc.example/operator", true},
      {offline, std::nullopt, "https://svc.example/login", true},
      {"vantiro-ops-app://app.localhost/", std::nullopt, "https://svc.example/operator", true},
      // Pages of other origins do not.
      {offline, std::nullopt, "https://ads.example/operator", false},
      {offline, std::nullopt, "http://svc.example/operator", false},
      {offline, std::nullopt, "https://svc.example:8443/operator", false},
      {"vantiro-ops-app://other.localhost/", std::nullopt, "https://svc.example/operator", false},
      {offline, std::nullopt, std::nullopt, false},
      {"vantiro-ops-app://app.localhost/?to=https%3A%2F%2Fevil.example%2F", offline, offline,
       false},
      {"vantiro-ops-app://other.localhost/", std::nullopt, offline, false},
      {"https://svc.example/operator", std::nullopt, offline, true},  // not the local origin
      {"about:blank", std::nullopt, std::nullopt, true},
  };
  // An absent address and text that does not parse both come out as nullopt. A typing error in a
  // row would therefore silently test the case without an address.
  const auto parsed = [](std::optional<std::string_view> a) {
    return a ? at(*a) : std::optional<url::Url>{};
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_enter_local_origin(*at(c.target), parsed(c.program_load), parsed(c.committed),
                                     *at("https://svc.example/operator")),
              c.enters)
        << c.target << " loaded by the program: " << c.program_load.value_or("none")
        << ", window at " << c.committed.value_or("none");
  }
}

TEST(WindowRules, OnlyWebAddressesAreDecidedAtTheMainFrame) {
  using enum NavigationDecision;
  EXPECT_EQ(main_frame_decision(at("https://other.example/"), service_only), open_external);
  EXPECT_EQ(main_frame_decision(at("https://blocked.example/"), service_only), deny);
  EXPECT_EQ(main_frame_decision(at("https://svc.example/"), service_only), allow);
  // service_only answers open_external for mailto, so allow shows that its answer does not decide
  // here. Such an address goes out through decide_navigation or after_failed_load instead.
  EXPECT_EQ(main_frame_decision(at("mailto:a@b.example"), service_only), allow);
  EXPECT_EQ(main_frame_decision(std::nullopt, service_only), allow);
}

TEST(WindowRules, PageOriginTellsLocalPagesApart) {
  const std::string_view local = "vantiro-ops-app://app.localhost/?to=x";
  // A page counts as local only when the committed and the current address both lie in the
  // app.localhost origin; query and fragment may differ, as ?to=x and #y do. With either one
  // elsewhere, or no current address, the result is false. Every row sets committed, because the
  // loop dereferences it.
  const struct {
    std::optional<std::string_view> committed, current;
    bool local;
  } cases[] = {
      {local, "vantiro-ops-app://app.localhost/#y", true},
      {local, std::nullopt, false},
      {local, "https://svc.example/operator", false},
      {"vantiro-ops-app://other.localhost/", "vantiro-ops-app://other.localhost/", false},
      {"https://svc.example/operator", local, false},
      {"https://svc.example/operator", "https://svc.example/operator", false},
  };
  for (const auto& c : cases) {
    const auto parsed = [](std::optional<std::string_view> a) {
      return a ? at(*a) : std::optional<url::Url>{};
    };
    const PageOrigin origin = page_origin(parsed(c.committed), parsed(c.current));
    EXPECT_EQ(origin.local, c.local) << *c.committed << " / " << c.current.value_or("none");
    // The reported url follows the committed address even in rows where the current one is missing
    // or points to another origin.
    EXPECT_EQ(origin.url->href(), *c.committed);
  }
  // A known current address does not stand in for a committed one: url stays empty until something
  // is committed.
  EXPECT_FALSE(page_origin(std::nullopt, at("https://svc.example/operator")).url);
  // While the two addresses differ, both are kept apart: url still names the login page and
  // current already names the operator page.
  const PageOrigin moved =
      page_origin(at("https://svc.example/login"), at("https://svc.example/operator"));
  EXPECT_EQ(moved.url->href(), "https://svc.example/login");
  EXPECT_EQ(moved.current->href(), "https://svc.example/operator");
}

TEST(WindowRules, ResponsesThatWouldBeSavedAreTold) {
  // A response is saved when it cannot be shown or when its disposition type is neither inline nor
  // empty. The type is the text before the first semicolon, without surrounding blanks and
  // regardless of case: " InLine ; filename=a.pdf" reads as inline and is shown, while "inlinex"
  // and "inlin" match only in part and are saved.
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

TEST(WindowRules, OnlyTheServicesOwnPagesSaveWhatTheyMade) {
  const url::Url service = *at("https://svc.example/operator");
  const auto main = DownloadStart::main_frame_response;
  const auto frame = DownloadStart::frame_response;
  const auto direct = DownloadStart::direct;
  const char* const page = "https://svc.example/operator";
  // The absent value, not to be confused with the text "none" in some rows, which is a fetch
  // metadata value of its own. Beside a foreign frame the main frame's download passes with "none"
  // and is refused without a value.
  const std::optional<std::string_view> none;
  // The committed page must have the service's origin before anything else counts: with nothing
  // committed, a local page, plain http or another host, the rows are refused even where address
  // and page match.
  const struct {
    const char* what;
    const char* committed;  // nullptr: nothing committed yet
    // Missing metadata weighs differently by start: with no foreign frame a main frame response
    // without it is allowed, but a frame response is refused.
    DownloadStart start;
    const char* address;
    std::optional<std::string_view> fetch_site;
    // Matters where nothing else tells who started the download: a data address, or a main frame
    // response without metadata, is refused when this is true. A service blob still passes.
    bool foreign_frames;
    bool allowed;
  } cases[] = {
      {"main frame attachment", page, main, "https://svc.example/operator/export.csv",
       "same-origin", false, true},
      {"main frame attachment the program loaded", page, main, "https://svc.example/x.csv", "none",
       true, true},
      {"foreign frame sends the top to a service export", page, main,
       "https://svc.example/operator/export.csv", "cross-site", false, false},
      {"main frame sent to another origin's file", page, main, "https://ads.example/x.exe",
       "same-origin", false, false},
      {"main frame without metadata, no foreign frame", page, main, "https://svc.example/x.csv",
       none, false, true},
      {"main frame without metadata beside a foreign frame", page, main,
       "https://svc.example/x.csv", none, true, false},
      {"top sent to data beside a foreign frame", page, main,
       "data:application/octet-stream;base64,TVo=", none, true, false},
      {"top sent to data by the page", page, main, "data:text/csv,a", none, false, true},
      {"top sent to a service blob", page, main, "blob:https://svc.example/1", none, true, true},
      {"top sent to a foreign blob", page, main, "blob:https://ads.example/1", none, false, false},
      {"top sent to a file address", page, main, "file:///etc/passwd", none, false, false},
      {"same-origin frame", page, frame, "https://svc.example/operator/x.pdf", "same-origin", false,
       true},
      {"foreign frame sent to a service file", page, frame, "https://svc.example/operator/x.pdf",
       "cross-site", false, false},
      {"foreign frame's own file", page, frame, "https://ads.example/x", "same-origin", false,
       false},
      {"frame response without metadata", page, frame, "https://svc.example/x", none, false, false},
      {"service blob", page, direct, "blob:https://svc.example/1-2-3", none, true, true},
      {"foreign blob", page, direct, "blob:https://ads.example/1-2-3", none, false, false},
      {"blob of another port", page, direct, "blob:https://svc.example:8443/1", none, false, false},
      {"data, no foreign frame", page, direct, "data:text/csv,a;b", none, false, true},
      {"data beside a foreign frame", page, direct, "data:text/csv,a", none, true, false},
      {"service link with download", page, direct, "https://svc.example/files/r.pdf", none, false,
       true},
      {"foreign link with download", page, direct, "https://ads.example/r.pdf", none, false, false},
      {"file address", page, direct, "file:///etc/passwd", none, false, false},
      {"a foreign image", page, direct, "https://cdn.example/logo.png", none, false, false},
      {"nothing committed", nullptr, main, "https://svc.example/operator/x", "none", false, false},
      {"local page", "vantiro-ops-app://app.localhost/offline.html", main,
       "https://svc.example/operator/x", "none", false, false},
      {"plain http of the service host", "http://svc.example/operator", main,
       "http://svc.example/operator/x", none, false, false},
      {"another host's page", "https://ads.example/", main, "https://ads.example/x", "same-origin",
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DownloadRequest request{c.start, *at(c.address), c.fetch_site, c.foreign_frames};
    // The null check has to come before at(), because making a string_view from a null pointer is
    // undefined.
    EXPECT_EQ(may_download(c.committed ? at(c.committed) : std::nullopt, service, request),
              c.allowed);
  }
}

}  // namespace
}  // namespace vt::shell
