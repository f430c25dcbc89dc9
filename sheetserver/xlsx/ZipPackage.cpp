#include "sheetserver/xlsx/ZipPackage.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <new>
#include <zip.h>

#include "platform/files/ZipSource.h"
#include "sheetserver/book/SheetTypes.h"

namespace sheetserver {

namespace {

constexpr size_t kPieceSize = 1 << 16;

}  // namespace

// What the produced parts share while the archive is written: the compressor and the buffer a
// part is made in (its memory serves every part instead of growing afresh for each).
struct TZipPackage::TShared {
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> Compressor{nullptr, libdeflate_free_compressor};
  std::string Scratch;
  size_t WholePartLimit = kWholePartLimit;
};

// One produced part, made when libzip comes to it (its Stat), so that only one part is in
// memory at a time: made whole and deflated when it ends within the limit, else the producer
// fills a buffer piece by piece while libzip reads and compresses it. Its bytes go when libzip
// has read them.
struct TZipPackage::TStream : platform::ZipSourceReader {
  std::shared_ptr<TShared> Shared;
  std::unique_ptr<TPartProducer> Producer;
  std::string Buffer;
  size_t Offset = 0;
  bool Prepared = false;
  bool Done = false;
  bool Released = false;  // the bytes have been read and let go
  // The deflated part, when Prepare made it.
  bool Compressed = false;
  std::string Deflated;
  uint64_t Size = 0, CompressedSize = 0;  // what Stat says, also after the bytes went
  uint32_t Crc = 0;

  void Prepare() {
    Prepared = true;
    std::string& scratch = Shared->Scratch;
    scratch.clear();
    while (!Done && scratch.size() < Shared->WholePartLimit)
      if (!Producer->Produce(scratch)) Done = true;
    if (!Done) {
      Buffer = std::move(scratch);
      scratch = std::string();
      return;
    }
    if (!Shared->Compressor) {
      Shared->Compressor.reset(libdeflate_alloc_compressor(kDeflateLevel));
      if (!Shared->Compressor) throw std::bad_alloc();
    }
    libdeflate_compressor* compressor = Shared->Compressor.get();
    Deflated.resize(libdeflate_deflate_compress_bound(compressor, scratch.size()));
    const size_t n = libdeflate_deflate_compress(compressor, scratch.data(), scratch.size(), Deflated.data(), Deflated.size());
    if (n == 0) {  // cannot happen within the bound; libzip then compresses the bytes itself
      std::string().swap(Deflated);
      Buffer = scratch;
      return;
    }
    Deflated.resize(n);
    CompressedSize = n;
    Size = scratch.size();
    Crc = libdeflate_crc32(0, scratch.data(), scratch.size());
    Compressed = true;
  }

  void Open() override {
    // libzip reads an entry once; a second pass would find its bytes gone.
    if (Released) throw ESheetError("Internal error: a part of the package was asked for twice");
    if (Compressed) Offset = 0;
  }
  size_t Read(char* data, size_t length) override {
    if (Compressed) {
      const size_t n = std::min(length, Deflated.size() - Offset);
      std::memcpy(data, Deflated.data() + Offset, n);
      Offset += n;
      return n;
    }
    while (Offset >= Buffer.size() && !Done) {
      Buffer.clear();
      Offset = 0;
      Buffer.reserve(kPieceSize + 4096);
      while (Buffer.size() < kPieceSize)
        if (!Producer->Produce(Buffer)) {
          Done = true;
          break;
        }
    }
    const size_t n = std::min(length, Buffer.size() - Offset);
    std::memcpy(data, Buffer.data() + Offset, n);
    Offset += n;
    return n;
  }
  void Close() noexcept override {
    if (!Prepared || (!Done && !Compressed)) return;
    Released = true;
    std::string().swap(Deflated);
    std::string().swap(Buffer);
    Producer.reset();
  }
  platform::ZipSourceStat Stat() override {
    if (!Prepared) Prepare();
    platform::ZipSourceStat st;
    st.ModifiedTime = time(nullptr);
    if (Compressed) {
      st.HasSize = true;
      st.Size = Size;
      st.Deflated = true;
      st.CompressedSize = CompressedSize;
      st.Crc = Crc;
    }
    return st;
  }
};

namespace {

// The system's error number behind a libzip error (the archive or its temporary file refused by
// the file system); 0 for any other failure.
int ZipSystemError(zip_error_t* error) {
  return zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

}  // namespace

TZipPackage::TZipPackage(const std::string& fileName, size_t wholePartLimit)
    : FFileName(fileName), FShared(std::make_shared<TShared>()) {
  FShared->WholePartLimit = wholePartLimit;
  // Opened through a file source, whose error keeps the system's error number.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_file_create(fileName.c_str(), 0, -1, &error);
  FZip = source ? zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
  if (!FZip) {
    if (source) zip_source_free(source);
    const std::string why = zip_error_strerror(&error);
    const int systemError = ZipSystemError(&error);
    zip_error_fini(&error);
    throw ESheetError("Cannot create the file \"" + fileName + "\": " + why, systemError);
  }
  zip_error_fini(&error);
}

TZipPackage::~TZipPackage() {
  if (FZip) zip_discard(FZip);
}

void TZipPackage::Add(const std::string& name, zip_source_t* source) {
  if (!source) throw ESheetError("Cannot add \"" + name + "\" to \"" + FFileName + "\": " + zip_strerror(FZip));
  zip_int64_t index = zip_file_add(FZip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    throw ESheetError("Cannot add \"" + name + "\" to \"" + FFileName + "\": " + zip_strerror(FZip));
  }
  zip_set_file_compression(FZip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel);
}

void TZipPackage::AddPart(const std::string& name, std::string content) {
  FTexts.push_back(std::move(content));
  const std::string& text = FTexts.back();
  Add(name, zip_source_buffer(FZip, text.data(), text.size(), 0));
}

void TZipPackage::AddPart(const std::string& name, std::unique_ptr<TPartProducer> producer) {
  auto stream = std::make_shared<TStream>();
  stream->Shared = FShared;
  stream->Producer = std::move(producer);
  FStreams.push_back(stream);
  Add(name, platform::NewZipSource(FZip, std::move(stream)));
}

void TZipPackage::Commit() {
  if (zip_close(FZip) == 0) {
    FZip = nullptr;
    return;
  }
  std::string why = zip_strerror(FZip);
  const int systemError = ZipSystemError(zip_get_error(FZip));
  for (const auto& s : FStreams)
    if (!s->Failure().empty()) why = s->Failure();
  zip_discard(FZip);
  FZip = nullptr;
  throw ESheetError("Cannot write the file \"" + FFileName + "\": " + why, systemError);
}

}  // namespace sheetserver
