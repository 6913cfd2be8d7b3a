/*
 * Wraps OpenSSL for the MD5 sums of Digest logins, for digests keyed with a random key of this
 * process, and for comparing secrets. The key is made at the first KeyedDigest call and lives on
 * only in the HMAC state, so digests from one run mean nothing to the next. A failing digest call
 * ends in an exception, not in an empty digest.
 */
#include "access/digests.h"

#include <memory>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr size_t kMd5Size = 16;
constexpr size_t kSha256Size = 32;

unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

std::string GetMD5String(std::string_view text) {
  std::string digest(kMd5Size, '\0');
  if (!EVP_Digest(text.data(), text.size(), Bytes(digest), nullptr, EVP_md5(), nullptr)) {
    throw Exception("MD5 is not available");
  }
  // Lower case matters, because the Digest login hashes this text again.
  return ToLower(ConvertBinaryToHexString(digest));
}

// Fetching the algorithm and hashing the key are most of the cost of one short digest, so both are done once, and
// each call starts from a copy of the keyed state.
std::string KeyedDigest(std::string_view text) {
  static const std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> keyed = [] {
    const std::string key = RandomBytes(kSha256Size);
    // The context keeps its own reference to the algorithm, so this one may be released when the
    // lambda returns.
    const std::unique_ptr<EVP_MAC, void (*)(EVP_MAC*)> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
    std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> context(hmac ? EVP_MAC_CTX_new(hmac.get()) : nullptr,
                                                                 EVP_MAC_CTX_free);
    char digest_name[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string("digest", digest_name, 0), OSSL_PARAM_END};
    if (context &&
        !EVP_MAC_init(context.get(), reinterpret_cast<const unsigned char*>(key.data()), key.size(), parameters)) {
      // The null context is kept for good: each later call then throws instead of trying the setup
      // again.
      context.reset();
    }
    return context;
  }();
  const std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> context(keyed ? EVP_MAC_CTX_dup(keyed.get()) : nullptr,
                                                                     EVP_MAC_CTX_free);
  std::string digest(kSha256Size, '\0');
  size_t length = 0;
  if (!context || !EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size()) ||
      !EVP_MAC_final(context.get(), Bytes(digest), &length, digest.size()) || length != kSha256Size) {
    throw Exception("HMAC-SHA-256 is not available");
  }
  return digest;
}

bool SecretsAreEqual(std::string_view a, std::string_view b) {
  // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace ombrelin
