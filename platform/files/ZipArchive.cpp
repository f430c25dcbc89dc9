#include "platform/files/ZipArchive.h"

#include "platform/text/AsciiCase.h"
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"
#include "platform/files/ZipSource.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 64 * 1024;
// The end-of-central-directory record of an archive without entries.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

std::string LowerKey(std::string_view name) { return LowerCaseAscii(name); }

// The reason of a libzip error in the system's words.
std::string ReasonOf(zip_error_t* error) {
  const char* text = nullptr;
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: text = "不是压缩文件"; break;
    case ZIP_ER_INCONS: text = "压缩文件已损坏"; break;
    case ZIP_ER_EOF: text = "压缩文件不完整"; break;
    case ZIP_ER_CRC: text = "数据校验错"; break;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: text = "压缩数据已损坏"; break;
    case ZIP_ER_NOENT: text = "文件不存在"; break;
    case ZIP_ER_OPEN: text = "无法打开文件"; break;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: text = "读文件出错"; break;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_REMOVE: text = "写文件出错"; break;
    case ZIP_ER_MEMORY: text = "内存不足"; break;
    case ZIP_ER_COMPNOTSUPP: text = "不支持的压缩方式"; break;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: text = "文件已加密"; break;
    case ZIP_ER_MULTIDISK: text = "不支持分卷压缩文件"; break;
    case ZIP_ER_EXISTS: text = "文件已存在"; break;
    default: break;
  }
  std::string reason = text ? text : zip_error_strerror(error);
  if (text && zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
    reason += " (" + SystemReason(zip_error_code_system(error)) + ")";
  return reason;
}

std::string ReasonOfCode(int code, int systemError = 0) {
  zip_error_t error;
  zip_error_init(&error);
  zip_error_set(&error, code, systemError);
  std::string reason = ReasonOf(&error);
  zip_error_fini(&error);
  return reason;
}

// The bytes and flags a name is stored with: code page 936 without the UTF-8 flag when that
// keeps the name, else UTF-8 with the flag.
struct StoredName {
  std::string Bytes;
  zip_flags_t Flags;
};
StoredName StoreName(std::string_view name) {
  if (IsAscii(name)) return {std::string(name), ZIP_FL_ENC_CP437};
  std::string cp936 = Utf8ToCp936(name);
  if (Cp936ToUtf8(cp936) == name) return {std::move(cp936), ZIP_FL_ENC_CP437};
  return {std::string(name), ZIP_FL_ENC_UTF_8};
}

// Names an entry through `store(bytes, flags)` (libzip's call that sets the name; true when it
// took it) with the name's stored form, which is left in `stored`. libzip refuses code page 936
// bytes that read as UTF-8 by their bit patterns alone (e.g. "说.txt": CB B5 2E ...) as an
// invalid argument; such a name is stored as UTF-8 with the flag instead.
template <class F>
bool StoreNamed(zip_t* zip, std::string_view name, StoredName& stored, F&& store) {
  stored = StoreName(name);
  if (store(stored.Bytes.c_str(), stored.Flags)) return true;
  if (stored.Flags != ZIP_FL_ENC_CP437 || IsAscii(name) || zip_error_code_zip(zip_get_error(zip)) != ZIP_ER_INVAL)
    return false;
  zip_error_clear(zip);
  stored = {std::string(name), ZIP_FL_ENC_UTF_8};
  return store(stored.Bytes.c_str(), stored.Flags);
}

bool EndsWithSeparator(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Writes pieces to a new file beside `path` and renames it over `path` when complete.
class AsideFile {
public:
  explicit AsideFile(const std::string& path) : FPath(path), FTemp(path + ".XXXXXX") {
    FFd = ::mkstemp(FTemp.data());
    if (FFd < 0) throw EZipError("不能创建文件 " + path + ": " + SystemReason(errno));
  }
  ~AsideFile() {
    if (FFd >= 0) ::close(FFd);
    if (!FDone) ::unlink(FTemp.c_str());
  }
  void Write(const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(FFd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EZipError("不能写文件 " + FPath + ": " + SystemReason(errno));
      data += n;
      size -= static_cast<size_t>(n);
    }
  }
  void Finish() {
    ::fchmod(FFd, 0644 & ~CurrentUmask());
    int rc = ::close(FFd);
    FFd = -1;
    if (rc != 0 || ::rename(FTemp.c_str(), FPath.c_str()) != 0)
      throw EZipError("不能写文件 " + FPath + ": " + SystemReason(errno));
    FDone = true;
  }

private:
  static mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
  std::string FPath;
  std::string FTemp;
  int FFd = -1;
  bool FDone = false;
};

}  // namespace

