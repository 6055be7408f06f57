/*
 * Reads what an Authenticode signature says about its signers, with no cryptographic check.
 * ReadPeImage locates the certificate table, ReadSignatureInfo strips the WIN_CERTIFICATE header,
 * and ParseSignedData walks the PKCS#7 ContentInfo and SignedData with DerReader. From each X.509
 * certificate it takes the subject's common name and validity dates, and from the signer infos
 * whether a time stamp is attached. ReadCertificateFile gives the same dates for a DER or PEM
 * certificate file, and CertificateDatesProblem compares such a list with a given time.
 */
#include "tools/tlxpack/signature_info.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/file.h"
#include "tools/tlxpack/civil_time.h"
#include "tools/tlxpack/pe_image.h"

namespace tlx::tlxpack {
namespace {

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kSet = 0x31;
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kUtcTime = 0x17;
constexpr uint8_t kGeneralizedTime = 0x18;
constexpr uint8_t kContext0 = 0xA0;
constexpr uint8_t kContext1 = 0xA1;
// WIN_CERTIFICATE: length, revision, type; then the PKCS#7 SignedData.
constexpr size_t kWinCertificateHeader = 8;
constexpr uint16_t kPkcsSignedData = 0x0002;
// A signature is some kilobytes; anything far larger is not read.
constexpr uint32_t kMaxSignature = 16u << 20;
constexpr uint32_t kMaxCertificateFile = 1u << 20;

constexpr std::array<uint8_t, 3> kCommonNameOid = {0x55, 0x04, 0x03};  // 2.5.4.3
// 1.2.840.113549.1.9.6 (PKCS#9 counter-signature) and 1.3.6.1.4.1.311.3.3.1 (RFC 3161 time stamp).
constexpr std::array<uint8_t, 9> kCounterSignatureOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x06};
constexpr std::array<uint8_t, 10> kRfc3161TimestampOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x03, 0x01};

// One DER element: its tag and its content.
struct Element {
  uint8_t tag = 0;
  std::span<const uint8_t> content;
  // whole lets a caller pass a nested element, header included, to a parser that expects to read
  // its outer tag.
  std::span<const uint8_t> whole;  // header and content
};

// Reads the elements of a constructed content one after another; a length past the end, a long
// form of more than four bytes or the indefinite form ends the reading.
class DerReader {
 public:
  explicit DerReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::optional<Element> Next() {
    if (at_ + 2 > bytes_.size()) return std::nullopt;
    const size_t start = at_;
    Element element;
    element.tag = bytes_[at_++];
    size_t length = bytes_[at_++];
    // A length byte below 0x80 is the length itself; otherwise its low bits count the big-endian
    // length bytes that follow, so 82 01 F4 means 500.
    if (length & 0x80) {
      const size_t count = length & 0x7F;
      if (count == 0 || count > 4 || at_ + count > bytes_.size()) return std::nullopt;
      length = 0;
      for (size_t i = 0; i < count; ++i) length = length << 8 | bytes_[at_++];
    }
    // Compared with what remains rather than by adding at_ + length, so a huge length cannot wrap
    // the sum.
    if (length > bytes_.size() - at_) return std::nullopt;
    // Both spans point into the reader's bytes, so the buffer must outlive every Element taken
    // from it.
    element.content = bytes_.subspan(at_, length);
    at_ += length;
    element.whole = bytes_.subspan(start, at_ - start);
    return element;
  }

