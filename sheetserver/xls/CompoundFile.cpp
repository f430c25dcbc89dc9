#include "sheetserver/xls/CompoundFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gsf/gsf.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/files/AtomicFile.h"
#include "sheetserver/book/SheetTypes.h"

namespace sheetserver {
namespace {

// libgsf reports failures on stderr as well; they reach the caller as errors already.
void QuietLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void EnsureGsf() {
  static const bool initialised = [] {
    gsf_init();
    for (const char* domain : {"libgsf", "libgsf:msole"})
      g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                        QuietLog, nullptr);
    return true;
  }();
  (void)initialised;
}

bool Failed(GsfOutput* out) { return gsf_output_error(out) != nullptr; }

}  // namespace

// The file is written into a temporary file of its own beside the target ("<file>.XXXXXX"),
// not through libgsf's named output, whose hidden temporary file in the target's folder a
// cleaner could not tie to the file it was meant for.
struct TCompoundFileWriter::TImpl {
  std::string FileName;
  std::string TempName;          // the temporary file, renamed over the target by Commit
  FILE* File = nullptr;          // open on the temporary file until Commit closes it
  GsfOutput* Sink = nullptr;     // libgsf's output over File
  GsfOutput* Outfile = nullptr;  // the compound file over it
  GsfOutput* Stream = nullptr;
  std::vector<std::pair<std::string, std::string>> Extra;  // further streams, written by Commit
  bool Committed = false;

  [[noreturn]] void Fail(const std::string& why, int systemError = 0) {
    throw ESheetError("Cannot write the file \"" + FileName + "\": " + why, systemError);
  }
  [[noreturn]] void FailSystem(int error) { Fail(SystemReason(error), error); }
  // A failed write: the system's reason when the file refused the bytes.
  [[noreturn]] void FailWrite() {
    const GError* error = Sink ? gsf_output_error(Sink) : nullptr;
    const int code = error ? error->code : 0;
    if (code > 0) FailSystem(code);
    Fail("writing failed");
  }

  // Closes everything; without a commit the temporary file goes and the target stays as it was.
  void Release() noexcept {
    if (!Committed && Sink && !gsf_output_is_closed(Sink)) gsf_output_set_error(Sink, 0, "aborted");
    for (GsfOutput** out : {&Stream, &Outfile, &Sink}) {
      if (!*out) continue;
      if (!gsf_output_is_closed(*out)) gsf_output_close(*out);
      g_object_unref(*out);
      *out = nullptr;
    }
    if (File) std::fclose(File);
    File = nullptr;
    if (!Committed && !TempName.empty()) ::unlink(TempName.c_str());
  }
};

TCompoundFileWriter::TCompoundFileWriter(const std::string& fileName, const std::string& streamName)
    : F(std::make_unique<TImpl>()) {
  EnsureGsf();
  F->FileName = fileName;
  std::string temp = fileName + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    const int error = errno;
    F->FailSystem(error);
  }
  F->TempName = std::move(temp);
  F->File = ::fdopen(fd, "w+b");
  if (!F->File) {
    const int error = errno;
    ::close(fd);
    F->Release();
    F->FailSystem(error);
  }
  F->Sink = gsf_output_stdio_new_FILE(fileName.c_str(), F->File, TRUE);
  GsfOutfile* outfile = F->Sink ? gsf_outfile_msole_new(F->Sink) : nullptr;
  F->Outfile = outfile ? GSF_OUTPUT(outfile) : nullptr;
  if (F->Outfile) F->Stream = gsf_outfile_new_child(outfile, streamName.c_str(), FALSE);
  if (!F->Stream) {
    F->Release();
    F->Fail("the compound file cannot be started");
  }
}

TCompoundFileWriter::~TCompoundFileWriter() { F->Release(); }

void TCompoundFileWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!gsf_output_write(F->Stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())) || Failed(F->Stream))
    F->FailWrite();
}

void TCompoundFileWriter::AddStream(std::string name, std::string bytes) {
  F->Extra.emplace_back(std::move(name), std::move(bytes));
}

