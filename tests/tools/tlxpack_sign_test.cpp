// The distribution's standard checks, natively against independent tools: `sha256sum -c` reads the
// SHA256SUMS that tlxpack writes, and osslsigncode checks what tlxpack signed with a throw-away
// self-signed certificate that openssl makes for the test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>

#include "package/target/folder_tables.h"
#include "package/volumes/sha256_sums.h"
#include "package/volumes/volume_checksum.h"
#include "support/files.h"
#include "support/temp_drive.h"
#include "tools/install_expectation.h"
#include "tools/tlxpack/build.h"
#include "tools/tlxpack/error_text.h"
#include "tools/tlxpack/inspect.h"
#include "tools/tlxpack/install.h"
#include "tools/tlxpack/signing.h"

namespace tlx::tlxpack {
namespace {

namespace fs = std::filesystem;
using test::Part;
using test::ReadNativeFile;
using test::WriteNativeFile;

// Runs a shell command, its output into `log`; returns its exit code.
int Shell(const std::string& command, const std::string& log) {
  const int status = std::system(("(" + command + ") >'" + log + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

class MediumToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The least a payload holds (the sources of the reference copies) and some bulk.
    test::WriteMinimalPayload(payload_);
    WriteNativeFile(payload_ + "/Base/noise.bin", Noise(150000, 5));
  }

  BuildResult Build(const std::string& dist, const SigningOptions& signing = {}, const std::string& setup = "") {
    BuildOptions options;
    options.payload = drive_.Path("payload");
    options.destination = drive_.Path(dist);
    options.volume_size = 32 << 10;
    options.jobs = 2;
    options.setup_program = setup;
    options.signing = signing;
    return BuildDistribution(options);
  }

  // A throw-away self-signed code-signing certificate in `keys` (cert.pem, cert.p12, pass.txt).
  void MakeCertificate() {
    fs::create_directories(keys_);
    const std::string log = keys_ + "/openssl.log";
    ASSERT_EQ(Shell("cd '" + keys_ +
                        "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 "
                        "-subj '/CN=Throwaway Test Signer' && "
                        "printf 'test-secret\\n' > pass.txt && "
                        "openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.p12 -passout file:pass.txt",
                    log),
              0)
        << ReadNativeFile(log);
  }

  // A certificate of the same key valid only from `start` to `end` ("YYYYMMDDHHMMSSZ"), made by a
  // throw-away CA configuration: keys/<label>.pem and keys/<label>.p12 (password in pass.txt).
  void MakeDatedCertificate(const std::string& label, const std::string& start, const std::string& end) {
    const std::string log = keys_ + "/openssl-" + label + ".log";
    WriteNativeFile(keys_ + "/ca.cnf",
                    "[ca]\ndefault_ca = c\n[c]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
                    "default_md = sha256\npolicy = p\nunique_subject = no\n[p]\ncommonName = supplied\n"
                    "[ext]\nkeyUsage = digitalSignature\nextendedKeyUsage = codeSigning\n");
    ASSERT_EQ(Shell("cd '" + keys_ + "' && : > index.txt && echo 01 > serial && "
                        "openssl req -new -key key.pem -subj '/CN=" + label + " Signer' -out " + label + ".csr && "
                        "openssl ca -batch -config ca.cnf -selfsign -keyfile key.pem -in " + label + ".csr -startdate " +
                        start + " -enddate " + end + " -extensions ext -out " + label + ".pem && "
                        "openssl pkcs12 -export -inkey key.pem -in " + label + ".pem -out " + label +
                        ".p12 -passout file:pass.txt",
                    log),
              0)
        << ReadNativeFile(log);
  }

  // A SoftHSM2 token "tlxtest" in this test's folder holding the key as "signkey" (PIN in pin.txt),
  // and, with `with_certificate`, its certificate beside it (OpenSC's pkcs11-tool writes it).
  void MakeToken(bool with_certificate) {
    const std::string hsm = drive_.NativePath("hsm");
    fs::create_directories(hsm + "/tokens");
    WriteNativeFile(hsm + "/softhsm2.conf", "directories.tokendir = " + hsm + "/tokens\nobjectstore.backend = file\n");
    setenv("SOFTHSM2_CONF", (hsm + "/softhsm2.conf").c_str(), 1);
    WriteNativeFile(keys_ + "/pin.txt", "1234\n");
    const std::string log = hsm + "/token.log";
    ASSERT_EQ(Shell("cd '" + keys_ + "' && softhsm2-util --init-token --free --label tlxtest --pin 1234 --so-pin 5678 && "
                        "openssl pkcs8 -topk8 -nocrypt -in key.pem -out key.p8 && "
                        "softhsm2-util --import key.p8 --token tlxtest --label signkey --id 01 --pin 1234" +
                        std::string(with_certificate
                                        ? " && openssl x509 -in cert.pem -outform der -out cert.der && "
                                          "pkcs11-tool --module " + std::string(kSoftHsmModule) +
                                              " --token-label tlxtest --login --pin 1234 --write-object cert.der "
                                              "--type cert --id 01 --label signkey"
                                        : ""),
                    log),
              0)
        << ReadNativeFile(log);
  }

  SigningOptions TokenSigning() const {
    SigningOptions signing;
    signing.pkcs11_module = kSoftHsmModule;
    signing.key_uri = "pkcs11:token=tlxtest;object=signkey;type=private";
    signing.password_file = keys_ + "/pin.txt";
    return signing;
  }

  static constexpr char kSoftHsmModule[] = "/usr/lib/softhsm/libsofthsm2.so";

  SigningOptions Signing() const {
    SigningOptions signing;
    signing.pkcs12 = keys_ + "/cert.p12";
    signing.password_file = keys_ + "/pass.txt";
    return signing;
  }

  test::TempDrive drive_{'c'};
  std::string payload_ = drive_.NativePath("payload");
  std::string keys_ = drive_.NativePath("keys");
};

// The list names every file the installer reads or runs from the distribution's folder, so
// `sha256sum -c Setup/SHA256SUMS` there checks the setup program and its configuration file too.
TEST_F(MediumToolsTest, Sha256sumAcceptsTheListAndSeesASwapThatKssumCannot) {
  const BuildResult result = Build("dist", {}, TLX_TINY_PROGRAM);
  const std::string dist = drive_.NativePath("dist");
  const std::string setup = dist + "/Setup";
  const std::string list = ReadNativeFile(setup + "/" + package::kSha256SumsName);
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), static_cast<long>(result.volumes + 3));
  for (const std::string name : {"  Setup/kssum\n", "  Setup/TlxStp5_320.001\n", "  TlxSetup_5_320.cfg\n",
                                 "  tiny_program.exe\n"}) {
    EXPECT_NE(list.find(name), std::string::npos) << name << " not in\n" << list;
  }
  const std::string log = drive_.NativePath("sha256sum.log");
  EXPECT_EQ(Shell("cd '" + dist + "' && sha256sum --check --strict Setup/SHA256SUMS", log), 0) << ReadNativeFile(log);

