// passwords_bench.cpp - CheckPassword for each stored form beside the bare
// library call that does its one-way work.
//
// A login checks one clear text against one stored value; for the one-way
// forms almost all of that time should be the digest or crypt itself.  Each
// pair runs the same clear text:
//   "&" DES crypt      CheckPassword  vs crypt_r on the stored hash
//   "&$1$" MD5-crypt   CheckPassword  vs crypt_r on the stored hash
//   "{NS-MTA-MD5}"     CheckPassword  vs EVP_Digest(MD5) of salt, "Y", clear, 0xF7, salt
//   "{SHA}"            CheckPassword  vs EVP_Digest(SHA-1) of the clear text (SHA-0 is in no
//                                     library here; SHA-1 is the same work plus one rotation)
// The local reversible form ("%") has no outside counterpart; its time is
// printed alone.  The last lines printed are the throughput ratios (ours
// over the bare call; 1.0 means as fast).
#include <benchmark/benchmark.h>
#include <crypt.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/ratio_reporter.h"
#include "vex/passwords.h"

namespace {

constexpr char kClear[] = "correct horse";
constexpr char kNsSalt[] = "0123456789abcdef0123456789abcdef";

// The stored values, made once.
struct Stored {
  std::string local, des, md5crypt, ns, sha;
  Stored() {
    char out[kPasswordEncodedSize];
    EncryptPassword(kClear, out);
    local = out;
    static crypt_data data;
    des = crypt_r(kClear, "ab", &data);
    md5crypt = crypt_r(kClear, "$1$saltsalt$", &data);
    char digits[kPasswordNsDigestSize];
    ns_mta_hash_alg(digits, kNsSalt, kClear);
    ns = std::string("{NS-MTA-MD5}") + digits + kNsSalt;
    char text[kPasswordShaTextSize];
    sha_hash_alg(text, sizeof(text), kClear);
    sha = std::string("{SHA}") + text;
  }
};

const Stored &stored() {
  static const Stored s;
  return s;
}

// Check - one form through CheckPassword
void Check(benchmark::State &state, const std::string &value) {
  if (CheckPassword(kClear, value.c_str()) != 0) state.SkipWithError("the stored value does not match");
  for (auto _ : state) benchmark::DoNotOptimize(CheckPassword(kClear, value.c_str()));
}

void BM_CheckLocal(benchmark::State &state) { Check(state, stored().local); }
void BM_CheckDes(benchmark::State &state) { Check(state, "&" + stored().des); }
void BM_CheckMd5Crypt(benchmark::State &state) { Check(state, "&" + stored().md5crypt); }
void BM_CheckNsMd5(benchmark::State &state) { Check(state, stored().ns); }
void BM_CheckSha(benchmark::State &state) { Check(state, stored().sha); }

// CryptR - the bare crypt_r on the stored hash
void CryptR(benchmark::State &state, const std::string &setting) {
  static crypt_data data;
  for (auto _ : state) benchmark::DoNotOptimize(crypt_r(kClear, setting.c_str(), &data));
}

void BM_CryptRDes(benchmark::State &state) { CryptR(state, stored().des); }
void BM_CryptRMd5(benchmark::State &state) { CryptR(state, stored().md5crypt); }

// Digest - the bare OpenSSL one-shot digest of bytes
void Digest(benchmark::State &state, const std::string &bytes, const EVP_MD *md) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr);
    benchmark::DoNotOptimize(out);
  }
}

void BM_EvpMd5(benchmark::State &state) {
  Digest(state, std::string(kNsSalt) + "Y" + kClear + "\xf7" + kNsSalt, EVP_md5());
}
void BM_EvpSha1(benchmark::State &state) { Digest(state, kClear, EVP_sha1()); }

BENCHMARK(BM_CheckLocal);
BENCHMARK(BM_CheckDes);
BENCHMARK(BM_CryptRDes);
BENCHMARK(BM_CheckMd5Crypt);
BENCHMARK(BM_CryptRMd5);
BENCHMARK(BM_CheckNsMd5);
BENCHMARK(BM_EvpMd5);
BENCHMARK(BM_CheckSha);
BENCHMARK(BM_EvpSha1);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  vex::bench::RatioReporter reporter({
      {"CheckPassword(&DES)/crypt_r", "BM_CheckDes", "BM_CryptRDes"},
      {"CheckPassword(&$1$)/crypt_r", "BM_CheckMd5Crypt", "BM_CryptRMd5"},
      {"CheckPassword({NS-MTA-MD5})/EVP_Digest(MD5)", "BM_CheckNsMd5", "BM_EvpMd5"},
      {"CheckPassword({SHA})/EVP_Digest(SHA-1)", "BM_CheckSha", "BM_EvpSha1"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
