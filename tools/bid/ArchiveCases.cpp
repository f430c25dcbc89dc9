// Measures how the open path treats hostile and large bid archives: each case is written into
// a temporary folder and opened by the check tool (pre-check and load, as the program opens a
// bid file) in a child process of its own, which reports its peak resident memory. Prints one
// table row per case: size on disk, the sizes the central directory declares, the result with
// its first message, wall time, processor time and peak memory.
//
//   bid_archive_cases [--check [--max-mb MB] [--max-cpu SECONDS]] BID_DUMP [CASE...]
//
// Cases (all by default):
//   total-over-4gib   4097 entries of 1 MiB each besides the bid file's own: over 4 GiB together
//   lying-directory   "Project" inflates to 1 GiB while the directory claims its real text only
//   ratio-1000        the unit file "@_DW1.xml" inflates about 1000 times its stored size
//   legit-200mib      a real bid file whose unit file is 200 MiB of varied rows of the shipped
//                     layout (about 5:1)
// With --check the exit code is 1 unless every hostile case is refused within 1 s of processor
// time (user and system, which a busy machine does not stretch as it stretches wall time;
// --max-cpu sets another bound) and 100 MB (--max-mb), and the legitimate file loads. Exit code 2: wrong command line, or a case could not be made
// or run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "biddata/tests/BidFixture.h"
#include "platform/ScopeExit.h"
#include "platform/files/ZipArchive.h"

