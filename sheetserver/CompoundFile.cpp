#include "sheetserver/CompoundFile_p.h"

#include <gsf/gsf.h>

#include "sheetserver/SheetTypes.h"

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

struct TCompoundFileWriter::TImpl {
  std::string FileName;
  GsfOutput* Sink = nullptr;     // the file, written aside and renamed when closed without error
  GsfOutput* Outfile = nullptr;  // the compound file over it
  GsfOutput* Stream = nullptr;
  bool Committed = false;

  [[noreturn]] void Fail(const std::string& why) { throw ESheetError("Cannot write the file \"" + FileName + "\": " + why); }

  // Closes everything; a sink marked failed removes its temporary file and keeps the old one.
  void Release(bool abort) noexcept {
    if (abort && Sink && !gsf_output_is_closed(Sink)) gsf_output_set_error(Sink, 0, "aborted");
    for (GsfOutput** out : {&Stream, &Outfile, &Sink}) {
      if (!*out) continue;
      if (!gsf_output_is_closed(*out)) gsf_output_close(*out);
      g_object_unref(*out);
      *out = nullptr;
    }
  }
};

TCompoundFileWriter::TCompoundFileWriter(const std::string& fileName, const std::string& streamName)
    : F(std::make_unique<TImpl>()) {
  EnsureGsf();
  F->FileName = fileName;
  GError* error = nullptr;
  F->Sink = gsf_output_stdio_new(fileName.c_str(), &error);
  if (!F->Sink) {
    std::string why = error && error->message ? error->message : "it cannot be created";
    if (error) g_error_free(error);
    F->Fail(why);
  }
  GsfOutfile* outfile = gsf_outfile_msole_new(F->Sink);
  F->Outfile = outfile ? GSF_OUTPUT(outfile) : nullptr;
  if (F->Outfile) F->Stream = gsf_outfile_new_child(outfile, streamName.c_str(), FALSE);
  if (!F->Stream) {
    F->Release(true);
    F->Fail("the compound file cannot be started");
  }
}

TCompoundFileWriter::~TCompoundFileWriter() { F->Release(!F->Committed); }

void TCompoundFileWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!gsf_output_write(F->Stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())) || Failed(F->Stream))
    F->Fail("writing failed (is the disk full?)");
}

void TCompoundFileWriter::Commit() {
  bool ok = gsf_output_close(F->Stream) && !Failed(F->Stream);
  if (!ok) gsf_output_set_error(F->Sink, 0, "aborted");
  // Closing the compound file writes its directory and closes (and so renames) the sink.
  ok = gsf_output_close(F->Outfile) && !Failed(F->Outfile) && ok;
  if (!gsf_output_is_closed(F->Sink)) {
    if (!ok) gsf_output_set_error(F->Sink, 0, "aborted");
    ok = gsf_output_close(F->Sink) && ok;
  }
  ok = ok && !Failed(F->Sink);
  F->Committed = ok;
  if (!ok) {
    F->Release(true);
    F->Fail("writing failed (is the disk full?)");
  }
  F->Release(false);
}

}  // namespace sheetserver
