/*
 * Looks up, stores and removes named text secrets through libsecret, or answers as if no service
 * existed when built without it. Each operation first checks for a session bus, then makes a
 * blocking call that finds the item by its single "item" attribute. Failures end in one shared
 * logger and come back as Unavailable or false, never as an exception of their own.
 */
#include "platform/storage/secret_service.h"

#include <cstdlib>

#include "platform/core/log.h"

#if BG_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace bg::secret_service {

#if BG_HAVE_LIBSECRET

namespace {

// Lookup, Store and Clear must share this schema, since an item is matched by it and its
// attribute. The attributes left zeroed end the list.
const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.bubblegrove.Credentials";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "item";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

// Logs a failure once (its message names the service, never a secret) and frees it.
void Note(GError* error, const char* what) {
  // Callers pass their error on unchecked, so null means success. Only the first failure of the
  // process is logged, but each error is freed.
  if (!error) return;
  static bool told = false;
  if (!told) {
    told = true;
    Log::Info(std::string("secret service: ") + what + ": " + (error->message ? error->message : "failed") +
              "; the key stays in its file");
  }
  g_error_free(error);
}

}  // namespace

bool Reachable() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus && *bus;
}

// `secret` is written only on Found, and must then not be null.
Result Lookup(std::string_view item, std::string* secret) {
  if (!Reachable()) return Result::Unavailable;
  // The C calls need zero-terminated text, which a string_view does not promise.
  const std::string name(item);
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "item", name.c_str(), nullptr);
  // A null result alone is ambiguous: with an error the service failed, without one the item does
  // not exist.
  if (error) {
    Note(error, "cannot be read");
    return Result::Unavailable;
  }
  if (!found) return Result::Missing;
  *secret = found;
  // The text came from libsecret, whose own free function also wipes it; the caller's copy is
  // already made.
  secret_password_free(found);
  return Result::Found;
}

bool Store(std::string_view item, std::string_view label, std::string_view secret) {
  if (!Reachable()) return false;
  const std::string name(item), text(label), value(secret);
  GError* error = nullptr;
  const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, text.c_str(), value.c_str(),
                                                 nullptr, &error, "item", name.c_str(), nullptr);
  Note(error, "cannot take the key");
  return ok;
}

bool Clear(std::string_view item) {
  if (!Reachable()) return false;
  const std::string name(item);
  GError* error = nullptr;
  // False without an error means that no item matched.
  const gboolean ok = secret_password_clear_sync(Schema(), nullptr, &error, "item", name.c_str(), nullptr);
  Note(error, "cannot forget the key");
  return ok;
}

#else

bool Reachable() { return false; }
Result Lookup(std::string_view, std::string*) { return Result::Unavailable; }
bool Store(std::string_view, std::string_view, std::string_view) { return false; }
bool Clear(std::string_view) { return false; }

#endif

}  // namespace bg::secret_service