namespace {

namespace fs = std::filesystem;
using platform::ZipArchive;
using platform::ZipOpenMode;

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;
constexpr double kMaxRefusalCpuSeconds = 1.0;  // --max-cpu changes it
constexpr double kMaxRefusalMB = 100.0;  // --max-mb changes it
constexpr uint64_t kMiB = uint64_t{1} << 20;

constexpr const char* kUsage =
    "usage: bid_archive_cases [--check [--max-mb MB] [--max-cpu SECONDS]] BID_DUMP [CASE...]\n"
    "cases: total-over-4gib lying-directory ratio-1000 legit-200mib\n";

// The entries of the fixture bid file, read back from the archive it makes (names in UTF-8).
std::vector<bid_fixture::TRawEntry> FixtureEntries(const std::string& scratch) {
  const std::string path = scratch + "/fixture.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile());
  ZipArchive zip(path, ZipOpenMode::ReadOnly);
  std::vector<bid_fixture::TRawEntry> entries(zip.Count());
  for (size_t i = 0; i < zip.Count(); ++i) {
    entries[i].Name = zip.Name(i);
    entries[i].Utf8Flag = true;
    entries[i].Data = zip.Read(i);
  }
  return entries;
}

bid_fixture::TRawEntry& EntryNamed(std::vector<bid_fixture::TRawEntry>& entries, std::string_view name) {
  for (bid_fixture::TRawEntry& e : entries)
    if (e.Name == name) return e;
  throw std::runtime_error("the fixture has no entry " + std::string(name));
}

// Makes `entry` inflate to its own data followed by `mebibytes` MiB of zero bytes. The deflated
// MiB of zeros ends on a full flush, so one copy of it serves for every MiB: the stream is
// made in an instant, however much it inflates to.
void FollowWithZeros(bid_fixture::TRawEntry& entry, uint32_t mebibytes) {
  const std::string zeros(kMiB, '\0');
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  auto end = platform::ScopeExit([&z] { deflateEnd(&z); });
  auto deflated = [&z](const std::string& in, int flush) {
    std::string out(deflateBound(&z, in.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  const std::string head = deflated(entry.Data, Z_FULL_FLUSH);
  const std::string mib = deflated(zeros, Z_FULL_FLUSH);
  const std::string finish = deflated({}, Z_FINISH);
  const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.Data.data()), static_cast<uInt>(entry.Data.size()));
  std::string stream = head;
  stream.reserve(head.size() + mib.size() * mebibytes + finish.size());
  for (uint32_t i = 0; i < mebibytes; ++i) {
    stream += mib;
    crc = crc32_combine(crc, zerosCrc, static_cast<z_off_t>(kMiB));
  }
  stream += finish;
  entry.InflatedSize = static_cast<uint32_t>(entry.Data.size() + uint64_t{mebibytes} * kMiB);
  entry.InflatedCrc = static_cast<uint32_t>(crc);
  entry.PreDeflated = true;
  entry.Data = std::move(stream);
}

uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// Makes the central directory of the archive `bytes` claim `size` uncompressed bytes for the
// entry named `name`.
void ClaimSize(std::string& bytes, std::string_view name, uint32_t size) {
  const size_t end = bytes.rfind(std::string("PK\5\6", 4));
  if (end == std::string::npos) throw std::runtime_error("no end of central directory");
  size_t at = Get32(bytes, end + 16);
  for (uint16_t n = Get16(bytes, end + 10); n > 0; --n) {
    const size_t nameLength = Get16(bytes, at + 28);
    if (std::string_view(bytes).substr(at + 46, nameLength) == name) {
      for (int i = 0; i < 4; ++i) bytes[at + 24 + i] = static_cast<char>(size >> (8 * i));
      return;
    }
    at += 46 + nameLength + Get16(bytes, at + 30) + Get16(bytes, at + 32);
  }
  throw std::runtime_error("no entry " + std::string(name));
}

struct TCase {
  const char* Name;
  bool Hostile;
  std::function<void(const std::string& path, const std::string& scratch)> Make;
};

const TCase kCases[] = {
    {"total-over-4gib", true,
     [](const std::string& path, const std::string& scratch) {
       std::vector<bid_fixture::TRawEntry> entries = FixtureEntries(scratch);
       // Each at the ratio check's floor, so no entry is refused alone.
       bid_fixture::TRawEntry filler;
       filler.Utf8Flag = true;
       FollowWithZeros(filler, 1);
       for (int i = 0; i < 4097; ++i) {
         filler.Name = "附件/" + std::to_string(i) + ".dat";
         entries.push_back(filler);
       }
       bid_fixture::WriteFile(path, bid_fixture::BuildZip(entries));
     }},
    {"lying-directory", true,
     [](const std::string& path, const std::string& scratch) {
       std::vector<bid_fixture::TRawEntry> entries = FixtureEntries(scratch);
       bid_fixture::TRawEntry& project = EntryNamed(entries, "Project");
       const uint32_t claimed = static_cast<uint32_t>(project.Data.size());
       FollowWithZeros(project, 1024);
       std::string bytes = bid_fixture::BuildZip(entries);
       ClaimSize(bytes, "Project", claimed);
       bid_fixture::WriteFile(path, bytes);
     }},
    {"ratio-1000", true,
     [](const std::string& path, const std::string& scratch) {
       std::vector<bid_fixture::TRawEntry> entries = FixtureEntries(scratch);
       FollowWithZeros(EntryNamed(entries, "@_DW1.xml"), 256);
       bid_fixture::WriteFile(path, bid_fixture::BuildZip(entries));
     }},
    {"legit-200mib", false,
     [](const std::string& path, const std::string&) {
       // 200 MiB of XML in code page 936, as the archive holds them, in the shipped layout.
       bid_fixture::BuildLargeBidFile(path, 200 * kMiB, 1, true, bid_fixture::TLargeLayout::Shipped);
     }},
};

struct TOutcome {
  int ExitCode = -1;
  double Seconds = 0;     // wall time
  double CpuSeconds = 0;  // the child's user and system time
  double PeakMB = -1;
  std::string Result;   // the check tool's summary after the file name
  std::string Message;  // its first box or load note
};

// Runs `bidDump --peak file` in a child process and reads what it prints.
TOutcome OpenInChild(const std::string& bidDump, const std::string& file) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    const char* args[] = {bidDump.c_str(), "--peak", file.c_str(), nullptr};
    ::execv(bidDump.c_str(), const_cast<char* const*>(args));
    std::perror("execv");
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
  TOutcome o;
  o.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  o.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  o.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line.starts_with("summary: ")) {
      const size_t colon = line.find(": ", std::strlen("summary: ") + file.size());
      o.Result = std::string(colon == std::string_view::npos ? line : line.substr(colon + 2));
    } else if (line.starts_with("peak memory: ")) {
      o.PeakMB = std::stod(std::string(line.substr(std::strlen("peak memory: ")))) / 1024.0;
    } else if (o.Message.empty() && line.starts_with("  note: ")) {
      o.Message = line.substr(std::strlen("  note: "));  // why the load failed
    }
  }
  return o;
}

