// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/pairing.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "devices/browser/private_file.h"

namespace quorvex {
namespace {

constexpr size_t kTokenBytes = 16;
constexpr size_t kSecretBytes = 32;

std::string Sha256(std::string_view text) {
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

bool SameHash(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (const char c : hex.substr(i, 2)) {
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= c - '0';
      else if (c >= 'a' && c <= 'f')
        value |= c - 'a' + 10;
      else
        return std::nullopt;
    }
    bytes += static_cast<char>(value);
  }
  return bytes;
}

}  // namespace

std::string RandomHex(size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
    throw std::runtime_error("no random bytes from OpenSSL");
  return Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), count));
}

Pairing::Pairing(Clock& clock, std::string hash_path)
    : clock_(clock), hash_path_(std::move(hash_path)) {
  std::ifstream file(hash_path_);
  std::string line;
  if (std::getline(file, line)) {
    auto hash = FromHex(line);
    if (hash && hash->size() == SHA256_DIGEST_LENGTH) secret_hash_ = std::move(hash);
  }
}

std::string Pairing::NewToken() {
  std::string token = RandomHex(kTokenBytes);
  token_hash_ = Sha256(token);
  token_made_ = clock_.Ticks();
  token_used_ = false;
  return token;
}

bool Pairing::TokenFresh() {
  return token_hash_ && !token_used_ && clock_.Ticks() - token_made_ < kTokenLifeMs;
}

AdmissionResult Pairing::Admit(std::string_view credential) {
  AdmissionResult result;
  const std::string hash = Sha256(credential);
  if (secret_hash_ && SameHash(hash, *secret_hash_)) {
    result.admission = Admission::kKnownPhone;
  } else if (token_hash_ && SameHash(hash, *token_hash_)) {
    if (token_used_) {
      result.admission = Admission::kOtherPhone;
    } else if (clock_.Ticks() - token_made_ >= kTokenLifeMs) {
      result.admission = Admission::kExpired;
    } else {
      std::string secret = RandomHex(kSecretBytes);
      const std::string secret_hash = Sha256(secret);
      save_error_ = SavePrivateFile(hash_path_, Hex(secret_hash) + "\n");
      if (save_error_.empty()) {
        token_used_ = true;
        secret_hash_ = secret_hash;
        result.admission = Admission::kNewPhone;
        result.secret = std::move(secret);
      }
    }
  }
  return result;
}

void Pairing::Forget() {
  secret_hash_.reset();
  save_error_.clear();
  if (std::remove(hash_path_.c_str()) != 0 && errno != ENOENT)
    save_error_ = "Cannot remove " + hash_path_ + ": " + std::generic_category().message(errno);
}

}  // namespace quorvex
