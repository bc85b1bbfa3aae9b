// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Who may drive the PC through its browser. "Pair a phone" makes a token of 128 random bits that
// the QR code carries in the URL's fragment; it admits one phone during five minutes. The phone
// that pairs gets a secret of its own for reconnecting, kept by its page; the PC keeps only the
// secret's SHA-256 hash, in a file only its user can read, so a copy of the PC's folder cannot
// pose as the phone. Credentials are compared as hashes in constant time. Neither the token nor
// the secret is ever put into a text that leaves this object except the URL and the page's
// answer; callers must not log them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace quorvex {

inline constexpr uint32_t kTokenLifeMs = 5 * 60 * 1000;

enum class Admission {
  kNewPhone,    // the token: a new secret was made, the phone replaces any paired before
  kKnownPhone,  // the paired phone's secret
  kOtherPhone,  // the token again, after a phone paired with it
  kExpired,     // the token, after its five minutes
  kRefused,     // anything else
};

struct AdmissionResult {
  Admission admission = Admission::kRefused;
  std::string secret;  // the new phone's secret, for kNewPhone only
};

class Pairing {
 public:
  // `hash_path` holds the paired phone's secret hash; its folder is made on the first pairing.
  Pairing(Clock& clock, std::string hash_path);

  // Starts a pairing: a new token, good from now for kTokenLifeMs. Returns the token.
  std::string NewToken();
  // Whether a token is out and still fresh.
  bool TokenFresh();
  // Judges a credential as the page sent it. A kNewPhone result saves the new secret's hash; a
  // save that fails makes it kRefused, with the reason in `save_error`.
  AdmissionResult Admit(std::string_view credential);
  bool HasPhone() const { return secret_hash_.has_value(); }
  // Drops the paired phone: its secret no longer admits it, and its hash file goes.
  void Forget();
  // Why the last save or removal of the hash file failed, empty when it did not.
  const std::string& SaveError() const { return save_error_; }

 private:
  Clock& clock_;
  std::string hash_path_;
  std::optional<std::string> token_hash_;  // raw SHA-256 of the token
  uint32_t token_made_ = 0;
  bool token_used_ = false;
  std::optional<std::string> secret_hash_;  // raw SHA-256 of the phone's secret
  std::string save_error_;
};

// Hex of `count` random bytes from OpenSSL's generator.
std::string RandomHex(size_t count);

}  // namespace quorvex