// Size on disk and the sum of the sizes the central directory declares.
std::pair<uint64_t, uint64_t> Sizes(const std::string& file) {
  ZipArchive zip(file, ZipOpenMode::ReadOnly);
  uint64_t declared = 0;
  for (size_t i = 0; i < zip.Count(); ++i) declared += zip.Info(i).Size;
  return {fs::file_size(file), declared};
}

std::string Megabytes(uint64_t bytes) {
  if (bytes < kMiB) return std::to_string(bytes) + " B";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / kMiB);
  return text;
}

// The messages without the temporary folder the cases are written in.
std::string WithoutFolder(std::string text, const std::string& folder) {
  for (size_t at; (at = text.find(folder + "/")) != std::string::npos;) text.erase(at, folder.size() + 1);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  double maxMB = kMaxRefusalMB;
  double maxCpu = kMaxRefusalCpuSeconds;
  std::string bidDump;
  std::vector<const TCase*> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--check") {
      check = true;
    } else if (a == "--max-mb" && i + 1 < argc) {
      maxMB = std::atof(argv[++i]);
    } else if (a == "--max-cpu" && i + 1 < argc) {
      maxCpu = std::atof(argv[++i]);
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return kExitOk;
    } else if (bidDump.empty()) {
      bidDump = a;
    } else {
      const TCase* c = nullptr;
      for (const TCase& k : kCases)
        if (a == k.Name) c = &k;
      if (!c) {
        std::cerr << "bid_archive_cases: no case '" << a << "'\n" << kUsage;
        return kExitUsage;
      }
      chosen.push_back(c);
    }
  }
  if (bidDump.empty()) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  if (chosen.empty())
    for (const TCase& k : kCases) chosen.push_back(&k);

  std::string folder = (fs::temp_directory_path() / "bid-archive-cases-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    std::cerr << "bid_archive_cases: cannot make a temporary folder: " << std::strerror(errno) << "\n";
    return kExitUsage;
  }
  auto cleanup = platform::ScopeExit([&] {
    std::error_code ec;
    fs::remove_all(folder, ec);
  });
  int rc = kExitOk;
  std::printf("| case | on disk | declared | ratio | exit | result / message | time | processor | peak |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const TCase* c : chosen) {
    const std::string file = folder + "/" + c->Name + ".ZWQ";
    const std::string scratch = folder + "/scratch";
    std::pair<uint64_t, uint64_t> sizes;
    TOutcome o;
    try {
      fs::create_directories(scratch);
      c->Make(file, scratch);
      fs::remove_all(scratch);
      sizes = Sizes(file);
      o = OpenInChild(bidDump, file);
    } catch (const std::exception& e) {
      std::cerr << "bid_archive_cases: " << c->Name << ": " << e.what() << "\n";
      return kExitUsage;
    }
    std::error_code ec;
    fs::remove(file, ec);
    const double ratio = static_cast<double>(sizes.second) / static_cast<double>(sizes.first);
    std::printf("| %s | %s | %s | %.*f:1 | %d | %s%s%s | %.2f s | %.2f s | %.1f MB |\n", c->Name,
                Megabytes(sizes.first).c_str(), Megabytes(sizes.second).c_str(), ratio < 10 ? 3 : 0, ratio,
                o.ExitCode, WithoutFolder(o.Result, folder).c_str(),
                o.Message.empty() ? "" : " / ", WithoutFolder(o.Message, folder).c_str(), o.Seconds, o.CpuSeconds, o.PeakMB);
    std::fflush(stdout);
    const bool good = c->Hostile ? o.ExitCode == kExitFailed && o.CpuSeconds < maxCpu &&
                                       o.PeakMB >= 0 && o.PeakMB < maxMB
                                 : o.ExitCode == kExitOk;
    if (check && !good) {
      std::cerr << "bid_archive_cases: " << c->Name
                << (c->Hostile ? ": not refused within " + std::to_string(maxCpu) + " s of processor time and " +
                                     std::to_string(static_cast<int>(maxMB)) + " MB\n"
                               : std::string(": the legitimate file did not load\n"));
      rc = kExitFailed;
    }
  }
  return rc;
}
