// The credential store on the Secret Service (GNOME Keyring, KWallet) through libsecret.
#pragma once

#include "shell/facilities/credentials.hpp"

namespace vt::shell::gtk {

// Items carry the attributes "service" and "account"; storing again replaces the item.
// Every call is asynchronous: an unlock prompt never blocks the main loop.
class SecretStore : public CredentialStore {
 public:
  void read(std::string service, std::string account,
            std::function<void(std::expected<std::string, CredentialError>)> done) override;
  void write(std::string service, std::string account, std::string secret,
             std::function<void(std::expected<void, std::string>)> done) override;
};

}  // namespace vt::shell::gtk
