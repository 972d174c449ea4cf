#include "shell/gtk/secret_store.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <memory>

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {"com.morlund.vantiro.ops.Credential",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Without a reachable service the store cannot be used at all; anything else is a failure
// of the store itself.
std::string display_text(const GError* error) {
  if (!error) return "Platform secure storage failure: unknown error";
  if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) {
      return std::string("Couldn't access platform secure storage: ") + error->message;
    }
  }
  return std::string("Platform secure storage failure: ") + error->message;
}

struct ReadJob {
  std::string service, account;
  std::function<void(std::expected<std::string, CredentialError>)> done;
};

struct WriteJob {
  std::function<void(std::expected<void, std::string>)> done;
};

// The table owns copies of the values: libsecret keeps a reference to it past the call that
// takes it (until the service is connected), so it must not point into the caller's strings.
GHashTablePtr attributes(const std::string& service, const std::string& account) {
  GHashTablePtr a(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free));
  g_hash_table_insert(a.get(), const_cast<char*>("service"), g_strdup(service.c_str()));
  g_hash_table_insert(a.get(), const_cast<char*>("account"), g_strdup(account.c_str()));
  return a;
}

// Wipes the memory before freeing it.
using SecretPtr = Handle<gchar, secret_password_free>;

// A lookup that found nothing may also mean a locked keyring whose unlock was dismissed.
// Searching without unlocking tells the two apart.
void on_search(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ReadJob> job(static_cast<ReadJob*>(data));
  GError* raw = nullptr;
  GObjectListPtr items(secret_service_search_finish(SECRET_SERVICE(source), result, &raw));
  GErrorPtr error(raw);
  bool locked = false;
  for (GList* i = items.get(); i; i = i->next)
    locked |= secret_item_get_locked(SECRET_ITEM(i->data));
  items.reset();
  if (error) return job->done(std::unexpected(CredentialError{false, display_text(error.get())}));
  if (locked) {
    return job->done(std::unexpected(
        CredentialError{false, "Couldn't access platform secure storage: the keyring is locked"}));
  }
  job->done(std::unexpected(CredentialError{true, "No matching entry found in secure storage"}));
}

void on_service(GObject*, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<ReadJob*>(data);
  GError* raw = nullptr;
  GObjectPtr<SecretService> service(secret_service_get_finish(result, &raw));
  GErrorPtr error(raw);
  if (!service) {
    std::unique_ptr<ReadJob> owned(job);
    return owned->done(std::unexpected(CredentialError{false, display_text(error.get())}));
  }
  secret_service_search(service.get(), schema(), attributes(job->service, job->account).get(),
                        SECRET_SEARCH_ALL, nullptr, on_search, job);
}

void on_lookup(GObject*, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<ReadJob*>(data);
  GError* raw = nullptr;
  SecretPtr secret(secret_password_lookup_finish(result, &raw));
  GErrorPtr error(raw);
  if (error) {
    std::unique_ptr<ReadJob> owned(job);
    return owned->done(std::unexpected(CredentialError{false, display_text(error.get())}));
  }
  if (!secret) {
    // SECRET_SERVICE_NONE: loading collections here trips an assertion without a service.
    return secret_service_get(SECRET_SERVICE_NONE, nullptr, on_service, job);
  }
  std::unique_ptr<ReadJob> owned(job);
  const bool text = g_utf8_validate(secret.get(), -1, nullptr);
  std::string value = text ? std::string(secret.get()) : std::string();
  secret.reset();
  if (!text)
    return owned->done(std::unexpected(CredentialError{false, "Data is not UTF-8 encoded"}));
  owned->done(std::move(value));
}

void on_store(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<WriteJob> job(static_cast<WriteJob*>(data));
  GError* raw = nullptr;
  const bool stored = secret_password_store_finish(result, &raw);
  GErrorPtr error(raw);
  if (!stored) return job->done(std::unexpected(display_text(error.get())));
  job->done({});
}

}  // namespace

void SecretStore::read(std::string service, std::string account,
                       std::function<void(std::expected<std::string, CredentialError>)> done) {
  auto* job = new ReadJob{std::move(service), std::move(account), std::move(done)};
  secret_password_lookupv(schema(), attributes(job->service, job->account).get(), nullptr,
                          on_lookup, job);
}

void SecretStore::write(std::string service, std::string account, std::string secret,
                        std::function<void(std::expected<void, std::string>)> done) {
  auto* job = new WriteJob{std::move(done)};
  const std::string label = service + " (" + account + ")";
  secret_password_storev(schema(), attributes(service, account).get(), SECRET_COLLECTION_DEFAULT,
                         label.c_str(), secret.c_str(), nullptr, on_store, job);
  // Do not keep a copy of the secret around longer than the call.
  std::fill(secret.begin(), secret.end(), '\0');
}

}  // namespace vt::shell::gtk