// The bytes of a pending entry. Commit deflates them (on several threads at once) and then
// keeps only the deflated form, which libzip copies into the archive as it is.
struct ZipArchive::PendingData {
  std::string Raw;
  std::string Deflated;
  uint64_t Size = 0;
  uint32_t Crc = 0;
  bool Compressed = false;
  std::time_t MTime = std::time(nullptr);
};

namespace {

// The bytes of a pending entry: raw, or deflated once Commit compressed them.
class PendingReader : public ZipSourceReader {
public:
  explicit PendingReader(std::shared_ptr<ZipArchive::PendingData> data) : FData(std::move(data)) {}
  void Open() override { FPos = 0; }
  size_t Read(char* data, size_t length) override {
    const std::string& bytes = Bytes();
    const size_t n = std::min(length, bytes.size() - FPos);
    if (n) std::memcpy(data, bytes.data() + FPos, n);
    FPos += n;
    return n;
  }
  ZipSourceStat Stat() override {
    ZipSourceStat st;
    st.HasSize = true;
    st.Size = FData->Size;
    st.ModifiedTime = FData->MTime;
    st.Deflated = FData->Compressed;
    st.CompressedSize = FData->Deflated.size();
    st.Crc = FData->Crc;
    return st;
  }

private:
  const std::string& Bytes() const { return FData->Compressed ? FData->Deflated : FData->Raw; }
  std::shared_ptr<ZipArchive::PendingData> FData;
  size_t FPos = 0;
};

// Raw deflate of the entry at `level`, with its CRC, replacing the raw bytes; false (nothing
// changed) when the result would not be smaller.
bool Deflate(ZipArchive::PendingData& d, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::string out(deflateBound(&zs, static_cast<uLong>(d.Raw.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(d.Raw.data());
  zs.avail_in = static_cast<uInt>(d.Raw.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END || out.size() >= d.Raw.size()) return false;
  d.Crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(d.Raw.data()), static_cast<uInt>(d.Raw.size())));
  d.Deflated.assign(out.data(), out.size());  // the exact size, not the bound
  // From now on the entry lives in its deflated form only.
  d.Compressed = true;
  std::string().swap(d.Raw);
  return true;
}

}  // namespace

struct ZipArchive::Slot {
  std::string Name;      // UTF-8
  bool Deleted = false;
  bool IsLink = false;
  bool NameIsUtf8 = false;
  std::shared_ptr<PendingData> Data;        // new bytes of a pending entry
  std::string FilePath;                     // or the local file they come from
  bool Pending() const { return Data || !FilePath.empty(); }
};

struct ZipArchive::Handle {
  zip_t* Zip = nullptr;
  ~Handle() {
    if (Zip) zip_discard(Zip);
  }
};

ZipArchive::ZipArchive(const std::string& path, ZipOpenMode mode) : FPath(path), FMode(mode) {
  std::error_code ec;
  bool exists = fs::exists(path, ec);
  FTruncate = mode == ZipOpenMode::Create;
  OpenHandle(FTruncate);
  LoadSlots();
  // A new archive replaces an existing file even when nothing is added to it.
  FChanged = FTruncate && exists;
}

ZipArchive::~ZipArchive() = default;

void ZipArchive::OpenHandle(bool truncate) {
  int flags = 0;
  if (FMode == ZipOpenMode::ReadOnly) flags = ZIP_RDONLY;
  else flags = ZIP_CREATE | (truncate ? ZIP_TRUNCATE : 0);
  int code = 0;
  zip_t* zip = zip_open(FPath.c_str(), flags, &code);
  if (!zip) {
    int systemError = errno;
    throw EZipError("不能打开压缩文件 " + FPath + ": " + ReasonOfCode(code, systemError));
  }
  FHandle = std::make_unique<Handle>();
  FHandle->Zip = zip;
}

void ZipArchive::LoadSlots() {
  FSlots.clear();
  FByKey.clear();
  zip_int64_t count = zip_get_num_entries(FHandle->Zip, 0);
  FSlots.resize(count > 0 ? static_cast<size_t>(count) : 0);
  for (size_t i = 0; i < FSlots.size(); ++i) {
    Slot& slot = FSlots[i];
    const char* raw = zip_get_name(FHandle->Zip, i, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(FHandle->Zip, i, ZIP_FL_ENC_STRICT);
    if (!raw || !strict)
      throw EZipError("不能打开压缩文件 " + FPath + ": " + ReasonOf(zip_get_error(FHandle->Zip)));
    // Without the UTF-8 flag libzip turns a non-ASCII name into UTF-8 from code page 437, so
    // the two forms differ exactly for names that are code page 936 here.
    slot.NameIsUtf8 = std::strcmp(raw, strict) == 0;
    slot.Name = slot.NameIsUtf8 ? std::string(raw) : Cp936ToUtf8(raw);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(FHandle->Zip, i, 0, &system, &attributes) == 0)
      slot.IsLink = system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
    IndexKey(i);
  }
  RebuildLive();
}

void ZipArchive::RebuildLive() {
  FLive.clear();
  FLiveOf.assign(FSlots.size(), 0);
  for (size_t i = 0; i < FSlots.size(); ++i) {
    if (FSlots[i].Deleted) continue;
    FLiveOf[i] = FLive.size();
    FLive.push_back(i);
  }
}

void ZipArchive::IndexKey(size_t slot) {
  auto& slots = FByKey[LowerKey(FSlots[slot].Name)];
  slots.insert(std::lower_bound(slots.begin(), slots.end(), slot), slot);
}

void ZipArchive::UnindexKey(size_t slot) {
  auto it = FByKey.find(LowerKey(FSlots[slot].Name));
  if (it == FByKey.end()) return;
  std::erase(it->second, slot);
  if (it->second.empty()) FByKey.erase(it);
}

void ZipArchive::RequireWritable() const {
  if (ReadOnly()) throw EZipError("压缩文件以只读方式打开: " + FPath);
}

const ZipArchive::Slot& ZipArchive::LiveSlot(size_t index) const {
  if (index >= FLive.size())
    throw EZipError("压缩文件条目序号越界: " + std::to_string(index));
  return FSlots[FLive[index]];
}

const std::string& ZipArchive::Name(size_t index) const { return LiveSlot(index).Name; }

ZipEntryInfo ZipArchive::Info(size_t index) const {
  const Slot& slot = LiveSlot(index);
  ZipEntryInfo info;
  info.Name = slot.Name;
  info.IsDirectory = EndsWithSeparator(slot.Name);
  info.IsLink = slot.IsLink;
  info.NameIsUtf8 = slot.NameIsUtf8;
  if (slot.Data) {
    info.Size = slot.Data->Size;
    info.ModifiedTime = slot.Data->MTime;
  } else if (!slot.FilePath.empty()) {
    struct stat st {};
    if (::stat(slot.FilePath.c_str(), &st) == 0) {
      info.Size = static_cast<uint64_t>(st.st_size);
      info.ModifiedTime = st.st_mtime;
    }
  } else {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FHandle->Zip, FLive[index], 0, &st) != 0) RaiseEntryError(slot, ReasonOf(zip_get_error(FHandle->Zip)));
    if (st.valid & ZIP_STAT_SIZE) info.Size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) info.CompressedSize = st.comp_size;
    if (st.valid & ZIP_STAT_MTIME) info.ModifiedTime = st.mtime;
  }
  return info;
}