  // The next element when it has `tag`; nullopt (and nothing read) otherwise.
  std::optional<Element> Next(uint8_t tag) {
    const size_t before = at_;
    std::optional<Element> element = Next();
    if (!element || element->tag != tag) {
      // Rewinding lets callers probe for optional fields, such as the version or the revocation
      // lists, without losing their place.
      at_ = before;
      return std::nullopt;
    }
    return element;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// UTCTime "YYMMDDHHMMSSZ" (years 50..99 are 19xx) or GeneralizedTime "YYYYMMDDHHMMSSZ".
std::optional<int64_t> TimeOf(const Element& element) {
  const std::string text(element.content.begin(), element.content.end());
  const size_t year_digits = element.tag == kUtcTime ? 2 : element.tag == kGeneralizedTime ? 4 : 0;
  // Ten digits from month to second plus the Z follow the year, so UTCTime has 13 characters and
  // GeneralizedTime 15; offsets and fractions are refused.
  if (year_digits == 0 || text.size() != year_digits + 11 || text.back() != 'Z') return std::nullopt;
  int value[6] = {};
  size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    const size_t digits = i == 0 ? year_digits : 2;
    for (size_t k = 0; k < digits; ++k, ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      value[i] = value[i] * 10 + (text[at] - '0');
    }
  }
  // "250131120000Z" reads as 2025-01-31 12:00:00, while year 75 would give 1975.
  if (year_digits == 2) value[0] += value[0] >= 50 ? 1900 : 2000;
  // The day is checked only against 31, not the month's length; second 60 is allowed for a leap
  // second.
  if (value[1] < 1 || value[1] > 12 || value[2] < 1 || value[2] > 31 || value[3] > 23 || value[4] > 59 || value[5] > 60) {
    return std::nullopt;
  }
  // Whole days from DaysFromCivil times 86400, plus the time of day.
  return DaysFromCivil(value[0], static_cast<unsigned>(value[1]), static_cast<unsigned>(value[2])) * 86400 +
         value[3] * 3600 + value[4] * 60 + value[5];
}

// The common name of a Name (a sequence of sets of type-value pairs), else its first text.
std::string SubjectName(std::span<const uint8_t> name) {
  std::string first;
  DerReader sets(name);
  while (std::optional<Element> set = sets.Next(kSet)) {
    DerReader pairs(set->content);
    while (std::optional<Element> pair = pairs.Next(kSequence)) {
      DerReader fields(pair->content);
      std::optional<Element> type = fields.Next(kOid);
      std::optional<Element> value = fields.Next();
      if (!type || !value) continue;
      // The value's bytes are taken as text, whatever its string type.
      const std::string text(value->content.begin(), value->content.end());
      // A common name wins wherever it appears; otherwise the first attribute of any type is used,
      // and an empty Name gives empty text.
      if (SameBytes(type->content, kCommonNameOid)) return text;
      if (first.empty()) first = text;
    }
  }
  return first;
}

// The subject and validity of one Certificate.
std::optional<CertificateDates> CertificateOf(std::span<const uint8_t> certificate) {
  std::optional<Element> whole = DerReader(certificate).Next(kSequence);
  if (!whole) return std::nullopt;
  std::optional<Element> tbs = DerReader(whole->content).Next(kSequence);
  if (!tbs) return std::nullopt;
  DerReader fields(tbs->content);
  // TBSCertificate order: an optional explicit version, then serial number, signature algorithm
  // and issuer, then validity and subject; the three skipped fields only need the right tag.
  fields.Next(kContext0);  // the version, when given
  if (!fields.Next(kInteger) || !fields.Next(kSequence) || !fields.Next(kSequence)) return std::nullopt;
  std::optional<Element> validity = fields.Next(kSequence);
  std::optional<Element> subject = fields.Next(kSequence);
  if (!validity || !subject) return std::nullopt;
  DerReader times(validity->content);
  // notBefore and notAfter may each be UTCTime or GeneralizedTime, so they are read with any tag
  // and TimeOf tells them apart.
  std::optional<Element> from = times.Next();
  std::optional<Element> to = times.Next();
  if (!from || !to) return std::nullopt;
  const std::optional<int64_t> not_before = TimeOf(*from);
  const std::optional<int64_t> not_after = TimeOf(*to);
  if (!not_before || !not_after) return std::nullopt;
  return CertificateDates{SubjectName(subject->content), *not_before, *not_after};
}

// True when a SignerInfo's unauthenticated attributes hold a time stamp.
bool Timestamped(std::span<const uint8_t> signer_info) {
  DerReader fields(signer_info);
  while (std::optional<Element> field = fields.Next()) {
    // The unauthenticated attributes are the signer info's [1] field; every other field is passed
    // over.
    if (field->tag != kContext1) continue;
    DerReader attributes(field->content);
    while (std::optional<Element> attribute = attributes.Next(kSequence)) {
      std::optional<Element> type = DerReader(attribute->content).Next(kOid);
      if (type && (SameBytes(type->content, kCounterSignatureOid) || SameBytes(type->content, kRfc3161TimestampOid))) {
        return true;
      }
    }
  }
  return false;
}

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, uint64_t offset, uint64_t size) {
  platform::File file = platform::File::Open(path, {});
  // The cap also keeps size within the 32-bit count that Read takes.
  if (!file.valid() || size > kMaxSignature) return std::nullopt;
  std::vector<uint8_t> bytes(size);
  uint32_t done = 0;
  if (!file.Seek(static_cast<int64_t>(offset), platform::Origin::Begin) ||
      !file.Read(bytes.data(), static_cast<uint32_t>(size), &done) || done != size) {
    return std::nullopt;
  }
  return bytes;
}

