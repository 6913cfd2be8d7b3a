/*
 * Encrypts and decrypts stored passwords with AES-256-GCM, using a key read from a file. Each
 * operation runs through a GcmPass of its own: the constructor feeds in key, nonce and owner,
 * Transform handles the password, and the tag is made or compared last. The stored form is nonce,
 * encrypted bytes and tag in a row, without any length fields.
 */
#include "providers/sqlite/password_cipher.h"

#include <memory>

#include <openssl/evp.h>

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "platform/file.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

enum class Direction { Decrypt = 0, Encrypt = 1 };

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

void Check(int openssl_result) {
  if (openssl_result != 1) throw Exception("The password cipher failed");
}

/// One message through AES-256-GCM, authenticated together with the name of its owner.
class GcmPass {
 public:
  GcmPass(Direction direction, std::string_view key, std::string_view nonce, std::string_view owner) {
    Check(context_ != nullptr);
    // The nonce length is not set because 12 bytes is GCM's default; another kNonceSize would need
    // an extra control call before the nonce is given.
    Check(EVP_CipherInit_ex(context_.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce),
                            static_cast<int>(direction)));
    // Without an output buffer OpenSSL takes the input as authenticated data only. It has to come
    // before the password.
    Update(owner, nullptr);
  }

  std::string Transform(std::string_view input) {
    std::string output(input.size(), '\0');
    if (!input.empty()) Update(input, reinterpret_cast<unsigned char*>(output.data()));
    return output;
  }

  // The tag exists only after the final step, so Transform must be done by then, and the pass is
  // used up afterwards.
  std::string MakeTag() {
    std::string tag(kTagSize, '\0');
    Check(Finish());
    Check(EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()));
    return tag;
  }

  // The expected tag must be set before the final step, which does the comparison. A mismatch is
  // an ordinary false, not an exception.
  bool HasTag(std::string tag) {
    Check(EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()));
    return Finish() == 1;
  }

 private:
  void Update(std::string_view input, unsigned char* output) {
    int length = 0;
    Check(EVP_CipherUpdate(context_.get(), output, &length, Bytes(input), static_cast<int>(input.size())));
  }

  // GCM holds no bytes back, so there is no last block to write.
  int Finish() {
    unsigned char nothing = 0;
    int length = 0;
    return EVP_CipherFinal_ex(context_.get(), &nothing, &length);
  }

  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context_{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
};

// Lower case matches the tables, whose names ignore case: "Acme" and "Ann" give "acme/ann",
// however they were typed.
std::string OwnerName(std::string_view postoffice, std::string_view mailbox) {
  return ToLower(Concat(postoffice, "/", mailbox));
}

}  // namespace

std::string PasswordCipher::NewKey() { return RandomBytes(kKeySize); }

std::optional<PasswordCipher> PasswordCipher::FromKeyFile(const std::string& path) {
  // Asking for 33 bytes keeps a file that is too long from passing as a 32-byte key.
  std::string key = ReadFile(path, kKeySize + 1).value_or("");
  if (key.size() != kKeySize) return std::nullopt;
  return PasswordCipher(std::move(key));
}

std::string PasswordCipher::Encrypt(std::string_view password, std::string_view postoffice,
                                    std::string_view mailbox) const {
  const std::string nonce = RandomBytes(kNonceSize);
  GcmPass pass(Direction::Encrypt, key_, nonce, OwnerName(postoffice, mailbox));
  // A statement of its own, because the arguments of Concat have no fixed order and the tag must
  // come after the encryption.
  const std::string encrypted = pass.Transform(password);
  return Concat(nonce, encrypted, pass.MakeTag());
}

std::optional<std::string> PasswordCipher::Decrypt(std::string_view stored, std::string_view postoffice,
                                                   std::string_view mailbox) const {
  // The shortest valid value is 12 + 16 = 28 bytes, an empty password; anything shorter would make
  // the subtractions below wrap around.
  if (stored.size() < kNonceSize + kTagSize) return std::nullopt;
  const size_t tag_start = stored.size() - kTagSize;

  GcmPass pass(Direction::Decrypt, key_, stored.substr(0, kNonceSize), OwnerName(postoffice, mailbox));
  // For 36 stored bytes the tag starts at 20, and bytes 12 to 19 are the password. The result
  // stays unauthenticated until HasTag agrees, so it must not be used before.
  std::string password = pass.Transform(stored.substr(kNonceSize, tag_start - kNonceSize));
  if (!pass.HasTag(std::string(stored.substr(tag_start)))) return std::nullopt;
  return password;
}

}  // namespace ombrelin
