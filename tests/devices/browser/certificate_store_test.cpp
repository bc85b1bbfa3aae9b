// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/certificate_store.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "support/temp_dir.h"

namespace quorvex {
namespace {

constexpr std::time_t kNow = 1'800'000'000;  // 2027
constexpr std::time_t kDay = 24 * 60 * 60;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
std::unique_ptr<X509, X509Free> Load(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return nullptr;
  X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  return std::unique_ptr<X509, X509Free>(cert);
}

mode_t Mode(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

struct CertificateTest : ::testing::Test {
  TempDir dir;
  CertificateFiles files{dir.File("quorvex/phone.crt"), dir.File("quorvex/phone.key")};
  CertificateResult Ensure(const std::string& in_use, std::time_t now = kNow) {
    return EnsureCertificate(files, in_use, {"127.0.0.7", "127.0.0.8"}, {"desk.local"}, now);
  }
};

TEST_F(CertificateTest, MadeOnFirstUseForServingOnTheLanOnly) {
  const CertificateResult made = Ensure("127.0.0.7");
  ASSERT_TRUE(made.error.empty()) << made.error;
  EXPECT_EQ(made.made, CertificateMade::kFirst);
  EXPECT_EQ(Mode(files.key), 0600u);
  EXPECT_EQ(Mode(files.certificate), 0644u);
  const auto cert = Load(files.certificate);
  ASSERT_TRUE(cert);

  // An EC P-256 key, signed with SHA-256.
  EVP_PKEY* key = X509_get0_pubkey(cert.get());
  ASSERT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_EC);
  char group[64] = {};
  EVP_PKEY_get_group_name(key, group, sizeof group, nullptr);
  EXPECT_STREQ(group, "prime256v1");
  EXPECT_EQ(X509_get_signature_nid(cert.get()), NID_ecdsa_with_SHA256);
  EXPECT_EQ(X509_verify(cert.get(), key), 1);

  // At most 825 days, and valid now.
  int days = 0, seconds = 0;
  ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(cert.get()),
                           X509_get0_notAfter(cert.get())),
            1);
  EXPECT_LE(days * kDay + seconds, kCertificateDays * kDay);
  EXPECT_GE(days, kCertificateDays - 2);
  std::time_t now = kNow;
  EXPECT_LT(X509_cmp_time(X509_get0_notBefore(cert.get()), &now), 0);

  // Server authentication only; not a certificate authority.
  EXPECT_EQ(X509_get_extended_key_usage(cert.get()), XKU_SSL_SERVER);
  EXPECT_EQ(X509_get_key_usage(cert.get()), static_cast<uint32_t>(KU_DIGITAL_SIGNATURE));
  EXPECT_EQ(X509_check_ca(cert.get()), 0);

  // The LAN addresses and the .local name, nothing else.
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.7", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.8", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.9", 0), 0);
  EXPECT_EQ(X509_check_host(cert.get(), "desk.local", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_host(cert.get(), "other.local", 0, 0, nullptr), 0);

  // The fingerprint is the certificate's SHA-256.
  unsigned char digest[32];
  unsigned size = 0;
  X509_digest(cert.get(), EVP_sha256(), digest, &size);
  char first[3];
  std::snprintf(first, sizeof first, "%02X", digest[0]);
  EXPECT_EQ(made.fingerprint.size(), 32u * 3 - 1);
  EXPECT_EQ(made.fingerprint.substr(0, 2), first);
}

TEST_F(CertificateTest, KeptWhileItServesSoThePhoneWarnsOnce) {
  const CertificateResult made = Ensure("127.0.0.7");
  for (const char* in_use : {"127.0.0.7", "127.0.0.8", "desk.local"}) {
    const CertificateResult kept = Ensure(in_use, kNow + 800 * kDay);
    EXPECT_EQ(kept.made, CertificateMade::kKept) << in_use;
    EXPECT_EQ(kept.fingerprint, made.fingerprint) << in_use;
  }
  EXPECT_EQ(Mode(files.key), 0600u);
}

TEST_F(CertificateTest, MadeAgainOnlyWhenItCannotServe) {
  const struct {
    const char* why;
    std::function<void(const CertificateFiles&)> spoil;
    std::string in_use;
    std::time_t now;
  } cases[] = {
      {"the address in use is not in it", [](const CertificateFiles&) {}, "127.0.0.9", kNow},
      {"it expired", [](const CertificateFiles&) {}, "127.0.0.7", kNow + 826 * kDay},
      {"its key is gone", [](const CertificateFiles& f) { std::remove(f.key.c_str()); },
       "127.0.0.7", kNow},
      {"its key is garbage", [](const CertificateFiles& f) { std::ofstream(f.key) << "x"; },
       "127.0.0.7", kNow},
      {"its key is another's",
       [](const CertificateFiles& f) {
         TempDir other;
         EnsureCertificate({other.File("c"), other.File("k")}, "127.0.0.7", {}, {}, kNow);
         std::filesystem::copy_file(other.File("k"), f.key,
                                    std::filesystem::copy_options::overwrite_existing);
       },
       "127.0.0.7", kNow},
      {"the certificate is garbage",
       [](const CertificateFiles& f) { std::ofstream(f.certificate) << "x"; }, "127.0.0.7", kNow},
  };
  for (const auto& c : cases) {
    const CertificateResult first = Ensure("127.0.0.7");
    ASSERT_TRUE(first.error.empty());
    c.spoil(files);
    const CertificateResult again = Ensure(c.in_use, c.now);
    EXPECT_EQ(again.made, CertificateMade::kRemade) << c.why;
    EXPECT_NE(again.fingerprint, first.fingerprint) << c.why;
    const auto cert = Load(files.certificate);
    ASSERT_TRUE(cert) << c.why;
    // The new certificate names the address in use and serves from the time it was made.
    EXPECT_TRUE(X509_check_ip_asc(cert.get(), c.in_use.c_str(), 0) == 1) << c.why;
    std::time_t now = c.now;
    EXPECT_GT(X509_cmp_time(X509_get0_notAfter(cert.get()), &now), 0) << c.why;
    EXPECT_EQ(Mode(files.key), 0600u) << c.why;
    EXPECT_EQ(Ensure(c.in_use, c.now).made, CertificateMade::kKept) << c.why;
  }
}

TEST_F(CertificateTest, AFolderThatCannotBeMadeIsSaid) {
  std::ofstream(dir.File("blocked")) << "x";
  const CertificateResult result =
      EnsureCertificate({dir.File("blocked/c"), dir.File("blocked/k")}, "127.0.0.7", {}, {}, kNow);
  EXPECT_NE(result.error.find("Cannot save"), std::string::npos);
  EXPECT_TRUE(result.fingerprint.empty());
}

}  // namespace
}  // namespace quorvex
