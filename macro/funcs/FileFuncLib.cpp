// The file functions of the base library: text files read and written line by line (opened into
// the interpreter's file list and addressed by handle), whole-file text, and files and folders.
// Texts on disk are in code page 936 (a file that starts with the UTF-8 byte order mark is read
// as UTF-8); lines written end with CR LF. Names from macros may use "\" and find existing parts
// ignoring letter case.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/core/files/FileHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "macro/funcs/BaseFuncLib.h"
#include "platform/files/AppPaths.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"

using namespace macro_lib;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// File attribute bits of the platform.
constexpr int32_t kAttrReadOnly = 0x01;
constexpr int32_t kAttrHidden = 0x02;
constexpr int32_t kAttrDirectory = 0x10;
constexpr int32_t kAttrArchive = 0x20;

// -- Text files -----------------------------------------------------------------------------------

// A text file a run opened: for reading, or for writing (created, truncated or appended to).
class TTextFile : public TMacroRunObject {
public:
  TTextFile(const std::string& path, std::ios::openmode mode, bool output)
      : FStream(path, mode | std::ios::binary), FOutput(output) {
    if (FStream && !FOutput) {
      char bom[3];
      FUtf8 = FStream.read(bom, 3) && std::string_view(bom, 3) == kUtf8Bom;
      if (!FUtf8) {
        FStream.clear();
        FStream.seekg(0);
      }
    }
  }
  bool IsOpen() const { return FStream.is_open(); }

  // The next line without its end (CR LF, LF or CR); the empty text at the end of the file.
  std::string ReadLine() {
    CheckInput();
    std::string line;
    int c;
    while ((c = FStream.get()) != std::char_traits<char>::eof()) {
      if (c == '\n') break;
      if (c == '\r') {
        if (FStream.peek() == '\n') FStream.get();
        break;
      }
      line += static_cast<char>(c);
    }
    return FUtf8 ? line : platform::Cp936ToUtf8(line);
  }

  bool AtEnd() {
    CheckInput();
    return FStream.peek() == std::char_traits<char>::eof();
  }

  // Writes the bytes (code page 936) and CR LF.
  void WriteLine(std::string_view bytes) {
    if (!FOutput) throw EStreamError("File not open for output");
    FStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FStream.write("\r\n", 2);
    if (!FStream) throw EWriteError();
  }

  // Flushes and closes; raises when what was written could not be stored.
  void Close() {
    FStream.close();
    if (FStream.fail()) throw EWriteError();
  }

private:
  void CheckInput() {
    if (FOutput) throw EStreamError("File not open for input");
  }

  std::fstream FStream;
  bool FOutput;
  bool FUtf8 = false;
};

TTextFile* TextFile(TMacro& m, const TVarList& a) { return RunObjectAt<TTextFile>(TMacroLibAccess::TextFiles(m), a[0]); }

// FILEOPEN(file [, mode]): mode "A" appends (creating the file), "W" creates or truncates, any
// other reads an existing file. The handle, or -1.
void FileOpen(TMacro& m, TVarList& a, Variant& r) {
  r = Variant(-1);
  if (a.empty() || a.size() > 2) return;
  std::string path = LocalPath(ArgText(a, 0));
  std::string mode = a.size() > 1 ? UpperCaseAscii(ArgText(a, 1)) : "R";
  std::unique_ptr<TTextFile> file;
  if (mode == "A") file = std::make_unique<TTextFile>(path, std::ios::out | std::ios::app, true);
  else if (mode == "W") file = std::make_unique<TTextFile>(path, std::ios::out | std::ios::trunc, true);
  else if (fs::is_regular_file(path)) file = std::make_unique<TTextFile>(path, std::ios::in, false);
  if (!file || !file->IsOpen()) return;
  r = Variant(AddRunObject(TMacroLibAccess::TextFiles(m), std::move(file)));
}

void FileClose(TMacro& m, TVarList& a, Variant& r) {
  TTextFile* file = a.size() == 1 ? TextFile(m, a) : nullptr;
  if (file) {
    // The slot is emptied also when the close fails.
    std::unique_ptr<TMacroRunObject> owned = std::move(TMacroLibAccess::TextFiles(m)[static_cast<size_t>(ArgInt(a, 0)) - 1]);
    file->Close();
  }
  r = Variant(file != nullptr);
}

void FileWrite(TMacro& m, TVarList& a, Variant& r) {
  if (a.size() != 2) {
    r = Variant(-1);
    return;
  }
  TTextFile* file = TextFile(m, a);
  if (file) file->WriteLine(a[1].AsAnsiString());
  r = Variant(file != nullptr);
}

void FileRead(TMacro& m, TVarList& a, Variant& r) {
  TTextFile* file = a.size() == 1 ? TextFile(m, a) : nullptr;
  r = Variant(file ? file->ReadLine() : std::string());
}

