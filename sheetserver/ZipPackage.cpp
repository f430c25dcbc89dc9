#include "sheetserver/ZipPackage.h"

#include <cstring>
#include <zip.h>

#include "sheetserver/SheetTypes.h"

namespace sheetserver {

// The state of one produced part while libzip reads it.
struct TZipPackage::TStream {
  std::unique_ptr<TPartProducer> Producer;
  std::string Buffer;
  size_t Offset = 0;
  bool Done = false;
  std::string Failure;
  zip_error_t Error{};
  ~TStream() { zip_error_fini(&Error); }
};

namespace {

constexpr size_t kPieceSize = 1 << 16;

zip_int64_t StreamCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* s = static_cast<TZipPackage::TStream*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      return 0;
    case ZIP_SOURCE_READ: {
      try {
        while (s->Offset >= s->Buffer.size() && !s->Done) {
          s->Buffer.clear();
          s->Offset = 0;
          s->Buffer.reserve(kPieceSize + 4096);
          while (s->Buffer.size() < kPieceSize)
            if (!s->Producer->Produce(s->Buffer)) {
              s->Done = true;
              break;
            }
        }
      } catch (const std::exception& e) {
        s->Failure = e.what();
        zip_error_set(&s->Error, ZIP_ER_INTERNAL, 0);
        return -1;
      }
      size_t n = std::min<size_t>(len, s->Buffer.size() - s->Offset);
      std::memcpy(data, s->Buffer.data() + s->Offset, n);
      s->Offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->mtime = time(nullptr);
      st->valid |= ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->Error, data, len);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&s->Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

TZipPackage::TZipPackage(const std::string& fileName) : FFileName(fileName) {
  int error = 0;
  FZip = zip_open(fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!FZip) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    std::string why = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw ESheetError("Cannot create the file \"" + fileName + "\": " + why);
  }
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
  auto stream = std::make_unique<TStream>();
  stream->Producer = std::move(producer);
  zip_error_init(&stream->Error);
  zip_source_t* source = zip_source_function(FZip, StreamCallback, stream.get());
  FStreams.push_back(std::move(stream));
  Add(name, source);
}

void TZipPackage::Commit() {
  if (zip_close(FZip) == 0) {
    FZip = nullptr;
    return;
  }
  std::string why = zip_strerror(FZip);
  for (const auto& s : FStreams)
    if (!s->Failure.empty()) why = s->Failure;
  zip_discard(FZip);
  FZip = nullptr;
  throw ESheetError("Cannot write the file \"" + FFileName + "\": " + why);
}

}  // namespace sheetserver
