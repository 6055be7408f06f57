// What an Authenticode signature says about itself, read from the program's certificate table
// without a cryptographic library: the certificates it carries (whose name, valid from when to
// when) and whether it is time-stamped. The builder holds every signature it makes against these,
// whatever made it (osslsigncode with a PKCS#12 file or a PKCS#11 token, or a command of the
// vendor's): a certificate that has expired or is not yet valid is refused, a signature without a
// time stamp is warned about (it dies with its certificate). The DER is read with every length
// checked against what holds it.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tlx::tlxpack {

// One X.509 certificate: its subject's common name and its validity, as seconds since 1970 (UTC).
struct CertificateDates {
  std::string subject;  // the CN, or the whole name's first text when it has none
  int64_t not_before = 0;
  int64_t not_after = 0;
};

struct SignatureInfo {
  std::vector<CertificateDates> certificates;  // in the order the signature carries them
  bool timestamped = false;                    // a counter-signature or an RFC 3161 time stamp
};

// The signature in `path`'s certificate table; nullopt when it has none or it cannot be read.
std::optional<SignatureInfo> ReadSignatureInfo(const std::string& path);

// The signature of a PKCS#7 SignedData (DER, the bytes after the 8-byte WIN_CERTIFICATE header).
std::optional<SignatureInfo> ParseSignedData(std::span<const uint8_t> der);

// The certificates of a certificate file: PEM ("-----BEGIN CERTIFICATE-----" blocks) or one DER
// certificate; empty when it holds none that reads.
std::vector<CertificateDates> ReadCertificateFile(const std::string& path);

// Why none of `certificates` may sign at `now`: the first that has expired or is not yet valid,
// named with its dates ("the certificate \"CN\" expired on 2021-01-01 00:00 UTC"); empty when all hold.
std::string CertificateDatesProblem(const std::vector<CertificateDates>& certificates, int64_t now);

}  // namespace tlx::tlxpack
