#include "runtime/sha256.h"

#include <algorithm>
#include <new>

#ifdef __APPLE__
#include <CommonCrypto/CommonDigest.h>
#else
#include <openssl/evp.h>
#endif

namespace k7z {

#ifdef __APPLE__

struct Sha256::State {
  State() { CC_SHA256_Init(&context); }

  CC_SHA256_CTX context;
};

Sha256& Sha256::update(ByteSpan bytes) {
  // The length of one call is 32 bits wide.
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = std::min<size_t>(bytes.size() - at, size_t{1} << 30);
    CC_SHA256_Update(&state_->context, bytes.data() + at, static_cast<CC_LONG>(length));
    at += length;
  }
  return *this;
}

Sha256::Digest Sha256::finish() const {
  CC_SHA256_CTX copy = state_->context;
  Digest digest;
  CC_SHA256_Final(digest.data(), &copy);
  return digest;
}

#else

namespace {

void check(int succeeded) {
  if (!succeeded) throw std::bad_alloc();
}

}  // namespace

struct Sha256::State {
  State() : context(EVP_MD_CTX_new()) {
    if (!context) throw std::bad_alloc();
    if (!EVP_DigestInit_ex(context, EVP_sha256(), nullptr)) {
      EVP_MD_CTX_free(context);
      throw std::bad_alloc();
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { EVP_MD_CTX_free(context); }

  EVP_MD_CTX* context;
};

Sha256& Sha256::update(ByteSpan bytes) {
  check(EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()));
  return *this;
}

Sha256::Digest Sha256::finish() const {
  // Finishing ends a context, so it finishes a copy, and more may be given after.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> copy(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  check(copy != nullptr && EVP_MD_CTX_copy_ex(copy.get(), state_->context));
  Digest digest;
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(copy.get(), digest.data(), &length) && length == digest.size());
  return digest;
}

#endif

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

namespace {

// The cryptography library sets up its tables, and caches what it looks up, on its first digest, and keeps them for
// the life of the process. A digest as the library is loaded puts them there before a host's first clip, and not
// among the memory that a clip holds.
[[maybe_unused]] const bool kReady = [] {
  try {
    Sha256().finish();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}();

}  // namespace

}  // namespace k7z
