// An in-memory credential store whose completions can be held back, so tests decide when
// an asynchronous read or write finishes.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "shell/facilities/credentials.hpp"

namespace vt::fakes {

class FakeCredentialStore : public shell::CredentialStore {
 public:
  // (service, account) to secret.
  std::map<std::pair<std::string, std::string>, std::string> entries;
  // Non-empty: reads or writes fail with this text.
  std::string fail_read;
  std::string fail_write;
  // True: completions wait in `pending` until run_pending().
  bool defer = false;
  std::deque<std::function<void()>> pending;
  int reads = 0;
  int writes = 0;

  void read(std::string service, std::string account,
            std::function<void(std::expected<std::string, shell::CredentialError>)> done) override {
    ++reads;
    finish([this, key = std::pair(std::move(service), std::move(account)), done = std::move(done)] {
      if (!fail_read.empty())
        return done(std::unexpected(shell::CredentialError{false, fail_read}));
      auto it = entries.find(key);
      if (it == entries.end()) {
        return done(std::unexpected(
            shell::CredentialError{true, "No matching entry found in secure storage"}));
      }
      done(it->second);
    });
  }

  void write(std::string service, std::string account, std::string secret,
             std::function<void(std::expected<void, std::string>)> done) override {
    ++writes;
    finish([this, key = std::pair(std::move(service), std::move(account)),
            secret = std::move(secret), done = std::move(done)] {
      if (!fail_write.empty()) return done(std::unexpected(fail_write));
      entries[key] = secret;
      done({});
    });
  }

  // Runs held-back completions, including those they start, until none is left.
  void run_pending() {
    while (!pending.empty()) {
      auto next = std::move(pending.front());
      pending.pop_front();
      next();
    }
  }

 private:
  void finish(std::function<void()> completion) {
    if (defer) {
      pending.push_back(std::move(completion));
    } else {
      completion();
    }
  }
};

}  // namespace vt::fakes