void FileEof(TMacro& m, TVarList& a, Variant& r) {
  TTextFile* file = a.size() == 1 ? TextFile(m, a) : nullptr;
  r = Variant(!file || file->AtEnd());
}

// FILEREADALLTEXT(file): the whole file as text; a missing file is a failure.
void FileReadAllText(TMacro&, TVarList& a, Variant& r) {
  std::string name = ArgText(a, 0);
  auto bytes = platform::ReadWholeFile(LocalPath(name));
  if (!bytes) throw EFOpenError("Cannot open file \"" + name + "\". " + SystemReason(errno));
  std::string_view text = *bytes;
  r = Variant(text.starts_with(kUtf8Bom) ? std::string(text.substr(kUtf8Bom.size())) : platform::Cp936ToUtf8(text));
}

// FILEWRITEALLTEXT(file, text): 0, or -1 when the file cannot be written.
void FileWriteAllText(TMacro&, TVarList& a, Variant& r) {
  bool ok = platform::WriteFileAtomic(LocalPath(ArgText(a, 0)), a[1].AsAnsiString());
  r = Variant(ok ? 0 : -1);
}

// -- Files and folders ----------------------------------------------------------------------------

void FileExists(TMacro&, TVarList& a, Variant& r) {
  std::error_code ec;
  r = Variant(a.size() == 1 && fs::exists(LocalPath(ArgText(a, 0)), ec) &&
              !fs::is_directory(LocalPath(ArgText(a, 0)), ec));
}

// COPYFILE(source, target [, overwrite]): an existing target fails unless overwrite is true.
void CopyFile(TMacro&, TVarList& a, Variant& r) {
  if (a.size() < 2 || a.size() > 3) {
    r = Variant(false);
    return;
  }
  bool overwrite = a.size() > 2 && ArgBool(a, 2);
  std::error_code ec;
  bool ok = fs::copy_file(LocalPath(ArgText(a, 0)), LocalPath(ArgText(a, 1)),
                          overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
  r = Variant(ok && !ec);
}

// DELETEFILE(file): a link is removed (also one to a folder); a folder is not deleted.
void DeleteFile(TMacro&, TVarList& a, Variant& r) {
  bool ok = false;
  if (a.size() == 1) {
    std::string path = LocalPath(ArgText(a, 0));
    struct stat st {};
    ok = ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) == 0;
  }
  r = Variant(ok);
}

// RENAMEFILE(old, new): moves or renames; an existing target is never replaced.
void RenameFile(TMacro&, TVarList& a, Variant& r) {
  if (a.size() != 2) {
    r = Variant(false);
    return;
  }
  std::string from = LocalPath(ArgText(a, 0)), to = LocalPath(ArgText(a, 1));
  bool ok = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok && errno == EXDEV && fs::is_regular_file(from)) {
    // Across file systems a file moves as a copy followed by removing the original.
    std::error_code ec;
    ok = fs::copy_file(from, to, fs::copy_options::none, ec) && !ec && fs::remove(from, ec);
  }
  r = Variant(ok);
}

// FILESETATTRIB(file, attributes): the read-only bit takes or gives the write permission; 0, or
// the system's error code.
void FileSetAttrib(TMacro&, TVarList& a, Variant& r) {
  std::string path = LocalPath(ArgText(a, 0));
  int32_t attrs = ArgInt(a, 1);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    r = Variant(static_cast<int32_t>(errno));
    return;
  }
  mode_t mode = st.st_mode & 07777;
  mode = (attrs & kAttrReadOnly) ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  r = Variant(::chmod(path.c_str(), mode) == 0 ? 0 : static_cast<int32_t>(errno));
}

// FILEGETATTRIB(file): folder, archive (every file), read-only (no write permission), hidden (a
// name starting with "."); -1 when it does not exist.
void FileGetAttrib(TMacro&, TVarList& a, Variant& r) {
  std::string path = LocalPath(ArgText(a, 0));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    r = Variant(-1);
    return;
  }
  int32_t attrs = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!(st.st_mode & S_IWUSR)) attrs |= kAttrReadOnly;
  std::string name = fs::path(path).filename().string();
  if (name.size() > 1 && name[0] == '.' && name != "..") attrs |= kAttrHidden;
  r = Variant(attrs);
}

// Where the file name starts: after the last "\", "/" or ":".
size_t FileNameStart(std::string_view path) {
  size_t at = path.find_last_of("\\/:");
  return at == std::string_view::npos ? 0 : at + 1;
}

// Where the extension starts (its dot); npos when the name has none.
size_t ExtStart(std::string_view path) {
  size_t dot = path.rfind('.');
  return dot == std::string_view::npos || dot < FileNameStart(path) ? std::string_view::npos : dot;
}

void ExtractFileName(TMacro&, TVarList& a, Variant& r) {
  std::string path = ArgText(a, 0);
  r = Variant(path.substr(FileNameStart(path)));
}

