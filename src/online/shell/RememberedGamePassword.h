#pragma once
// The remembered game password: sealed with AES-GCM under one key that lives in the Android keystore and never
// leaves it, bound to the server host and the account (both lower-cased) as associated data, and kept in the
// preferences as Base64 of nonce, ciphertext and tag. Without a keystore (the desktop build) nothing can be
// protected, so only the login is remembered. Static; main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SecretBytes.h"
#include "platform/prefs/Preferences.h"

namespace Kelvox::Network {

class RememberedGamePassword {
 public:
  // Preference keys: the account name as typed and trimmed, in plain text, and the protected password.
  static constexpr std::string_view LoginKey = "Kelvox.RememberedLogin";
  static constexpr std::string_view PasswordKey = "Kelvox.RememberedPassword";
  // The one keystore key for every account and host; created on the first save, never deleted.
  static constexpr std::string_view KeyAlias = "mzlmge.yowuyqfwoy-tfwbielg";
  static constexpr size_t NonceSize = 12;
  static constexpr size_t TagSize = 16;
  static constexpr std::string_view SaveFailed = "Could not save the remembered game password.";

  RememberedGamePassword() = delete;

  // Base64 of Transform(password, Context(host, account), encrypt); null, with the warning SaveFailed, when the
  // keystore is missing or refuses, or the cipher fails. The password is read in place, never copied in the clear.
  static std::optional<std::string> Protect(const Platform::SecretBytes& password, std::string_view host,
                                            std::string_view account);
  // The password saved for this host and account, or empty bytes, silently, for an empty text, malformed Base64,
  // no key, too few bytes, another host or account, a changed byte, or a plaintext that is not UTF-8.
  static Platform::SecretBytes Unprotect(std::string_view saved, std::string_view host, std::string_view account);
  // The associated data: the host lower-cased, a line feed, the account lower-cased (culture-free).
  static std::vector<uint8_t> Context(std::string_view host, std::string_view account);
  // The keystore work: encrypting creates the key when it is missing and gives nonce + ciphertext + tag;
  // decrypting gives the plaintext, or null when no key exists yet or the data is shorter than a nonce and a tag.
  // Keystore and cipher failures (a tag mismatch included) are Platform::Error.
  static std::optional<Platform::SecretBytes> Transform(std::span<const uint8_t> data,
                                                        std::span<const uint8_t> context, bool encrypt);

  // What a successful login with "remember" on leaves in the store: the account under LoginKey, the protected
  // password under PasswordKey or, when it cannot be protected, no PasswordKey; then the store is saved.
  static void Store(Platform::Preferences& preferences, std::string_view account, std::string_view host,
                    const Platform::SecretBytes& password);
  // The password to fill in for the login field's text: nothing when its trimmed text is not exactly the stored
  // login (case counts, although the associated data ignores it); else Unprotect of the stored password for the
  // host and that login, which may be empty.
  static std::optional<Platform::SecretBytes> Recall(const Platform::Preferences& preferences, std::string_view host,
                                                     std::string_view loginField);
};

}  // namespace Kelvox::Network
