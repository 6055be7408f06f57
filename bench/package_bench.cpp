// Speed of the volume code against references measured in the same run, printed as ratios:
//   volume checksum over 256 MiB in memory  vs  memcpy of the same 256 MiB        (target >= 0.5)
//   UnpackFile of a 64 MiB level-9 volume    vs  a bare in-memory decode, same codec (target <= 1.1)
//                                           vs  liblzma's raw decoder            (target <= 1.1)
//                                           vs  the earlier way: the output file mapped at its full
//                                               size and decoded into in place (target <= 1.05)
// Each figure is the best of five runs. Usage: package_bench [work folder] (default: the temp folder).
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "package/codec/lzma_volume.h"
#include "package/volumes/volume_checksum.h"
#include "package/codec/volume_container.h"
#include "platform/mapping.h"
#include "platform/config.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tlx::package::CodecStatus;

double BestSeconds(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// 64 MiB like a distribution's content: estimate tables and text, with some binary stretches.
Bytes VolumeContent(size_t size) {
  static constexpr std::string_view kWords[] = {
      "Смета ", "кошторис ", "ресурс ", "Бетон М200 ", "арматура ", "0,125 ", "м3 ", "1250.00\r\n",
      "Кладка стен ", "кирпич ", "розчин ", "транспорт ", "Итого по разделу ", "ПДВ 20% "};
  std::mt19937 random(5);
  Bytes out;
  out.reserve(size + 4096);
  while (out.size() < size) {
    if (random() % 64 == 0) {
      for (int i = 0; i < 512; ++i) out.push_back(static_cast<uint8_t>(random() % 7 == 0 ? random() : 0));
    } else {
      const std::string_view word = kWords[random() % std::size(kWords)];
      out.insert(out.end(), word.begin(), word.end());
      if (random() % 4 == 0) {
        const std::string number = std::to_string(random() % 100000) + " ";
        out.insert(out.end(), number.begin(), number.end());
      }
    }
  }
  out.resize(size);
  return out;
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool LiblzmaDecode(const Bytes& container, uint8_t* out, size_t out_size) {
  tlx::package::ContainerHeader header;
  tlx::package::ReadContainerHeader(container, &header);
  lzma_options_lzma options{};
  options.lc = header.props[0] % 9;
  options.lp = header.props[0] / 9 % 5;
  options.pb = header.props[0] / 45;
  std::memcpy(&options.dict_size, header.props.data() + 1, 4);
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(options, header.unpacked_size);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  size_t in_pos = tlx::package::kContainerHeaderSize;
  size_t out_pos = 0;
  const lzma_ret ret = lzma_raw_buffer_decode(filters, nullptr, container.data(), &in_pos, container.size(),
                                              out, &out_pos, out_size);
  return ret == LZMA_OK && out_pos == out_size;
}

// The earlier unpacking, kept here as the reference: the volume and the output mapped whole, the
// output made at the promised size and decoded into in place (a full disk was a signal then).
uint32_t MappedUnpack(const std::string& out_path, const std::string& in_path) {
  tlx::platform::Mapping input = tlx::platform::Mapping::OpenReadOnly(in_path);
  if (!input.valid()) return 0;
  const std::span<const uint8_t> container{input.data(), static_cast<size_t>(input.size())};
  tlx::package::ContainerHeader header;
  if (tlx::package::ReadContainerHeader(container, &header) != CodecStatus::kOk) return 0;
  tlx::platform::Mapping output = tlx::platform::Mapping::CreateReadWrite(out_path, header.unpacked_size);
  if (!output.valid()) return 0;
  const CodecStatus status =
      tlx::package::DecodeContainer(container, {output.data(), static_cast<size_t>(output.size())}, nullptr);
  return output.Close() && status == CodecStatus::kOk ? static_cast<uint32_t>(header.unpacked_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work =
      std::filesystem::path(argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string()) / "tlx-bench";
  std::filesystem::create_directories(work);
  tlx::platform::PlatformConfig config;
  tlx::platform::DriveConfig drive;
  drive.letter = 'b';
  drive.folder = work.string();
  config.drives.push_back(drive);
  tlx::platform::Configure(config);
  bool ok = true;

  {  // Checksum against memcpy.
    constexpr size_t kSize = size_t{256} << 20;
    Bytes source(kSize), target(kSize);
    std::mt19937_64 random(1);
    for (size_t i = 0; i < kSize; i += 8) {
      const uint64_t v = random();
      std::memcpy(source.data() + i, &v, 8);
    }
    std::memset(target.data(), 1, kSize);
    const double copy = BestSeconds(5, [&] { std::memcpy(target.data(), source.data(), kSize); });
    uint32_t lo = 0, hi = 0;
    const double sum = BestSeconds(5, [&] { tlx::package::VolumeChecksum(kSize, source.data(), &lo, &hi); });
    const double ratio = copy / sum;  // checksum bandwidth over memcpy bandwidth
    std::printf("memcpy 256 MiB          %8.1f ms  %6.2f GB/s\n", copy * 1e3, kSize / copy / 1e9);
    std::printf("VolumeChecksum 256 MiB  %8.1f ms  %6.2f GB/s  (%08X %08X)\n", sum * 1e3, kSize / sum / 1e9, hi, lo);
    std::printf("checksum / memcpy bandwidth: %.2f  (target >= 0.50) %s\n\n", ratio, ratio >= 0.5 ? "ok" : "MISSED");
    ok = ok && ratio >= 0.5;
  }

  {  // Unpacking a 64 MiB volume.
    constexpr size_t kSize = size_t{64} << 20;
    const std::filesystem::path plain = work / "plain64.bin";
    const std::filesystem::path volume = work / "volume64.lzv";
    Bytes content = VolumeContent(kSize);
    Bytes container = ReadFile(volume);
    tlx::package::ContainerHeader header;
    if (container.size() < 14 || tlx::package::ReadContainerHeader(container, &header) != CodecStatus::kOk ||
        header.unpacked_size != kSize || ReadFile(plain) != content) {
      std::printf("packing the 64 MiB volume once (level 9; kept in %s) ...\n", work.string().c_str());
      WriteFile(plain, content);
      if (tlx::package::PackFile("b:\\volume64.lzv", "b:\\plain64.bin", nullptr, 0) == 0) {
        std::printf("packing failed\n");
        return 1;
      }
      container = ReadFile(volume);
    }
    std::printf("volume: %zu -> %zu bytes\n", kSize, container.size());

    // The three decodes take turns, so that a change in the machine's load hits each alike; every run
    // decodes into fresh memory (a new buffer, a new file), as unpacking a volume does.
    double bare = 1e30, liblzma = 1e30, unpack = 1e30, mapped = 1e30;
    for (int round = 0; round < 5; ++round) {
      {
        std::unique_ptr<uint8_t[]> out(new uint8_t[kSize]);
        CodecStatus status = CodecStatus::kOk;
        bare = std::min(bare, BestSeconds(1, [&] {
                          status = tlx::package::DecodeContainer(container, {out.get(), kSize}, nullptr);
                        }));
        ok = ok && status == CodecStatus::kOk && std::memcmp(out.get(), content.data(), kSize) == 0;
      }
      {
        std::unique_ptr<uint8_t[]> out(new uint8_t[kSize]);
        bool decoded = false;
        liblzma = std::min(liblzma, BestSeconds(1, [&] { decoded = LiblzmaDecode(container, out.get(), kSize); }));
        ok = ok && decoded && std::memcmp(out.get(), content.data(), kSize) == 0;
      }
      {
        uint32_t written = 0;
        unpack = std::min(unpack, BestSeconds(1, [&] {
                            written = tlx::package::UnpackFile("b:\\unpacked.bin", "b:\\volume64.lzv", 0, nullptr, 0);
                          }));
        ok = ok && written == kSize && ReadFile(work / "unpacked.bin") == content;
        std::filesystem::remove(work / "unpacked.bin");
      }
      {
        uint32_t written = 0;
        mapped = std::min(mapped, BestSeconds(1, [&] { written = MappedUnpack("b:\\mapped.bin", "b:\\volume64.lzv"); }));
        ok = ok && written == kSize && ReadFile(work / "mapped.bin") == content;
        std::filesystem::remove(work / "mapped.bin");
      }
    }

    std::printf("bare decode (our codec)  %8.1f ms\n", bare * 1e3);
    std::printf("liblzma raw decode       %8.1f ms\n", liblzma * 1e3);
    std::printf("UnpackFile               %8.1f ms\n", unpack * 1e3);
    std::printf("UnpackFile / bare decode:      %.3f  (target <= 1.10) %s\n", unpack / bare,
                unpack / bare <= 1.1 ? "ok" : "MISSED");
    std::printf("UnpackFile / liblzma decode:   %.3f  (target <= 1.10) %s\n", unpack / liblzma,
                unpack / liblzma <= 1.1 ? "ok" : "MISSED");
    std::printf("mapped unpack (earlier)  %8.1f ms\n", mapped * 1e3);
    std::printf("UnpackFile / mapped unpack:    %.3f  (target <= 1.05) %s\n", unpack / mapped,
                unpack / mapped <= 1.05 ? "ok" : "MISSED");
    std::printf("bare decode / liblzma decode:  %.3f\n", bare / liblzma);
  }
  std::printf("%s\n", ok ? "results verified" : "A RESULT WAS WRONG");
  return ok ? 0 : 1;
}
