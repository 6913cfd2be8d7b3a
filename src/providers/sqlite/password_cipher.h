// Passwords as they are stored. Digest authentication needs the password itself, for a realm that varies, so they are
// encrypted (AES-256-GCM) and not hashed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ombrelin {

/// Any thread may use one.
class PasswordCipher {
 public:
  /// A new random key, as the key file holds it.
  static std::string NewKey();

  /// The cipher for a key file; none when the file is missing or does not hold a key.
  static std::optional<PasswordCipher> FromKeyFile(const std::string& path);

  /// A random nonce, the encrypted password and its tag. It decrypts only for the same mailbox, so a stored password
  /// cannot be moved to another login.
  std::string Encrypt(std::string_view password, std::string_view postoffice, std::string_view mailbox) const;

  /// The password; none when the key or the mailbox is another, or the bytes were changed.
  std::optional<std::string> Decrypt(std::string_view stored, std::string_view postoffice,
                                     std::string_view mailbox) const;

 private:
  explicit PasswordCipher(std::string key) : key_(std::move(key)) {}

  std::string key_;
};

}  // namespace ombrelin
