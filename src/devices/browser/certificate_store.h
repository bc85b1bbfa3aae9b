// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The server's certificate, made on first use and kept: the phone's browser remembers the user's
// choice to trust it per host and certificate, so a new one means a new warning. An EC P-256
// key (mode 0600) and a self-signed certificate signed with SHA-256, valid for at most 825 days
// (the longest that phones accept), for server authentication only, naming the PC's LAN
// addresses and its NAME.local. It is made again only when the address in use is not in it,
// when it has expired, or when its key cannot be read.

#include <ctime>
#include <string>
#include <vector>

namespace quorvex {

inline constexpr int kCertificateDays = 825;

struct CertificateFiles {
  std::string certificate;  // PEM
  std::string key;          // PEM, mode 0600
};

enum class CertificateMade {
  kKept,   // the certificate on disk serves
  kFirst,  // there was none
  kRemade  // there was one, but it could not serve: the phone warns once more
};

struct CertificateResult {
  CertificateMade made = CertificateMade::kKept;
  std::string fingerprint;  // SHA-256 of the certificate, "AB:CD:...", empty on error
  std::string error;        // why none could be made or saved
};

// Keeps or makes the certificate at `files` for serving on `address_in_use`. A new one names
// `addresses` (IPv4 or IPv6 literals) and `dns_names`.
CertificateResult EnsureCertificate(const CertificateFiles& files,
                                    const std::string& address_in_use,
                                    const std::vector<std::string>& addresses,
                                    const std::vector<std::string>& dns_names, std::time_t now);

}  // namespace quorvex