std::optional<size_t> ZipArchive::Find(std::string_view name, bool ignoreCase) const {
  auto it = FByKey.find(LowerKey(name));
  if (it == FByKey.end()) return std::nullopt;
  for (size_t slot : it->second) {
    const Slot& s = FSlots[slot];
    if (!s.Deleted && (ignoreCase || s.Name == name)) return FLiveOf[slot];
  }
  return std::nullopt;
}

void ZipArchive::RaiseEntryError(const Slot& slot, std::string_view reason) const {
  throw EZipError("读压缩文件 " + FPath + " 中的 " + slot.Name + " 出错: " + std::string(reason));
}

void ZipArchive::RaiseTooLong(const Slot& slot, uint64_t maxBytes) const {
  throw EZipError("压缩文件 " + FPath + " 中的 " + slot.Name + " 解压后超过 " +
                  std::to_string(maxBytes) + " 字节");
}

void ZipArchive::RaiseRatio(const Slot& slot) const {
  throw EZipError("压缩文件 " + FPath + " 中的 " + slot.Name + " 压缩比超过 " +
                  std::to_string(FMaxRatio) + ":1, 拒绝解压");
}

bool ZipArchive::RatioExceeded(uint64_t bytes, uint64_t compressed) const noexcept {
  if (FMaxRatio == 0 || bytes <= FRatioFloor) return false;
  return compressed == 0 || bytes / FMaxRatio > compressed;
}

