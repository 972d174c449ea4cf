// The desktop's credential store: one secret text per (service, account).
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace vt::shell {

struct CredentialError {
  bool no_entry = false;  // the entry does not exist (as opposed to a failure)
  std::string text;       // display text; never contains the secret
};

// Asynchronous, so a keyring that has to be unlocked never blocks the window. Completions
// run on the main thread.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual void read(std::string service, std::string account,
                    std::function<void(std::expected<std::string, CredentialError>)> done) = 0;
  virtual void write(std::string service, std::string account, std::string secret,
                     std::function<void(std::expected<void, std::string>)> done) = 0;
};

}  // namespace vt::shell
