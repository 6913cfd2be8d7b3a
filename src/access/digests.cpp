#include "access/digests.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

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
  return ToLower(ConvertBinaryToHexString(digest));
}

std::string KeyedDigest(std::string_view text) {
  static const std::string key = RandomBytes(kSha256Size);
  std::string digest(kSha256Size, '\0');
  if (!HMAC(EVP_sha256(), key.data(), kSha256Size, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
            Bytes(digest), nullptr)) {
    throw Exception("HMAC-SHA-256 is not available");
  }
  return digest;
}

bool SecretsAreEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace ombrelin