void ZipArchive::ReadSlot(const Slot& slot, const ZipSink& sink, uint64_t maxBytes) const {
  auto tooLong = [&] { RaiseTooLong(slot, maxBytes); };
  if (slot.Data) {
    if (slot.Data->Size > maxBytes) tooLong();
    if (slot.Data->Compressed) {
      InflatePending(slot, sink, maxBytes);
      return;
    }
    const std::string& raw = slot.Data->Raw;
    for (size_t at = 0; at < raw.size(); at += kChunk) sink(raw.data() + at, std::min(kChunk, raw.size() - at));
    return;
  }
  std::string buffer(kChunk, '\0');
  uint64_t total = 0;
  if (!slot.FilePath.empty()) {
    int fd = ::open(slot.FilePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseEntryError(slot, SystemReason(errno));
    auto closer = ScopeExit([fd] { ::close(fd); });
    for (;;) {
      ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseEntryError(slot, SystemReason(errno));
      if (n == 0) return;
      total += static_cast<uint64_t>(n);
      if (total > maxBytes) tooLong();
      sink(buffer.data(), static_cast<size_t>(n));
    }
  }
  size_t index = static_cast<size_t>(&slot - FSlots.data());
  zip_stat_t st;
  zip_stat_init(&st);
  uint64_t compressed = 0;
  bool knowCompressed = false;
  std::optional<uint64_t> declared;
  if (zip_stat_index(FHandle->Zip, index, 0, &st) == 0) {
    if (st.valid & ZIP_STAT_SIZE) declared = st.size;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > maxBytes) tooLong();
    if (st.valid & ZIP_STAT_COMP_SIZE) {
      compressed = st.comp_size;
      knowCompressed = true;
      if ((st.valid & ZIP_STAT_SIZE) && RatioExceeded(st.size, compressed)) RaiseRatio(slot);
    }
  }
  zip_file_t* file = zip_fopen_index(FHandle->Zip, index, 0);
  if (!file) RaiseEntryError(slot, ReasonOf(zip_get_error(FHandle->Zip)));
  auto closer = ScopeExit([file] { zip_fclose(file); });
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) RaiseEntryError(slot, ReasonOf(zip_file_get_error(file)));
    if (n == 0) return;
    total += static_cast<uint64_t>(n);
    // Counted as it comes: the size in the directory may lie. An entry that gives more than
    // the directory says is damaged or hostile, and is refused before the surplus is used.
    if (declared && total > *declared) RaiseEntryError(slot, ReasonOfCode(ZIP_ER_INCONS));
    if (total > maxBytes) tooLong();
    if (knowCompressed && RatioExceeded(total, compressed)) RaiseRatio(slot);
    sink(buffer.data(), static_cast<size_t>(n));
  }
}

std::string ZipArchive::Read(size_t index, uint64_t maxBytes) const {
  const Slot& slot = LiveSlot(index);
  std::string out;
  if (slot.Data && !slot.Data->Compressed && slot.Data->Size <= maxBytes) return slot.Data->Raw;
  ReadSlot(slot, [&](const char* data, size_t size) { out.append(data, size); }, maxBytes);
  return out;
}

void ZipArchive::Read(size_t index, const ZipSink& sink, uint64_t maxBytes) const {
  ReadSlot(LiveSlot(index), sink, maxBytes);
}

uint64_t ZipArchive::CheckedSize(size_t index, uint64_t maxBytes) const {
  const Slot& slot = LiveSlot(index);
  ZipEntryInfo info = Info(index);
  if (info.Size > maxBytes) RaiseTooLong(slot, maxBytes);
  if (!slot.Pending() && RatioExceeded(info.Size, info.CompressedSize)) RaiseRatio(slot);
  return info.Size;
}

void ZipArchive::ExtractToFile(size_t index, const std::string& path, uint64_t maxBytes) const {
  const Slot& slot = LiveSlot(index);
  AsideFile file(path);
  ReadSlot(slot, [&](const char* data, size_t size) { file.Write(data, size); }, maxBytes);
  file.Finish();
}

