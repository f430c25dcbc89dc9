#include "platform/files/ZipSource.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

namespace platform {
namespace {

struct SourceState {
  std::shared_ptr<ZipSourceReader> Reader;
  zip_error_t Error;
};

// What libzip asks of the source. No exception leaves: libzip is C.
zip_int64_t ReaderSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* s = static_cast<SourceState*>(state);
  ZipSourceReader& reader = *s->Reader;
  auto fail = [&](std::string message) -> zip_int64_t {
    try {
      reader.SetFailure(std::move(message));
    } catch (...) {
      // The code below still reports the failure to libzip.
    }
    zip_error_set(&s->Error, ZIP_ER_INTERNAL, 0);
    return -1;
  };
  switch (command) {
    case ZIP_SOURCE_OPEN:
      try {
        reader.Open();
      } catch (const std::exception& e) {
        return fail(e.what());
      } catch (...) {
        return fail("unknown failure");
      }
      return 0;
    case ZIP_SOURCE_READ:
      try {
        const size_t n = reader.Read(static_cast<char*>(data), static_cast<size_t>(std::min<zip_uint64_t>(length, SIZE_MAX)));
        return static_cast<zip_int64_t>(n);
      } catch (const std::exception& e) {
        return fail(e.what());
      } catch (...) {
        return fail("unknown failure");
      }
    case ZIP_SOURCE_CLOSE:
      reader.Close();
      return 0;
    case ZIP_SOURCE_STAT: {
      ZipSourceStat info;
      try {
        info = reader.Stat();
      } catch (const std::exception& e) {
        return fail(e.what());
      } catch (...) {
        return fail("unknown failure");
      }
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_MTIME;
      st->mtime = info.ModifiedTime;
      if (info.HasSize) {
        st->valid |= ZIP_STAT_SIZE;
        st->size = info.Size;
      }
      if (info.Deflated) {
        st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        st->comp_size = info.CompressedSize;
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = info.Crc;
      }
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->Error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&s->Error);
      delete s;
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

zip_source_t* NewZipSource(zip_t* zip, std::shared_ptr<ZipSourceReader> reader) {
  auto* state = new SourceState{std::move(reader), {}};
  zip_error_init(&state->Error);
  zip_source_t* source = zip_source_function(zip, ReaderSource, state);
  if (!source) {
    zip_error_fini(&state->Error);
    delete state;
  }
  return source;
}

}  // namespace platform