  // A configuration file cut short, a setup program changed: sha256sum and verify see both.
  const std::string config = ReadNativeFile(dist + "/TlxSetup_5_320.cfg");
  const std::string program = ReadNativeFile(dist + "/tiny_program.exe");
  WriteNativeFile(dist + "/TlxSetup_5_320.cfg", config.substr(0, 4));
  std::string changed = program;
  changed[changed.size() / 2] ^= 1;
  WriteNativeFile(dist + "/tiny_program.exe", changed);
  EXPECT_EQ(Shell("cd '" + dist + "' && sha256sum --check --quiet Setup/SHA256SUMS", log), 1);
  for (const char* line : {"TlxSetup_5_320.cfg: FAILED", "tiny_program.exe: FAILED"}) {
    EXPECT_NE(ReadNativeFile(log).find(line), std::string::npos) << ReadNativeFile(log);
  }
  const package::MediumReport cut = InspectDistribution(drive_.Path("dist"));
  std::string problems;
  for (const package::MediumProblem& p : cut.problems) problems += p.where + ": " + p.text + "\n";
  EXPECT_EQ(problems,
            "TlxSetup_5_320.cfg: Файл TlxSetup_5_320.cfg - 4 байт вместо 8\n"
            "tiny_program.exe: Файл tiny_program.exe - Ошибки при чтении (SHA-256 не совпадает)\n");
  WriteNativeFile(dist + "/TlxSetup_5_320.cfg", config);
  WriteNativeFile(dist + "/tiny_program.exe", program);