std::string ZipArchive::SafeExtractPath(const std::string& folder, std::string_view entryName) {
  auto refuse = [&] { throw EZipError("拒绝解压到目标文件夹以外: " + std::string(entryName)); };
  std::string name = ToLocalPath(entryName);
  if (name.empty() || name.front() == '/') refuse();
  if (name.size() >= 2 && name[1] == ':') refuse();
  std::string relative;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    std::string_view part(name.data() + at, end - at);
    if (part == "..") refuse();
    if (!part.empty() && part != ".") {
      if (!relative.empty()) relative += '/';
      relative += part;
    }
    at = end + 1;
  }
  if (relative.empty()) refuse();
  std::string base = ToLocalPath(folder);
  if (!base.empty() && base.back() != '/') base += '/';
  return base + relative;
}

void ZipArchive::CheckEntries(uint64_t maxEntryBytes, uint64_t maxTotalBytes) const {
  // The sizes the directory declares are summed before anything is read: an archive that
  // claims more than the caps is refused at once, not after gigabytes.
  uint64_t declared = 0;
  for (size_t i = 0; i < FLive.size(); ++i) {
    const Slot& slot = FSlots[FLive[i]];
    if (slot.IsLink) throw EZipError("拒绝解压链接: " + slot.Name);
    SafeExtractPath(std::string(), slot.Name);
    declared += CheckedSize(i, maxEntryBytes);
    if (declared > maxTotalBytes)
      throw EZipError("压缩文件 " + FPath + " 解压后超过 " + std::to_string(maxTotalBytes) + " 字节");
  }
}

void ZipArchive::ExtractAll(const std::string& folder, uint64_t maxEntryBytes,
                            uint64_t maxTotalBytes) const {
  CheckEntries(maxEntryBytes, maxTotalBytes);
  std::vector<std::string> targets;
  targets.reserve(FLive.size());
  for (size_t i = 0; i < FLive.size(); ++i) targets.push_back(SafeExtractPath(folder, FSlots[FLive[i]].Name));
  std::error_code ec;
  // What this extraction made (files, then folders it created), removed again when it fails.
  std::vector<fs::path> made;
  auto undo = ScopeExit([&] {
    if (made.empty()) return;
    std::error_code ignored;
    for (auto at = made.rbegin(); at != made.rend(); ++at) fs::remove(*at, ignored);
  });
  auto makeFolders = [&](const fs::path& dir) {
    std::vector<fs::path> missing;
    for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    fs::create_directories(dir, ec);
    if (ec) throw EZipError("不能创建文件夹 " + dir.string() + ": " + SystemReason(ec));
    made.insert(made.end(), missing.rbegin(), missing.rend());
  };
  makeFolders(ToLocalPath(folder));
  const fs::path root = fs::canonical(ToLocalPath(folder), ec);
  if (ec) throw EZipError("不能创建文件夹 " + folder + ": " + SystemReason(ec));
  uint64_t total = 0;
  for (size_t i = 0; i < FLive.size(); ++i) {
    const Slot& slot = FSlots[FLive[i]];
    fs::path target(targets[i]);
    bool isDir = EndsWithSeparator(slot.Name);
    fs::path dir = isDir ? target : target.parent_path();
    makeFolders(dir);
    // A folder or file that already existed may be a link leading elsewhere.
    fs::path real = fs::canonical(dir, ec);
    auto rel = real.lexically_relative(root);
    bool outside = ec || rel.empty() || *rel.begin() == "..";
    if (outside || (!isDir && fs::is_symlink(fs::symlink_status(target, ec))))
      throw EZipError("拒绝解压到目标文件夹以外: " + slot.Name);
    if (isDir) continue;
    uint64_t cap = std::min(maxEntryBytes, maxTotalBytes - total);
    uint64_t written = 0;
    bool existed = fs::exists(fs::symlink_status(target, ec));
    {
      AsideFile file(target.string());
      ReadSlot(slot, [&](const char* data, size_t size) {
        written += size;
        file.Write(data, size);
      }, cap);
      file.Finish();
    }
    if (!existed) made.push_back(target);
    total += written;
  }
  made.clear();
}