// Padding, line breaks and every other character give -1, and the caller skips them.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string DateText(int64_t seconds) {
  const CivilTime t = CivilFromUnix(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u UTC", static_cast<long long>(t.year), t.month, t.day,
                t.hour, t.minute);
  return text;
}

}  // namespace

std::optional<SignatureInfo> ParseSignedData(std::span<const uint8_t> der) {
  std::optional<Element> content_info = DerReader(der).Next(kSequence);
  if (!content_info) return std::nullopt;
  DerReader info_fields(content_info->content);
  std::optional<Element> explicit_content;
  // ContentInfo is a content type OID followed by an explicit [0] that holds the SignedData; the
  // OID's value is not checked.
  if (!info_fields.Next(kOid) || !(explicit_content = info_fields.Next(kContext0))) return std::nullopt;
  std::optional<Element> signed_data = DerReader(explicit_content->content).Next(kSequence);
  if (!signed_data) return std::nullopt;
  DerReader fields(signed_data->content);
  // Version, digest algorithms and the encapsulated content come before the optional certificates.
  if (!fields.Next(kInteger) || !fields.Next(kSet) || !fields.Next(kSequence)) return std::nullopt;
  SignatureInfo info;
  if (std::optional<Element> certificates = fields.Next(kContext0)) {
    DerReader list(certificates->content);
    while (std::optional<Element> certificate = list.Next()) {
      if (certificate->tag != kSequence) continue;  // an attribute certificate or another choice
      // whole, not content, because CertificateOf reads the certificate's own outer SEQUENCE.
      std::optional<CertificateDates> dates = CertificateOf(certificate->whole);
      if (dates) info.certificates.push_back(std::move(*dates));
    }
  }
  fields.Next(kContext1);  // certificate revocation lists
  if (std::optional<Element> signer_infos = fields.Next(kSet)) {
    // Every signer is looked at, and one time stamp on any of them is enough.
    DerReader signers(signer_infos->content);
    while (std::optional<Element> signer = signers.Next(kSequence)) info.timestamped = info.timestamped || Timestamped(signer->content);
  }
  return info;
}

