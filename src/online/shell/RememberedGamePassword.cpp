/*
 * Seals the game password for storage and opens it again for the login field. Store goes through
 * Protect and Recall through Unprotect; both meet in Transform, the one place that uses the
 * keystore, and both build the same Context, without which a sealed value does not open.
 * Platform::Error from the keystore, cipher or decoder is caught in Protect and Unprotect, so a
 * failure there costs the player only the remembered password.
 */
#include "online/shell/RememberedGamePassword.h"

#include "platform/android/AndroidBridge.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/crypto/AesGcm.h"
#include "platform/scene/Runtime.h"
#include "platform/text/Base64.h"
#include "platform/text/LowerCase.h"
#include "platform/text/Utf8.h"
#include "platform/text/WhiteSpace.h"

namespace Kelvox::Network {

namespace {

using Platform::GcmSealed;
using Platform::SecretBytes;

// Callers size and split stored data by these constants, so they must match the cipher's own
// layout.
static_assert(RememberedGamePassword::NonceSize == GcmSealed::kNonceSize);
static_assert(RememberedGamePassword::TagSize == GcmSealed::kTagSize);

Platform::KeyStore& Keys() { return Platform::Runtime::Current().Get<Platform::AndroidBridge>().Keys(); }

std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::vector<uint8_t> RememberedGamePassword::Context(std::string_view host, std::string_view account) {
  // The line feed keeps the two parts apart: host "HostA" with account "Bob" gives "hosta", a line
  // feed, "bob". Changing this format makes passwords already saved unreadable.
  const std::string text = Platform::Text::ToLowerInvariant(host) + "\n" + Platform::Text::ToLowerInvariant(account);
  const auto bytes = BytesOf(text);
  return {bytes.begin(), bytes.end()};
}

std::optional<SecretBytes> RememberedGamePassword::Transform(std::span<const uint8_t> data,
                                                             std::span<const uint8_t> context, bool encrypt) {
  Platform::KeyStore& keys = Keys();
  if (encrypt) {
    if (!keys.ContainsAlias(KeyAlias)) keys.CreateAesGcmKey(KeyAlias);
    // An 8-byte password becomes 12 + 8 + 16 = 36 bytes here, which Protect turns into 48 Base64
    // characters.
    return SecretBytes(keys.Seal(KeyAlias, data, context).Join());
  }
  // Checked before Split: 27 bytes are refused, while 28 pass as a nonce and tag around an empty
  // plaintext. Opening never creates a key, since a new one could not open old data.
  if (!keys.ContainsAlias(KeyAlias) || data.size() < NonceSize + TagSize) return std::nullopt;
  return keys.Open(KeyAlias, GcmSealed::Split(data), context);
}

std::optional<std::string> RememberedGamePassword::Protect(const SecretBytes& password, std::string_view host,
                                                           std::string_view account) {
  try {
    const std::optional<SecretBytes> sealed = Transform(password.Data(), Context(host, account), true);
    if (sealed) return Platform::Text::Base64Encode(sealed->Data());
  } catch (const Platform::Error&) {
    // What failed is not said: the message of a keystore failure is no business of the log.
  }
  Platform::Log::Warning(SaveFailed);
  return std::nullopt;
}

SecretBytes RememberedGamePassword::Unprotect(std::string_view saved, std::string_view host,
                                              std::string_view account) {
  if (saved.empty()) return {};
  try {
    const SecretBytes bytes = Platform::Text::Base64DecodeSecret(saved);
    std::optional<SecretBytes> plain = Transform(bytes.Data(), Context(host, account), false);
    if (plain && Platform::Text::IsWellFormedUtf8(plain->View())) return std::move(*plain);
  } catch (const Platform::Error&) {
    // Nothing remembered, as far as the player can tell; a stored value that does not open is not worth a line.
  }
  return {};
}

void RememberedGamePassword::Store(Platform::Preferences& preferences, std::string_view account,
                                   std::string_view host, const SecretBytes& password) {
  const std::optional<std::string> protectedText = Protect(password, host, account);
  preferences.SetString(LoginKey, account);
  if (protectedText) {
    preferences.SetString(PasswordKey, *protectedText);
  } else {
    // Removes the previous password, which would otherwise stay beside the login just written.
    preferences.DeleteKey(PasswordKey);
  }
  preferences.Save();
}

std::optional<SecretBytes> RememberedGamePassword::Recall(const Platform::Preferences& preferences,
                                                          std::string_view host, std::string_view loginField) {
  // Context does not trim, so the trimmed login is used both for the comparison and for opening
  // the password.
  const std::string_view login = Platform::Text::TrimWhiteSpace(loginField);
  if (login != preferences.GetString(LoginKey).value_or("")) return std::nullopt;
  return Unprotect(preferences.GetString(PasswordKey).value_or(""), host, login);
}

}  // namespace Kelvox::Network