size_t ZipArchive::Place(std::string_view name, std::shared_ptr<PendingData> data,
                         std::string filePath, bool ignoreCase) {
  RequireWritable();
  zip_t* zip = FHandle->Zip;
  zip_source_t* source = nullptr;
  if (data) {
    source = NewZipSource(zip, std::make_shared<PendingReader>(data));
  } else {
    source = zip_source_file(zip, filePath.c_str(), 0, -1);
  }
  if (!source)
    throw EZipError("不能写入压缩文件 " + FPath + " 中的 " + std::string(name) + ": " +
                    ReasonOf(zip_get_error(zip)));
  StoredName stored;
  auto fail = [&] {
    std::string reason = ReasonOf(zip_get_error(zip));
    throw EZipError("不能写入压缩文件 " + FPath + " 中的 " + std::string(name) + ": " + reason);
  };
  size_t slotIndex;
  if (auto existing = Find(name, ignoreCase)) {
    slotIndex = FLive[*existing];
    if (zip_file_replace(zip, slotIndex, source, 0) != 0) {
      zip_source_free(source);
      fail();
    }
    if (FSlots[slotIndex].Name != name) {
      if (!StoreNamed(zip, name, stored, [&](const char* bytes, zip_flags_t flags) {
            return zip_file_rename(zip, slotIndex, bytes, flags) == 0;
          }))
        fail();
      UnindexKey(slotIndex);
      FSlots[slotIndex].Name = std::string(name);
      FSlots[slotIndex].NameIsUtf8 = stored.Flags == ZIP_FL_ENC_UTF_8 || IsAscii(name);
      IndexKey(slotIndex);
    }
  } else {
    zip_int64_t added = -1;
    if (!StoreNamed(zip, name, stored, [&](const char* bytes, zip_flags_t flags) {
          added = zip_file_add(zip, bytes, source, flags);
          return added >= 0;
        })) {
      zip_source_free(source);
      fail();
    }
    slotIndex = static_cast<size_t>(added);
    FSlots.resize(std::max(FSlots.size(), slotIndex + 1));
    FSlots[slotIndex].Name = std::string(name);
    FSlots[slotIndex].NameIsUtf8 = stored.Flags == ZIP_FL_ENC_UTF_8 || IsAscii(name);
    IndexKey(slotIndex);
    RebuildLive();
  }
  Slot& slot = FSlots[slotIndex];
  slot.Deleted = false;
  slot.IsLink = false;
  slot.Data = std::move(data);
  slot.FilePath = std::move(filePath);
  if (FLevel == 0) zip_set_file_compression(zip, slotIndex, ZIP_CM_STORE, 0);
  else if (FLevel > 0) zip_set_file_compression(zip, slotIndex, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(std::min(FLevel, 9)));
  FChanged = true;
  return FLiveOf[slotIndex];
}

size_t ZipArchive::Add(std::string_view name, std::string data, bool ignoreCase) {
  auto pending = std::make_shared<PendingData>();
  pending->Size = data.size();
  pending->Raw = std::move(data);
  return Place(name, std::move(pending), {}, ignoreCase);
}

size_t ZipArchive::AddFile(std::string_view name, const std::string& path, bool ignoreCase) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EZipError("不能打开文件 " + path);
  return Place(name, nullptr, path, ignoreCase);
}

size_t ZipArchive::AddDirectory(std::string_view name) {
  RequireWritable();
  std::string dirName(name);
  if (!EndsWithSeparator(dirName)) dirName += '/';
  if (auto existing = Find(dirName, true)) return *existing;
  StoredName stored;
  zip_int64_t added = -1;
  if (!StoreNamed(FHandle->Zip, dirName, stored, [&](const char* bytes, zip_flags_t flags) {
        added = zip_dir_add(FHandle->Zip, bytes, flags);
        return added >= 0;
      }))
    throw EZipError("不能写入压缩文件 " + FPath + " 中的 " + dirName + ": " +
                    ReasonOf(zip_get_error(FHandle->Zip)));
  size_t slotIndex = static_cast<size_t>(added);
  FSlots.resize(std::max(FSlots.size(), slotIndex + 1));
  FSlots[slotIndex].Name = dirName;
  FSlots[slotIndex].NameIsUtf8 = stored.Flags == ZIP_FL_ENC_UTF_8 || IsAscii(dirName);
  IndexKey(slotIndex);
  RebuildLive();
  FChanged = true;
  return FLiveOf[slotIndex];
}

