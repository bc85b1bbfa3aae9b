// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/certificate_store.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "devices/browser/private_file.h"

namespace quorvex {
namespace {

template <auto Free>
struct Freer {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO_free_all>>;
using Names = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES_free>>;

Cert ReadCertificate(const std::string& path) {
  Bio bio(BIO_new_file(path.c_str(), "r"));
  return Cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Key ReadKey(const std::string& path) {
  Bio bio(BIO_new_file(path.c_str(), "r"));
  return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The bytes of an IP literal, as a certificate holds them; empty for a name.
std::string AddressBytes(const std::string& address) {
  unsigned char bytes[16];
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1)
    return std::string(reinterpret_cast<char*>(bytes), 4);
  if (inet_pton(AF_INET6, address.c_str(), bytes) == 1)
    return std::string(reinterpret_cast<char*>(bytes), 16);
  return {};
}

bool NamesAddress(X509* cert, const std::string& address) {
  Names names(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
  if (!names) return false;
  const std::string bytes = AddressBytes(address);
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
    if (name->type == GEN_IPADD && !bytes.empty()) {
      const ASN1_OCTET_STRING* ip = name->d.iPAddress;
      if (std::string(reinterpret_cast<const char*>(ip->data), ip->length) == bytes) return true;
    } else if (name->type == GEN_DNS && bytes.empty()) {
      const ASN1_IA5STRING* dns = name->d.dNSName;
      if (std::string(reinterpret_cast<const char*>(dns->data), dns->length) == address)
        return true;
    }
  }
  return false;
}

bool AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!extension) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

Cert MakeCertificate(EVP_PKEY* key, const std::vector<std::string>& addresses,
                     const std::vector<std::string>& dns_names, std::time_t now) {
  Cert cert(X509_new());
  if (!cert || X509_set_version(cert.get(), 2) != 1) return nullptr;
  // A random serial, so that a browser never meets two certificates with one issuer and serial.
  std::unique_ptr<BIGNUM, Freer<BN_free>> serial(BN_new());
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
    return nullptr;
  // From a day before now, for a phone whose clock runs late; 825 days in all.
  if (!ASN1_TIME_adj(X509_getm_notBefore(cert.get()), now, -1, 0) ||
      !ASN1_TIME_adj(X509_getm_notAfter(cert.get()), now, kCertificateDays - 1, 0))
    return nullptr;
  X509_NAME* subject = X509_get_subject_name(cert.get());
  const std::string common_name = dns_names.empty() ? "Quorvex" : "Quorvex on " + dns_names[0];
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  if (X509_set_issuer_name(cert.get(), subject) != 1 || X509_set_pubkey(cert.get(), key) != 1)
    return nullptr;
  std::string alt_names;
  for (const auto& address : addresses) alt_names += (alt_names.empty() ? "IP:" : ",IP:") + address;
  for (const auto& name : dns_names) alt_names += (alt_names.empty() ? "DNS:" : ",DNS:") + name;
  if (alt_names.empty() || !AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature") ||
      !AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(cert.get(), NID_subject_key_identifier, "hash") ||
      !AddExtension(cert.get(), NID_subject_alt_name, alt_names))
    return nullptr;
  if (X509_sign(cert.get(), key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

template <class Write>
std::string Pem(Write write) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string Fingerprint(X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (X509_digest(cert, EVP_sha256(), digest, &size) != 1) return {};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    if (i) text += ':';
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

}  // namespace

CertificateResult EnsureCertificate(const CertificateFiles& files,
                                    const std::string& address_in_use,
                                    const std::vector<std::string>& addresses,
                                    const std::vector<std::string>& dns_names, std::time_t now) {
  ERR_clear_error();
  CertificateResult result;
  const Cert old = ReadCertificate(files.certificate);
  const Key old_key = old ? ReadKey(files.key) : nullptr;
  if (old && old_key && X509_check_private_key(old.get(), old_key.get()) == 1 &&
      X509_cmp_time(X509_get0_notAfter(old.get()), &now) > 0 &&
      NamesAddress(old.get(), address_in_use)) {
    result.fingerprint = Fingerprint(old.get());
    return result;
  }
  std::error_code ignored;
  result.made = std::filesystem::exists(files.certificate, ignored) ? CertificateMade::kRemade
                                                                    : CertificateMade::kFirst;
  std::vector<std::string> named = addresses;
  std::vector<std::string> names = dns_names;
  auto& list = AddressBytes(address_in_use).empty() ? names : named;
  if (std::find(list.begin(), list.end(), address_in_use) == list.end())
    list.push_back(address_in_use);
  const Key key(EVP_EC_gen("P-256"));
  const Cert cert = key ? MakeCertificate(key.get(), named, names, now) : nullptr;
  const std::string key_pem = cert ? Pem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  })
                                   : std::string();
  const std::string cert_pem =
      cert ? Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); }) : std::string();
  ERR_clear_error();
  if (key_pem.empty() || cert_pem.empty()) {
    result.error = "Cannot make the certificate for the phone's browser";
    return result;
  }
  // The key first: a certificate never stands beside a key that is not its own for long.
  result.error = SavePrivateFile(files.key, key_pem);
  if (result.error.empty()) result.error = SavePrivateFile(files.certificate, cert_pem, 0644);
  if (result.error.empty()) result.fingerprint = Fingerprint(cert.get());
  return result;
}

}  // namespace quorvex