  // Two bytes 56 apart swapped: the volume checksum stays, sha256sum and the installer see it.
  const std::string volume = setup + "/TlxStp5_320.002";
  std::string bytes = ReadNativeFile(volume);
  uint32_t lo = 0, hi = 0, lo2 = 0, hi2 = 0;
  package::VolumeChecksum(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &lo, &hi);
  size_t at = 100;
  while (bytes[at] == bytes[at + 56]) ++at;
  std::swap(bytes[at], bytes[at + 56]);
  package::VolumeChecksum(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &lo2, &hi2);
  ASSERT_EQ(std::make_pair(lo, hi), std::make_pair(lo2, hi2));
  WriteNativeFile(volume, bytes);
  EXPECT_EQ(Shell("cd '" + dist + "' && sha256sum --check --quiet Setup/SHA256SUMS", log), 1);
  EXPECT_NE(ReadNativeFile(log).find("Setup/TlxStp5_320.002: FAILED"), std::string::npos) << ReadNativeFile(log);
  EXPECT_EQ(InstallDistribution(drive_.Path("dist"), drive_.Path("inst"), 1, nullptr),
            std::vector<std::string>{"Файл TlxStp5_320.002 - Ошибки при чтении"});
}

TEST_F(MediumToolsTest, SignsTheSetupProgramAndThePayloadsProgram) {
  MakeCertificate();
  WriteNativeFile(payload_ + "/Exe/tlx.exe", ReadNativeFile(TLX_TINY_PROGRAM));
  WriteNativeFile(payload_ + "/Exe/notes.exe", "not a program");  // left as it is
  Build("dist", Signing(), TLX_TINY_PROGRAM);
  const std::string setup_exe = drive_.NativePath("dist") + "/" + fs::path(TLX_TINY_PROGRAM).filename().string();
  EXPECT_EQ(SignatureOf(TLX_TINY_PROGRAM), ESignature::kUnsigned);
  EXPECT_EQ(SignatureOf(setup_exe), ESignature::kSigned);

  // The independent check: osslsigncode with the test certificate as the only trusted one.
  const std::string log = drive_.NativePath("verify.log");
  EXPECT_EQ(Shell("osslsigncode verify -CAfile '" + keys_ + "/cert.pem' -in '" + setup_exe + "'", log), 0)
      << ReadNativeFile(log);

  // tlxpack verify: trusted with the certificate, a self-signed chain without it.
  size_t bad = 0;
  const std::string name = fs::path(setup_exe).filename().string();
  EXPECT_EQ(SignatureReport(drive_.NativePath("dist"), keys_ + "/cert.pem", &bad),
            name + ": signed; the signature verifies\n");
  EXPECT_EQ(bad, 0u);
  EXPECT_NE(SignatureReport(drive_.NativePath("dist"), "", &bad).find("does not verify: the certificate chain"),
            std::string::npos);
  EXPECT_EQ(bad, 1u);

  // The suite program is installed signed; the text file named .exe as it was.
  ASSERT_TRUE(InstallDistribution(drive_.Path("dist"), drive_.Path("inst"), 1, nullptr).empty());
  EXPECT_EQ(Shell("osslsigncode verify -CAfile '" + keys_ + "/cert.pem' -in '" + drive_.NativePath("inst/Exe/tlx.exe") + "'", log), 0)
      << ReadNativeFile(log);
  EXPECT_EQ(ReadNativeFile(drive_.NativePath("inst/Exe/notes.exe")), "not a program");

  // A byte changed after signing.
  std::string bytes = ReadNativeFile(setup_exe);
  bytes[0x400] ^= 1;
  WriteNativeFile(setup_exe, bytes);
  bad = 0;
  EXPECT_NE(SignatureReport(drive_.NativePath("dist"), keys_ + "/cert.pem", &bad).find("changed after it was signed"),
            std::string::npos);
  EXPECT_EQ(bad, 1u);
}

TEST_F(MediumToolsTest, ASigningFailureWritesNothing) {
  struct Case {
    const char* label;
    std::function<void(SigningOptions&)> change;
    std::string message;
  } cases[] = {
      {"wrong password", [&](SigningOptions& s) { WriteNativeFile(s.password_file, "wrong\n"); }, "signing failed"},
      {"no certificate", [](SigningOptions& s) { s.pkcs12 += ".missing"; }, "the certificate file does not exist"},
      {"unreachable time-stamping service", [](SigningOptions& s) { s.timestamp_url = "http://127.0.0.1:9/"; },
       "signing failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MakeCertificate();
    SigningOptions signing = Signing();
    c.change(signing);
    try {
      Build("dist", signing, TLX_TINY_PROGRAM);
      ADD_FAILURE() << "built";
    } catch (const std::exception& error) {
      EXPECT_NE(ErrorText(error).find(c.message), std::string::npos) << ErrorText(error);
    }
    EXPECT_FALSE(fs::exists(drive_.NativePath("dist")));
  }
}

// Publicly trusted code-signing keys live on tokens and HSMs: a key on a SoftHSM2 token signs through
// osslsigncode's PKCS#11 support, with its certificate from a file or from the token, and the
// program's name and the vendor's address go into the signature.
TEST_F(MediumToolsTest, SignsWithAKeyOnAPkcs11Token) {
  MakeCertificate();
  const std::string log = drive_.NativePath("verify.log");
  for (const bool certificate_on_token : {false, true}) {
    SCOPED_TRACE(certificate_on_token ? "certificate on the token" : "certificate from a file");
    fs::remove_all(drive_.NativePath("hsm"));
    MakeToken(certificate_on_token);
    SigningOptions signing = TokenSigning();
    if (!certificate_on_token) signing.certificate = keys_ + "/cert.pem";
    signing.description = "ТЛК 5 — установка";
    signing.url = "https://example.com/tlx";
    const BuildResult result = Build("dist", signing, TLX_TINY_PROGRAM);
    const std::string setup_exe = drive_.NativePath("dist/tiny_program.exe");
    ASSERT_EQ(Shell("osslsigncode verify -CAfile '" + keys_ + "/cert.pem' -in '" + setup_exe + "'", log), 0)
        << ReadNativeFile(log);
    EXPECT_NE(ReadNativeFile(log).find("Text description: ТЛК 5 — установка"), std::string::npos) << ReadNativeFile(log);
    EXPECT_NE(ReadNativeFile(log).find("URL description: https://example.com/tlx"), std::string::npos);
    // No --timestamp: said, since the signature ends with the certificate.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("1 program was signed without a time stamp"), std::string::npos);
  }
  // A key the token does not hold: the tool's reason, nothing written.
  fs::remove_all(drive_.NativePath("dist"));
  SigningOptions missing = TokenSigning();
  missing.key_uri = "pkcs11:token=tlxtest;object=nokey;type=private";
  missing.certificate = keys_ + "/cert.pem";
  try {
    Build("dist", missing, TLX_TINY_PROGRAM);
    ADD_FAILURE() << "built";
  } catch (const std::exception& error) {
    EXPECT_NE(ErrorText(error).find("signing failed: The private key was not found"), std::string::npos)
        << ErrorText(error);
  }
  EXPECT_FALSE(fs::exists(drive_.NativePath("dist")));
  unsetenv("SOFTHSM2_CONF");
}

// Any other signing tool through a command run once per program on a copy of it, its result held
// against osslsigncode's check and the certificate's dates.
TEST_F(MediumToolsTest, SignsWithACommandAndChecksWhatItMade) {
  MakeCertificate();
  const std::string tsa = "openssl req -x509 -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.pem -days 2 "
                          "-subj '/CN=Throwaway TSA' -addext 'extendedKeyUsage=critical,timeStamping'";
  ASSERT_EQ(Shell("cd '" + keys_ + "' && " + tsa, drive_.NativePath("tsa.log")), 0) << ReadNativeFile(drive_.NativePath("tsa.log"));
  // sh -c SCRIPT sign P12 PASS FILE: signs FILE in place with osslsigncode and the extra options.
  auto signer = [&](const std::string& extra, const std::string& after = "") {
    return "sh -c 'osslsigncode sign -pkcs12 \"$1\" -readpass \"$2\" " + extra +
           " -h sha256 -in \"$3\" -out \"$3.s\" >/dev/null && mv \"$3.s\" \"$3\"" + after + "' sign '" + keys_ +
           "/cert.p12' '" + keys_ + "/pass.txt' {file}";
  };
  struct Case {
    const char* label;
    std::string command;
    std::string failure;  // empty: built
    bool timestamped = false;
  };
  const std::vector<Case> cases = {
      {"signs", signer(""), ""},
      {"signs with a time stamp", signer("-TSA-certs '" + keys_ + "/tsa.pem' -TSA-key '" + keys_ + "/tsa.key'"), "", true},
      {"signs nothing", "true {file}", "the result carries no signature"},
      {"changes the program after signing",
       signer("", " && printf Z | dd of=\"$3\" bs=1 seek=1100 conv=notrunc 2>/dev/null"),
       "the file was changed after it was signed"},
      {"fails", "sh -c 'echo no key in the reader >&2; exit 3' {file}", "ended with exit code 3: no key in the reader"},
      {"cannot be started", "/nonexistent/signer {file}", "the signing command /nonexistent/signer cannot be started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(drive_.NativePath("dist"));
    SigningOptions signing;
    signing.command = c.command;
    ASSERT_EQ(SigningOptionsProblem(signing), "");
    try {
      const BuildResult result = Build("dist", signing, TLX_TINY_PROGRAM);
      EXPECT_EQ(c.failure, "") << "built";
      const std::string log = drive_.NativePath("verify.log");
      EXPECT_EQ(Shell("osslsigncode verify -CAfile '" + keys_ + "/cert.pem' -in '" +
                          drive_.NativePath("dist/tiny_program.exe") + "'",
                      log),
                0)
          << ReadNativeFile(log);
      EXPECT_EQ(result.warnings.empty(), c.timestamped);
    } catch (const std::exception& error) {
      EXPECT_NE(c.failure, "") << ErrorText(error);
      EXPECT_NE(ErrorText(error).find(c.failure), std::string::npos) << ErrorText(error);
      EXPECT_FALSE(fs::exists(drive_.NativePath("dist")));
    }
  }
}

// A certificate that has expired or is not yet valid signs nothing: refused at the first signature
// made in the working folder (PKCS#12), or before signing when its file is given (PKCS#11).
TEST_F(MediumToolsTest, RefusesCertificatesOutsideTheirDates) {
  MakeCertificate();
  MakeDatedCertificate("expired", "20200101000000Z", "20210101000000Z");
  MakeDatedCertificate("future", "20400101000000Z", "20410101000000Z");
  MakeToken(false);
  SigningOptions token = TokenSigning();
  token.certificate = keys_ + "/expired.pem";
  struct Case {
    const char* label;
    SigningOptions signing;
    std::string message;
  };
  SigningOptions expired = Signing(), future = Signing();
  expired.pkcs12 = keys_ + "/expired.p12";
  future.pkcs12 = keys_ + "/future.p12";
  const Case cases[] = {
      {"expired", expired, "the certificate \"expired Signer\" expired on 2021-01-01 00:00 UTC"},
      {"not yet valid", future, "the certificate \"future Signer\" is not valid before 2040-01-01 00:00 UTC"},
      {"expired, on a token", token, "expired.pem: the certificate \"expired Signer\" expired on 2021-01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      Build("dist", c.signing, TLX_TINY_PROGRAM);
      ADD_FAILURE() << "built";
    } catch (const std::exception& error) {
      EXPECT_NE(ErrorText(error).find(c.message), std::string::npos) << ErrorText(error);
    }
    EXPECT_FALSE(fs::exists(drive_.NativePath("dist")));
  }
  unsetenv("SOFTHSM2_CONF");
}

#ifdef TLXPACK_EXE
// verify's closing line and its exit code agree: a signature that does not verify is a problem of
// the count (here a setup program signed afterwards with an expired certificate).
TEST_F(MediumToolsTest, VerifysSummaryCountsTheSignatureItFails) {
  MakeCertificate();
  MakeDatedCertificate("expired", "20200101000000Z", "20210101000000Z");
  Build("dist", {}, TLX_TINY_PROGRAM);
  const std::string setup_exe = drive_.NativePath("dist/tiny_program.exe");
  const std::string log = drive_.NativePath("verify.log");
  ASSERT_EQ(Shell("osslsigncode sign -pkcs12 '" + keys_ + "/expired.p12' -readpass '" + keys_ + "/pass.txt' -in '" +
                      setup_exe + "' -out '" + setup_exe + ".s' && mv '" + setup_exe + ".s' '" + setup_exe + "'",
                  log),
            0)
      << ReadNativeFile(log);
  const int code = Shell(std::string(TLXPACK_EXE) + " verify '" + drive_.NativePath("dist") + "' --ca-file '" + keys_ +
                             "/expired.pem'",
                         log);
  const std::string out = ReadNativeFile(log);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("tiny_program.exe: signed; the signature does not verify"), std::string::npos) << out;
  // The changed program no longer matches SHA256SUMS either: two problems, and the line says so.
  EXPECT_NE(out.find("files, 2 problems"), std::string::npos) << out;
}
#endif

TEST(SigningOptions, OneWayToSignAndItsOwnOptions) {
  auto options = [](std::function<void(SigningOptions&)> set) {
    SigningOptions o;
    set(o);
    return SigningOptionsProblem(o);
  };
  EXPECT_EQ(options([](SigningOptions&) {}), "");
  EXPECT_EQ(options([](SigningOptions& o) { o.pkcs12 = "k.p12"; o.timestamp_url = "http://ts"; }), "");
  EXPECT_EQ(options([](SigningOptions& o) { o.pkcs11_module = "m.so"; o.key_uri = "pkcs11:object=k"; }), "");
  EXPECT_EQ(options([](SigningOptions& o) { o.command = "signtool sign '{file}'"; }), "");
  const struct {
    std::function<void(SigningOptions&)> set;
    const char* says;
  } refused[] = {
      {[](SigningOptions& o) { o.pkcs12 = "k.p12"; o.command = "x {file}"; }, "three ways to sign"},
      {[](SigningOptions& o) { o.pkcs11_module = "m.so"; }, "go together"},
      {[](SigningOptions& o) { o.key_uri = "pkcs11:object=k"; }, "go together"},
      {[](SigningOptions& o) { o.pkcs12 = "k.p12"; o.certificate = "c.pem"; }, "needs --sign-pkcs11-module"},
      {[](SigningOptions& o) { o.command = "signtool sign file"; }, "{file}"},
      {[](SigningOptions& o) { o.command = "x {file}"; o.timestamp_url = "http://ts"; }, "signs as it is told"},
      {[](SigningOptions& o) { o.description = "name"; }, "need --sign-pkcs12 or --sign-pkcs11-module"},
  };
  for (const auto& r : refused) EXPECT_NE(options(r.set).find(r.says), std::string::npos) << options(r.set);
  EXPECT_EQ(SplitCommand("a 'b c' \"d \\\"e\\\"\" f{file}g ''"),
            (std::vector<std::string>{"a", "b c", "d \"e\"", "f{file}g", ""}));
}

}  // namespace
}  // namespace tlx::tlxpack