void ZipArchive::Delete(size_t index) {
  RequireWritable();
  LiveSlot(index);
  size_t slotIndex = FLive[index];
  if (zip_delete(FHandle->Zip, slotIndex) != 0)
    throw EZipError("不能删除压缩文件 " + FPath + " 中的 " + FSlots[slotIndex].Name + ": " +
                    ReasonOf(zip_get_error(FHandle->Zip)));
  Slot& slot = FSlots[slotIndex];
  slot.Deleted = true;
  slot.Data.reset();
  slot.FilePath.clear();
  RebuildLive();
  FChanged = true;
}

void ZipArchive::Rename(size_t index, std::string_view newName) {
  RequireWritable();
  LiveSlot(index);
  size_t slotIndex = FLive[index];
  if (FSlots[slotIndex].Name == newName) return;
  if (auto other = Find(newName, true); other && *other != index)
    throw EZipError("压缩文件 " + FPath + " 中已有 " + std::string(newName));
  StoredName stored;
  if (!StoreNamed(FHandle->Zip, newName, stored, [&](const char* bytes, zip_flags_t flags) {
        return zip_file_rename(FHandle->Zip, slotIndex, bytes, flags) == 0;
      }))
    throw EZipError("不能改名压缩文件 " + FPath + " 中的 " + FSlots[slotIndex].Name + ": " +
                    ReasonOf(zip_get_error(FHandle->Zip)));
  UnindexKey(slotIndex);
  FSlots[slotIndex].Name = std::string(newName);
  FSlots[slotIndex].NameIsUtf8 = stored.Flags == ZIP_FL_ENC_UTF_8 || IsAscii(newName);
  IndexKey(slotIndex);
  FChanged = true;
}

void ZipArchive::InflatePending(const Slot& slot, const ZipSink& sink, uint64_t maxBytes) const {
  const std::string& in = slot.Data->Deflated;
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) RaiseEntryError(slot, ReasonOfCode(ZIP_ER_MEMORY));
  auto end = ScopeExit([&zs] { inflateEnd(&zs); });
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  std::string buffer(kChunk, '\0');
  uint64_t total = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
    zs.avail_out = static_cast<uInt>(buffer.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) RaiseEntryError(slot, ReasonOfCode(ZIP_ER_COMPRESSED_DATA));
    size_t n = buffer.size() - zs.avail_out;
    total += n;
    if (total > maxBytes) RaiseTooLong(slot, maxBytes);
    if (n) sink(buffer.data(), n);
  }
}

// Deflates the pending entries on several threads; libzip then only copies them. Entries that
// do not get smaller are stored.
void ZipArchive::CompressPending() {
  if (FLevel == 0) return;
  std::vector<size_t> work;
  for (size_t i = 0; i < FSlots.size(); ++i)
    if (!FSlots[i].Deleted && FSlots[i].Data && !FSlots[i].Data->Compressed) work.push_back(i);
  if (work.empty()) return;
  int level = FLevel > 0 ? std::min(FLevel, 9) : Z_DEFAULT_COMPRESSION;
  std::vector<char> smaller(work.size(), 0);
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t k; (k = next++) < work.size();) smaller[k] = Deflate(*FSlots[work[k]].Data, level);
  };
  size_t threads = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, work.size()});
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(run);
  run();
  for (auto& t : pool) t.join();
  for (size_t k = 0; k < work.size(); ++k) {
    if (!smaller[k]) zip_set_file_compression(FHandle->Zip, work[k], ZIP_CM_STORE, 0);
  }
}

void ZipArchive::Commit() {
  RequireWritable();
  if (!FChanged) return;
  if (FLive.empty()) {
    // libzip removes an archive left without entries; the system keeps an empty archive.
    if (!WriteFileAtomic(FPath, std::string_view(kEmptyArchive, sizeof kEmptyArchive)))
      throw EZipError("不能保存压缩文件 " + FPath + ": " + SystemReason(errno));
  } else if (CompressPending(), zip_close(FHandle->Zip) != 0) {
    throw EZipError("不能保存压缩文件 " + FPath + ": " + ReasonOf(zip_get_error(FHandle->Zip)));
  } else {
    FHandle->Zip = nullptr;
  }
  FHandle.reset();
  FSlots.clear();
  FTruncate = false;
  FChanged = false;
  OpenHandle(false);
  LoadSlots();
}

bool ZipArchive::HasZipSignature(const std::string& path) noexcept {
  int fd = ::open(ToLocalPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[2] = {};
  ssize_t n = ::read(fd, head, 2);
  ::close(fd);
  return n == 2 && head[0] == 'P' && head[1] == 'K';
}

}  // namespace platform