void TCompoundFileWriter::Commit() {
  bool ok = gsf_output_close(F->Stream) && !Failed(F->Stream);
  for (const auto& [name, bytes] : F->Extra) {
    if (!ok) break;
    GsfOutput* child = gsf_outfile_new_child(GSF_OUTFILE(F->Outfile), name.c_str(), FALSE);
    ok = child && gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())) &&
         gsf_output_close(child) && !Failed(child);
    if (child) g_object_unref(child);
  }
  // Closing the compound file writes its directory and closes the output over the file.
  ok = gsf_output_close(F->Outfile) && !Failed(F->Outfile) && ok;
  if (!gsf_output_is_closed(F->Sink)) ok = gsf_output_close(F->Sink) && ok;
  ok = ok && !Failed(F->Sink);
  if (!ok) F->FailWrite();
  if (std::fflush(F->File) != 0) {
    const int error = errno;
    F->FailSystem(error);
  }
  // The file gets the mode of the file it replaces, or that of a new file.
  struct stat st {};
  const mode_t mode = ::stat(F->FileName.c_str(), &st) == 0 ? st.st_mode & 07777 : platform::ModeUnderUmask(0666);
  const int fd = ::fileno(F->File);
  ::fchmod(fd, mode);
  FILE* file = std::exchange(F->File, nullptr);
  if (std::fclose(file) != 0 || ::rename(F->TempName.c_str(), F->FileName.c_str()) != 0) {
    const int error = errno;
    F->FailSystem(error);
  }
  F->Committed = true;
  F->Release();
}

namespace {

// Takes ownership of a libgsf object and releases it.
struct TGsfRef {
  GObject* Object = nullptr;
  explicit TGsfRef(void* o) : Object(static_cast<GObject*>(o)) {}
  ~TGsfRef() {
    if (Object) g_object_unref(Object);
  }
  TGsfRef(const TGsfRef&) = delete;
  TGsfRef& operator=(const TGsfRef&) = delete;
};

[[noreturn]] void FailRead(const std::string& fileName, const std::string& why) {
  throw ESheetError("Cannot read the workbook \"" + fileName + "\": " + why);
}

// The child of the root named `name`, compared without regard to ASCII case.
GsfInput* ChildNamed(GsfInfile* root, const char* name) {
  const int count = gsf_infile_num_children(root);
  for (int i = 0; i < count; ++i) {
    const char* n = gsf_infile_name_by_index(root, i);
    if (n && g_ascii_strcasecmp(n, name) == 0) return gsf_infile_child_by_index(root, i);
  }
  return nullptr;
}

std::string StreamOf(GsfInput* source, const std::string& fileName, uint64_t maxBytes) {
  GError* error = nullptr;
  GsfInfile* root = gsf_infile_msole_new(source, &error);
  if (!root) {
    std::string why = error && error->message ? error->message : "it is no compound file";
    if (error) g_error_free(error);
    FailRead(fileName, "the compound file is damaged (" + why + ")");
  }
  TGsfRef rootRef(root);
  GsfInput* stream = ChildNamed(root, "Workbook");
  if (!stream) {
    if (GsfInput* old = ChildNamed(root, "Book")) {
      g_object_unref(old);
      FailRead(fileName, "it is a workbook of an older binary format (BIFF5/BIFF7), which is not read");
    }
    if (GsfInput* encrypted = ChildNamed(root, "EncryptedPackage")) {
      g_object_unref(encrypted);
      FailRead(fileName, "it is encrypted (protected by a password)");
    }
    FailRead(fileName, "the compound file holds no workbook stream");
  }
  TGsfRef streamRef(stream);
  const gsf_off_t size = gsf_input_size(stream);
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes)
    FailRead(fileName, "the workbook stream of " + std::to_string(size) + " bytes is larger than the " +
                           std::to_string(maxBytes) + " read");
  std::string bytes(static_cast<size_t>(size), '\0');
  for (size_t done = 0; done < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - done, 1 << 16);
    if (!gsf_input_read(stream, n, reinterpret_cast<guint8*>(bytes.data() + done)))
      FailRead(fileName, "the workbook stream ends early (the compound file is damaged)");
    done += n;
  }
  return bytes;
}

}  // namespace

std::string ReadWorkbookStream(const std::string& fileName, uint64_t maxBytes) {
  EnsureGsf();
  GError* error = nullptr;
  GsfInput* input = gsf_input_stdio_new(fileName.c_str(), &error);
  if (!input) {
    std::string why = error && error->message ? error->message : "it cannot be opened";
    if (error) g_error_free(error);
    FailRead(fileName, why);
  }
  TGsfRef ref(input);
  return StreamOf(input, fileName, maxBytes);
}

std::string ReadWorkbookStreamFromBytes(std::string_view bytes, const std::string& fileName, uint64_t maxBytes) {
  EnsureGsf();
  GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), static_cast<gsf_off_t>(bytes.size()), FALSE);
  if (!input) FailRead(fileName, "it cannot be opened");
  TGsfRef ref(input);
  return StreamOf(input, fileName, maxBytes);
}

}  // namespace sheetserver