std::optional<SignatureInfo> ReadSignatureInfo(const std::string& path) {
  const std::optional<PeImage> image = ReadPeImage(path);
  // A table no larger than the 8-byte header cannot hold a signature.
  if (!image || !image->signed_ || image->certificate_size <= kWinCertificateHeader) return std::nullopt;
  const std::optional<std::vector<uint8_t>> table = ReadBytes(path, image->certificate_offset, image->certificate_size);
  if (!table) return std::nullopt;
  // WIN_CERTIFICATE keeps its length in bytes 0 to 3 and its type in bytes 6 and 7; the length
  // includes the header, so it must exceed 8 and fit in the table read.
  const uint32_t length = uint32_t{(*table)[0]} | uint32_t{(*table)[1]} << 8 | uint32_t{(*table)[2]} << 16 |
                          uint32_t{(*table)[3]} << 24;
  const uint16_t type = static_cast<uint16_t>((*table)[6] | (*table)[7] << 8);
  if (type != kPkcsSignedData || length <= kWinCertificateHeader || length > table->size()) return std::nullopt;
  // Only the first entry of the certificate table is parsed.
  return ParseSignedData(std::span(*table).subspan(kWinCertificateHeader, length - kWinCertificateHeader));
}

std::vector<CertificateDates> ReadCertificateFile(const std::string& path) {
  platform::File file = platform::File::Open(path, {});
  const int64_t size = file.valid() ? file.Size() : -1;
  // An empty or unreadable file, or one over 1 MiB, gives no certificates rather than an error.
  if (size <= 0 || size > kMaxCertificateFile) return {};
  std::optional<std::vector<uint8_t>> bytes = ReadBytes(path, 0, static_cast<uint64_t>(size));
  if (!bytes) return {};
  std::vector<CertificateDates> certificates;
  const std::string text(bytes->begin(), bytes->end());
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  size_t at = text.find(kBegin);
  // Without a PEM header, the whole file is taken as one DER certificate.
  if (at == std::string::npos) {
    if (std::optional<CertificateDates> dates = CertificateOf(*bytes)) certificates.push_back(std::move(*dates));
    return certificates;
  }
  while (at != std::string::npos) {
    const size_t end = text.find(kEnd, at);
    // A BEGIN with no END after it stops the search; certificates already decoded are kept.
    if (end == std::string::npos) break;
    std::vector<uint8_t> der;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = at + kBegin.size(); i < end; ++i) {
      const int value = Base64Value(text[i]);
      if (value < 0) continue;  // line breaks, padding
      bits = bits << 6 | static_cast<uint32_t>(value);
      // Every 4 characters carry 24 bits, written out as 3 bytes.
      if (++count == 4) {
        der.push_back(static_cast<uint8_t>(bits >> 16));
        der.push_back(static_cast<uint8_t>(bits >> 8));
        der.push_back(static_cast<uint8_t>(bits));
        bits = 0;
        count = 0;
      }
    }
    // A trailing group of 3 characters holds 18 bits, giving 2 bytes and 2 spare bits; a group of
    // 2 holds 12 bits, giving 1 byte and 4 spare bits.
    if (count == 3) {
      der.push_back(static_cast<uint8_t>(bits >> 10));
      der.push_back(static_cast<uint8_t>(bits >> 2));
    } else if (count == 2) {
      der.push_back(static_cast<uint8_t>(bits >> 4));
    }
    if (std::optional<CertificateDates> dates = CertificateOf(der)) certificates.push_back(std::move(*dates));
    // The next search starts at the END marker, so each block is read once.
    at = text.find(kBegin, end);
  }
  return certificates;
}

// The first certificate outside its dates decides, in list order. Both bounds are inclusive, so a
// `now` equal to not_after still passes, and an empty list passes.
std::string CertificateDatesProblem(const std::vector<CertificateDates>& certificates, int64_t now) {
  for (const CertificateDates& certificate : certificates) {
    if (now > certificate.not_after) {
      return "the certificate \"" + certificate.subject + "\" expired on " + DateText(certificate.not_after);
    }
    if (now < certificate.not_before) {
      return "the certificate \"" + certificate.subject + "\" is not valid before " + DateText(certificate.not_before);
    }
  }
  return {};
}

}  // namespace tlx::tlxpack
