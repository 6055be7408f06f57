// Authenticode signatures of the distribution's programs: signing through the signing tool
// osslsigncode (a Debian package) with a PKCS#12 file or a key on a PKCS#11 token or HSM (where
// publicly trusted code-signing keys must live), or through a command of the vendor's own; every
// signature made held against the tool's check and its certificates' dates; reading whether a
// program carries a signature from its own headers, and checking a signature with the same tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tlxpack/signature_info.h"

namespace tlx::tlxpack {

inline constexpr char kSigningTool[] = "osslsigncode";
// What a signing command names the file to sign by, in place.
inline constexpr char kFilePlaceholder[] = "{file}";

struct SigningOptions {
  // One way to sign, or none (nothing is signed):
  std::string pkcs12;         // a PKCS#12 file with the certificate and the private key
  std::string pkcs11_module;  // a PKCS#11 module (the token's or HSM's library) holding the key
  std::string key_uri;        // the key on it, an RFC 7512 URI ("pkcs11:token=...;object=...")
  std::string certificate;    // the key's certificate (PEM or DER); empty: the token's, beside the key
  std::string command;        // a command that signs the file {file} in place
  // For osslsigncode (PKCS#12 and PKCS#11):
  std::string password_file;  // the PKCS#12 file's password or the token's PIN; empty: none
  std::string timestamp_url;  // RFC 3161 time-stamping service; empty: no time stamp
  std::string description;    // the program's name in the signature (Windows shows it when asked to run it)
  std::string url;            // the vendor's web address in the signature
  bool enabled() const { return !pkcs12.empty() || !pkcs11_module.empty() || !command.empty(); }
};

// Why the options cannot sign: two ways at once, a key URI without its module or the other way
// round, a certificate file without a token, a command without {file}, or osslsigncode's options
// given to a command (which signs as it is told) or without a way to sign. Empty when they can.
std::string SigningOptionsProblem(const SigningOptions& options);

// The files named in `options` that must be regular files, with their roles ("the certificate file").
std::vector<std::pair<std::string, std::string>> SigningFiles(const SigningOptions& options);

// The words of a signing command: blanks separate them; '...' keeps its text as it is, "..." too
// but for \" and \\; nothing else is interpreted (no variables, no wildcards, no shell).
std::vector<std::string> SplitCommand(const std::string& command);

// How a file stands: not a Windows program (no PE headers), a program without a signature, or a
// program whose certificate table holds one.
enum class ESignature { kNotProgram, kUnsigned, kSigned };

// True for a name ending in ".exe" or ".dll" (any letter case): a file the builder signs when it is
// a program.
bool IsProgramFileName(const std::string& name);

// Reads the file's PE headers (every offset checked against the file's size).
ESignature SignatureOf(const std::string& path);

// Signs the program `in` into `out` (replaced; the command signs a copy of `in` made there), then
// holds the signature made against osslsigncode's check (the digest is the file's) and its
// certificates against `now` (seconds since 1970). Returns what the signature says of itself.
// Throws std::runtime_error naming `in` and the reason when the tool or the command cannot be
// started or fails, the result is no signed program, or a certificate has expired or is not yet
// valid; `out` is then removed.
SignatureInfo SignProgram(const SigningOptions& options, const std::string& in, const std::string& out, int64_t now);

struct SignatureCheck {
  ESignature state = ESignature::kNotProgram;
  bool checked = false;   // the signing tool ran on a signed program
  bool verifies = false;  // its verdict: the digest matches the file and the certificate chain holds
  std::string detail;     // why it does not verify, or why it was not checked
};

// Checks the signature of `path` with the signing tool; `ca_file` (optional) names the certificates
// to trust instead of the system's.
SignatureCheck CheckSignature(const std::string& path, const std::string& ca_file);

// The check of every program (".exe") in the distribution folder, by name.
struct ProgramSignature {
  std::string name;
  SignatureCheck check;
  bool bad() const { return check.checked && !check.verifies; }
};
std::vector<ProgramSignature> CheckSignatures(const std::string& distribution, const std::string& ca_file);

// For `tlxpack verify`: one line per program (".exe") in the distribution folder, saying whether it
// is signed and whether the signature verifies. `*bad` counts the signatures that do not verify.
std::string SignatureReport(const std::string& distribution, const std::string& ca_file, size_t* bad);
// The same lines for checks already made.
std::string SignatureReport(const std::vector<ProgramSignature>& signatures, size_t* bad);

}  // namespace tlx::tlxpack