void ExtractFilePath(TMacro&, TVarList& a, Variant& r) {
  std::string path = ArgText(a, 0);
  r = Variant(path.substr(0, FileNameStart(path)));
}

void ExtractFileExt(TMacro&, TVarList& a, Variant& r) {
  std::string path = ArgText(a, 0);
  size_t dot = ExtStart(path);
  r = Variant(dot == std::string::npos ? std::string() : path.substr(dot));
}

void ChangeFileExt(TMacro&, TVarList& a, Variant& r) {
  std::string path = ArgText(a, 0);
  size_t dot = ExtStart(path);
  r = Variant(path.substr(0, dot) + ArgText(a, 1));
}

void MakePath(TMacro&, TVarList& a, Variant& r) { r = Variant(IncludeBackslash(ArgText(a, 0))); }

// GETFILELIST(array, mask, names only): the files matching the mask (letter case ignored) with
// their real names: without folder and extension, or with the mask's folder and extension.
void GetFileList(TMacro& m, TVarList& a, Variant& r) {
  std::string array = ArgText(a, 0);
  if (!m.FindArray(array)) {
    r = Variant(-1);
    return;
  }
  bool namesOnly = ArgBool(a, 2);
  std::vector<std::string> files;
  ListFilesByMask(ArgText(a, 1), files, namesOnly, namesOnly, false);
  r = Variant(m.SetArrayList(array, files));
}

int32_t ErrorCode(int result) { return result == 0 ? 0 : static_cast<int32_t>(errno); }

void MkDir(TMacro&, TVarList& a, Variant& r) { r = Variant(ErrorCode(::mkdir(LocalPath(ArgText(a, 0)).c_str(), 0777))); }
void ChDir(TMacro&, TVarList& a, Variant& r) { r = Variant(ErrorCode(::chdir(LocalPath(ArgText(a, 0)).c_str()))); }
void RmDir(TMacro&, TVarList& a, Variant& r) { r = Variant(ErrorCode(::rmdir(LocalPath(ArgText(a, 0)).c_str()))); }

// GETDIR([drive]): the current folder (one file tree serves every drive number).
void GetDir(TMacro&, TVarList& a, Variant& r) {
  if (!a.empty()) ArgInt(a, 0);
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  r = Variant(ec ? std::string() : dir.string());
}

void GetWindowsPath(TMacro&, TVarList&, Variant& r) { r = Variant(GetWindowsDir()); }
void GetSystemPath(TMacro&, TVarList&, Variant& r) { r = Variant(GetSystemDir()); }
void GetTempPath(TMacro&, TVarList&, Variant& r) { r = Variant(GetSysTempPath()); }
void ForceDir(TMacro&, TVarList& a, Variant& r) { r = Variant(platform::ForceDirectories(LocalPath(ArgText(a, 0)))); }

// Entries taking any count answer for the counts the library gives a result for.
using TFileFuncEntry = TMacroFuncEntry<TMacro>;
const TFileFuncEntry kFileFuncs[] = {
    {"FILEEXISTS", 0, kAnyArgs, FileExists},
    {"FILEOPEN", 0, kAnyArgs, FileOpen},
    {"FILECLOSE", 0, kAnyArgs, FileClose},
    {"FILEWRITE", 0, kAnyArgs, FileWrite},
    {"FILEREAD", 0, kAnyArgs, FileRead},
    {"FILEEOF", 0, kAnyArgs, FileEof},
    {"COPYFILE", 0, kAnyArgs, CopyFile},
    {"DELETEFILE", 0, kAnyArgs, DeleteFile},
    {"RENAMEFILE", 0, kAnyArgs, RenameFile},
    {"FILESETATTRIB", 2, 2, FileSetAttrib},
    {"FILEGETATTRIB", 1, 1, FileGetAttrib},
    {"FILEREADALLTEXT", 1, 1, FileReadAllText},
    {"FILEWRITEALLTEXT", 2, 2, FileWriteAllText},
    {"EXTRACTFILENAME", 1, 1, ExtractFileName},
    {"EXTRACTFILEPATH", 1, 1, ExtractFilePath},
    {"EXTRACTFILEEXT", 1, 1, ExtractFileExt},
    {"CHANGEFILEEXT", 2, 2, ChangeFileExt},
    {"MAKEPATH", 1, 1, MakePath},
    {"GETFILELIST", 3, 3, GetFileList},
    {"MKDIR", 1, 1, MkDir},
    {"CHDIR", 1, 1, ChDir},
    {"RMDIR", 1, 1, RmDir},
    {"GETDIR", 0, 1, GetDir},
    {"GETWINDOWSPATH", 0, 0, GetWindowsPath},
    {"GETSYSTEMPATH", 0, 0, GetSystemPath},
    {"GETTEMPPATH", 0, 0, GetTempPath},
    {"FORCEDIR", 1, 1, ForceDir},
};

}  // namespace

std::span<const TMacroFuncEntry<TMacro>> FileFuncs() { return kFileFuncs; }
