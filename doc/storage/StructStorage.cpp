/*
 * Implements compound-file containers on libgsf in two layers: a storage that works on a tree of
 * nodes, and a file class that exposes the root's streams as elements. Opening builds the tree
 * from the file; lookups and edits touch only that tree; saving walks it depth first into a new
 * output. The storage reports most failures through a bool and `hr`, while the file class turns
 * them into exceptions. Element streams are memory copies that hand their bytes back to the
 * container, which puts them in the tree. The element index is itself a stream in the root, so it
 * has to be stored before the tree is written.
 */
#include "doc/storage/StructStorage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/ScopeExit.h"
#include "platform/files/FileLookup.h"
#include "platform/text/CodePage.h"

namespace {

// The first eight bytes of a compound file. IsStorageFile compares them before libgsf is asked to
// parse anything.
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The largest piece ReadStream passes to a sink at once, and the size of its read buffer.
constexpr size_t kChunk = 64 * 1024;
// Deeper trees than this are taken as damaged.
constexpr int kMaxDepth = 64;
// An element name holds at most 31 UTF-16 units and none of these characters.
constexpr size_t kMaxNameUnits = 31;

// The low two bits hold the access mode. STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE is
// 0x1012, and 0x1012 & 3 is 2, so it is writable; STGM_SHARE_DENY_WRITE alone is 0x20, which gives
// 0 and is read-only.
bool WritableFlags(int32_t flags) { return (flags & 3) != 0; }

// The limit counts UTF-16 units, not the bytes of the UTF-8 string: ten Chinese characters take 30
// bytes but 10 units, while a character outside the basic plane counts as two.
bool ValidName(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\:!") != std::string::npos) return false;
  return platform::Utf8ToUtf16(name).size() <= kMaxNameUnits;
}

// libgsf reports damaged files on stderr as well; they reach the caller as errors already.
void QuietGsfLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The function-local static runs the lambda once, even when several threads arrive together, so
// callers may call this before each use of libgsf.
void EnsureGsf() {
  static const bool initialised = [] {
    gsf_init();
    for (const char* domain : {"libgsf", "libgsf:msole"})
      g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), QuietGsfLog, nullptr);
    return true;
  }();
  (void)initialised;
}

std::string HrText(HRESULT hr) {
  // "0x", eight digits and the terminator need 11 bytes. STG_E_ACCESSDENIED comes out as
  // "0x80030005".
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

// A stream's content comes from Data when that is set and otherwise from Source. A storage loaded
// from a file also keeps its libgsf object in Source, while a newly created one has neither.
// Callers hold plain pointers to nodes, valid only as long as the node stays in the tree.
struct TStructuredStorage::TStgNode {
  std::string Name;
  bool IsStorage = false;
  std::vector<std::unique_ptr<TStgNode>> Children;
  GsfInput* Source = nullptr;                  // content in the open file (held)
  std::shared_ptr<const std::string> Data;     // or replaced content
  ~TStgNode() {
    // Members are destroyed after this body, so without the explicit clear the children would
    // outlive the Source of the storage that contains them.
    Children.clear();
    if (Source) g_object_unref(Source);
  }
};

struct TStructuredStorage::TGsf {
  GsfInfile* Infile = nullptr;
  ~TGsf() {
    if (Infile) g_object_unref(Infile);
  }
};

TStructuredStorage::TStructuredStorage() = default;

TStructuredStorage::~TStructuredStorage() { CloseStorage(); }

// A missing file or one shorter than eight bytes fails the read and gives false. Only the
// signature is checked; damage further in shows up in Load.
bool TStructuredStorage::IsStorageFile(const std::string& path) {
  std::ifstream in(platform::ToLocalPath(path), std::ios::binary);
  unsigned char head[8] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  return std::equal(std::begin(head), std::end(head), std::begin(kSignature));
}

namespace {

// Reads the children of `dir` into `node`, recursively.
void LoadChildren(GsfInfile* dir, TStructuredStorage::TStgNode& node, int depth) {
  // The root's children are read at depth 0, so depth 65 is the first one refused. The limit keeps
  // a damaged file from driving the recursion without end.
  if (depth > kMaxDepth) throw EStreamError("复合文件已损坏");
  int count = gsf_infile_num_children(dir);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(dir, i);
    GsfInput* child = gsf_infile_child_by_index(dir, i);
    if (!name || !child) {
      // The child comes with a reference of its own and no node holds it yet, so it is released by
      // hand before the throw.
      if (child) g_object_unref(child);
      throw EStreamError("复合文件已损坏");
    }
    auto sub = std::make_unique<TStructuredStorage::TStgNode>();
    sub->Name = name;
    // From here the node owns the reference, so an exception in the recursion below releases it
    // along with the node.
    sub->Source = child;
    // libgsf returns streams of a compound file as GsfInfile objects too, so the type check alone
    // does not tell them from storages. A stream reports a negative child count; an empty storage
    // reports 0.
    sub->IsStorage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
    if (sub->IsStorage) LoadChildren(GSF_INFILE(child), *sub, depth + 1);
    node.Children.push_back(std::move(sub));
  }
}

}  // namespace

// Builds the new tree in locals and moves it into the members only after everything was read. On
// failure FRoot and FGsf are as they were and only `hr` changes, which lets Commit put the old
// tree back.
bool TStructuredStorage::Load(const std::string& path) {
  EnsureGsf();
  GError* error = nullptr;
  GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
  if (!input) {
    if (error) g_error_free(error);
    return Fail(STG_E_FILENOTFOUND);
  }
  GsfInfile* infile = gsf_infile_msole_new(input, &error);
  // The infile holds its own reference to the input, so the local one is dropped whether or not
  // the open succeeded.
  g_object_unref(input);
  if (!infile) {
    if (error) g_error_free(error);
    return Fail(STG_E_INVALIDHEADER);
  }
  // Declared before `root`, so that when loading fails the nodes are destroyed before the infile
  // they were read from.
  auto gsf = std::make_unique<TGsf>();
  gsf->Infile = infile;
  auto root = std::make_unique<TStgNode>();
  root->IsStorage = true;
  try {
    LoadChildren(infile, *root, 0);
  } catch (const Exception&) {
    return Fail(STG_E_INVALIDHEADER);
  }
  FRoot = std::move(root);
  FGsf = std::move(gsf);
  return true;
}

// Writes an empty tree to disk straight away, so a path that cannot be written fails here and not
// at the first Commit. Afterwards there is a root but no FGsf; new streams live in memory until
// Commit reads the file back. On failure the root is dropped and Active() is false.
bool TStructuredStorage::CreateStorageFile(const std::string& path, int32_t flags) {
  CloseStorage();
  FPath = platform::ToLocalPath(path);
  FRoot = std::make_unique<TStgNode>();
  FRoot->IsStorage = true;
  FWritable = true;
  (void)flags;
  try {
    WriteTree(FPath);
  } catch (const Exception&) {
    FRoot.reset();
    return Fail(STG_E_WRITEFAULT);
  }
  FDirty = false;
  hr = S_OK;
  return true;
}

// Whatever was open before is closed first, even if this open then fails. `hr` tells a missing
// file from one that exists without the signature.
bool TStructuredStorage::OpenStorageFile(const std::string& path, int32_t flags) {
  CloseStorage();
  if (!IsStorageFile(path)) return Fail(std::filesystem::exists(platform::ToLocalPath(path)) ? STG_E_INVALIDHEADER : STG_E_FILENOTFOUND);
  FPath = platform::ToLocalPath(path);
  if (!Load(FPath)) return false;
  FWritable = WritableFlags(flags);
  FDirty = false;
  hr = S_OK;
  return true;
}

// Drops the tree without writing it, so uncommitted changes are lost and node pointers obtained
// earlier become invalid. FPath and FWritable keep their last values.
bool TStructuredStorage::CloseStorage() {
  FRoot.reset();
  FGsf.reset();
  FDirty = false;
  hr = S_OK;
  return true;
}

TStructuredStorage::TStgNode* TStructuredStorage::Find(TStgNode* parent, const std::string& name) const {
  if (!parent) return nullptr;
  for (const auto& child : parent->Children)
    if (platform::SameTextAscii(child->Name, name)) return child.get();
  return nullptr;
}

// The checks run from parent to access to name, and the first that fails sets `hr`. An existing
// element of that name is an error unless STGM_CREATE is given; then it is replaced whatever its
// kind, and a storage goes with its whole subtree.
bool TStructuredStorage::AddNode(TStgNode* parent, const std::string& name, int32_t flags,
                                 bool isStorage, TStgNode*& added) {
  added = nullptr;
  if (!parent || !parent->IsStorage) return Fail(STG_E_FILENOTFOUND);
  if (!FWritable || !WritableFlags(flags)) return Fail(STG_E_ACCESSDENIED);
  if (!ValidName(name)) return Fail(STG_E_INVALIDNAME);
  if (TStgNode* old = Find(parent, name)) {
    if (!(flags & STGM_CREATE)) return Fail(STG_E_FILEALREADYEXISTS);
    DestroyElement(parent, old->Name);
  }
  auto node = std::make_unique<TStgNode>();
  node->Name = name;
  node->IsStorage = isStorage;
  // An empty Data marks a new stream as having content of length 0, since it has no Source to read
  // from.
  if (!isStorage) node->Data = std::make_shared<const std::string>();
  // The pointer stays good after the move and when the vector grows, because the node itself is on
  // the heap.
  added = node.get();
  parent->Children.push_back(std::move(node));
  FDirty = true;
  hr = S_OK;
  return true;
}

bool TStructuredStorage::OpenNode(TStgNode* parent, const std::string& name, int32_t flags,
                                  bool isStorage, TStgNode*& found) {
  found = nullptr;
  TStgNode* node = Find(parent, name);
  // An element of the other kind is reported as not found, too; OpenCreateStream has to allow for
  // that.
  if (!node || node->IsStorage != isStorage) return Fail(STG_E_FILENOTFOUND);
  if (WritableFlags(flags) && !FWritable) return Fail(STG_E_ACCESSDENIED);
  found = node;
  hr = S_OK;
  return true;
}

bool TStructuredStorage::CreateSubStorage(const std::string& name, int32_t flags, TStgNode*& sub,
                                          TStgNode* parent) {
  return AddNode(parent, name, flags, true, sub);
}

bool TStructuredStorage::OpenSubStorage(const std::string& name, int32_t flags, TStgNode*& sub,
                                        TStgNode* parent) {
  return OpenNode(parent, name, flags, true, sub);
}

bool TStructuredStorage::CreateStream(TStgNode* parent, const std::string& name, TStgNode*& stream,
                                      int32_t flags) {
  return AddNode(parent, name, flags, false, stream);
}

bool TStructuredStorage::OpenStream(TStgNode* parent, const std::string& name, TStgNode*& stream,
                                    int32_t flags) {
  return OpenNode(parent, name, flags, false, stream);
}

bool TStructuredStorage::OpenCreateStream(TStgNode* parent, const std::string& name,
                                          TStgNode*& stream, int32_t flags) {
  if (OpenStream(parent, name, stream, flags)) return true;
  // Creation is tried only when the name is really free. If a storage has the name, OpenStream
  // also says STG_E_FILENOTFOUND, and the extra Find stops a stream from being added beside it.
  // With read-only flags a missing stream is not created: AddNode refuses with STG_E_ACCESSDENIED.
  if (hr != STG_E_FILENOTFOUND || Find(parent, name)) return false;
  return CreateStream(parent, name, stream, flags);
}

bool TStructuredStorage::DestroyElement(TStgNode* parent, const std::string& name) {
  if (!parent) return Fail(STG_E_FILENOTFOUND);
  if (!FWritable) return Fail(STG_E_ACCESSDENIED);
  auto it = std::find_if(parent->Children.begin(), parent->Children.end(),
                         [&](const auto& c) { return platform::SameTextAscii(c->Name, name); });
  if (it == parent->Children.end()) return Fail(STG_E_FILENOTFOUND);
  // `name` may be a reference into the very node erased here, as when AddNode passes old->Name, so
  // it must not be used after this line.
  parent->Children.erase(it);
  FDirty = true;
  hr = S_OK;
  return true;
}

void TStructuredStorage::RenameElement(TStgNode* parent, const std::string& oldName,
                                       const std::string& newName) {
  if (oldName.empty() || newName.empty() || oldName == newName) return;
  auto raise = [&](HRESULT code) {
    hr = code;
    throw EStreamError("复合文件不能改名 " + oldName + " 为 " + newName + " (" + HrText(code) + ")");
  };
  if (!FWritable) raise(STG_E_ACCESSDENIED);
  if (!ValidName(newName)) raise(STG_E_INVALIDNAME);
  TStgNode* node = Find(parent, oldName);
  if (!node) raise(STG_E_FILENOTFOUND);
  // `other` can be the node itself when both names match under SameTextAscii although the strings
  // differ; such a rename is allowed.
  if (TStgNode* other = Find(parent, newName); other && other != node) raise(STG_E_FILEALREADYEXISTS);
  node->Name = newName;
  FDirty = true;
  hr = S_OK;
}

void TStructuredStorage::EnumElements(TStgNode* parent, std::vector<TStatElement>& list) {
  list.clear();
  if (!parent || !parent->IsStorage) {
    hr = STG_E_FILENOTFOUND;
    throw EStreamError("复合文件不能列出元素 (" + HrText(hr) + ")");
  }
  list.reserve(parent->Children.size());
  for (const auto& child : parent->Children) list.push_back({child->Name, child->IsStorage});
  hr = S_OK;
}

// A negative size from libgsf counts as 0 here, whereas ReadStream raises for it.
uint64_t TStructuredStorage::StreamSize(TStgNode* stream) const {
  if (!stream) return 0;
  if (stream->Data) return stream->Data->size();
  return stream->Source ? static_cast<uint64_t>(std::max<gsf_off_t>(0, gsf_input_size(stream->Source))) : 0;
}

// The length is checked before the first piece goes out, so a stream over `maxBytes` delivers
// nothing. A read error can still come after some pieces were delivered, and the sink then holds
// partial content.
void TStructuredStorage::ReadStream(TStgNode* stream, const std::function<void(const char*, size_t)>& sink,
                                    uint64_t maxBytes) const {
  if (!stream) return;
  auto tooLong = [&] {
    throw EStreamError("复合文件 " + FPath + " 中的 " + stream->Name + " 超过 " +
                       std::to_string(maxBytes) + " 字节");
  };
  if (stream->Data) {
    if (stream->Data->size() > maxBytes) tooLong();
    // A stream of 150,000 bytes arrives as pieces of 65,536, 65,536 and 18,928 bytes; an empty one
    // does not call the sink.
    for (size_t at = 0; at < stream->Data->size(); at += kChunk)
      sink(stream->Data->data() + at, std::min(kChunk, stream->Data->size() - at));
    return;
  }
  if (!stream->Source) return;
  gsf_off_t size = gsf_input_size(stream->Source);
  if (size < 0) throw EStreamError("读复合文件 " + FPath + " 中的 " + stream->Name + " 出错");
  if (static_cast<uint64_t>(size) > maxBytes) tooLong();
  // The source keeps its position between calls, so a second read would otherwise start where the
  // last one ended. gsf_input_seek returns true on failure.
  if (gsf_input_seek(stream->Source, 0, G_SEEK_SET))
    throw EStreamError("读复合文件 " + FPath + " 中的 " + stream->Name + " 出错");
  std::string buffer(kChunk, '\0');
  for (gsf_off_t left = size; left > 0;) {
    size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, kChunk));
    if (!gsf_input_read(stream->Source, n, reinterpret_cast<guint8*>(buffer.data())))
      throw EStreamError("读复合文件 " + FPath + " 中的 " + stream->Name + " 出错");
    sink(buffer.data(), n);
    left -= static_cast<gsf_off_t>(n);
  }
}

void TStructuredStorage::WriteStream(TStgNode* stream, std::string data) {
  if (!stream) return;
  if (!FWritable) throw EStreamError(kMsgReadOnlyWrite);
  stream->Data = std::make_shared<const std::string>(std::move(data));
  // Data takes precedence from now on, so the reference to the old content is let go at once.
  if (stream->Source) {
    g_object_unref(stream->Source);
    stream->Source = nullptr;
  }
  FDirty = true;
}

namespace {

// Closes the output if it is still open and then releases it, so leaving a scope by exception
// finishes the output as well.
struct GsfOutputRef {
  GsfOutput* Out;
  ~GsfOutputRef() {
    if (Out) {
      if (!gsf_output_is_closed(Out)) gsf_output_close(Out);
      g_object_unref(Out);
    }
  }
};

bool Failed(GsfOutput* out) { return gsf_output_error(out) != nullptr; }

// The error number of a file error of the library (0 for one without).
int ErrnoOfFileError(int code) {
  // GLib numbers its file errors by its own enumeration, not by errno, so they need a table. The 0
  // for other codes makes WriteTree keep the library's text.
  switch (code) {
    case G_FILE_ERROR_ACCES: return EACCES;
    case G_FILE_ERROR_PERM: return EPERM;
    case G_FILE_ERROR_NOENT: return ENOENT;
    case G_FILE_ERROR_NOTDIR: return ENOTDIR;
    case G_FILE_ERROR_ISDIR: return EISDIR;
    case G_FILE_ERROR_EXIST: return EEXIST;
    case G_FILE_ERROR_NAMETOOLONG: return ENAMETOOLONG;
    case G_FILE_ERROR_NOSPC: return ENOSPC;
    case G_FILE_ERROR_ROFS: return EROFS;
    case G_FILE_ERROR_MFILE: return EMFILE;
    case G_FILE_ERROR_NFILE: return ENFILE;
    case G_FILE_ERROR_INTR: return EINTR;
    case G_FILE_ERROR_IO: return EIO;
    default: return 0;
  }
}

// The system's reason a failed output gives (", <reason>"), or nothing. The library's own text of a
// system error (its code the error number) is given in the program's words.
std::string ReasonOf(GsfOutput* out, int error) {
  const GError* e = out ? gsf_output_error(out) : nullptr;
  if (e && e->code > 0 && e->message && std::string_view(e->message) == g_strerror(e->code))
    return ": " + SystemReason(e->code);
  // "aborted" is only the marker WriteTree sets to stop the rename. It is passed over here, so the
  // message falls back to the saved errno, or to nothing when that is 0.
  if (e && e->message && *e->message && std::string_view(e->message) != "aborted") return std::string(": ") + e->message;
  return error ? ": " + SystemReason(error) : std::string();
}

void WriteChildren(const TStructuredStorage& storage, GsfOutfile* parent,
                   const TStructuredStorage::TStgNode& node, const std::string& path) {
  auto fail = [&](const std::string& name, GsfOutput* out) {
    // Saved first, because building the message can itself change errno.
    const int error = errno;
    throw EStreamError("不能保存文件 " + path + ": 写 " + name + " 出错" + ReasonOf(out, error));
  };
  for (const auto& child : node.Children) {
    // Cleared for each child, so that a failure does not report a value left by some earlier call.
    errno = 0;
    GsfOutputRef out{gsf_outfile_new_child(parent, child->Name.c_str(), child->IsStorage)};
    if (!out.Out) fail(child->Name, nullptr);
    if (child->IsStorage) {
      WriteChildren(storage, GSF_OUTFILE(out.Out), *child, path);
    } else {
      // UINT64_MAX lifts the usual 512 MiB limit: a stream too long to open as an element is still
      // carried over to the new file.
      storage.ReadStream(child.get(), [&](const char* data, size_t size) {
        if (!gsf_output_write(out.Out, size, reinterpret_cast<const guint8*>(data))) fail(child->Name, out.Out);
      }, UINT64_MAX);
    }
    if (!gsf_output_close(out.Out) || Failed(out.Out)) fail(child->Name, out.Out);
  }
}

}  // namespace

// Needs a root. It reads unchanged streams from the open file while writing, and changes neither
// the tree nor FDirty, so it serves both Commit and CopyTo.
void TStructuredStorage::WriteTree(const std::string& path) {
  EnsureGsf();
  GError* error = nullptr;
  // The stdio output writes a temporary file beside `path` and renames it over `path` only
  // when it is closed without an error.
  GsfOutputRef sink{gsf_output_stdio_new(path.c_str(), &error)};
  if (!sink.Out) {
    std::string reason = error && error->message ? error->message : "";
    // A known file error is given in the system's words; for any other the library's message
    // stays.
    if (const int code = error && error->domain == G_FILE_ERROR ? ErrnoOfFileError(error->code) : 0) reason = SystemReason(code);
    if (error) g_error_free(error);
    throw EStreamError("不能保存文件 " + path + ": " + reason);
  }
  // Declared after `sink`, so it is destroyed first. When WriteChildren throws, the guard below
  // has already marked the sink as failed by the time this closes into it.
  GsfOutputRef outfile{GSF_OUTPUT(gsf_outfile_msole_new(sink.Out))};
  if (!outfile.Out) throw EStreamError("不能保存文件 " + path);
  {
    // A failed write marks the output failed, so closing it removes the temporary file and
    // keeps the old one.
    auto abort = platform::ScopeFail([&] { gsf_output_set_error(sink.Out, 0, "aborted"); });
    WriteChildren(*this, GSF_OUTFILE(outfile.Out), *FRoot, path);
  }
  // Closing the compound file closes (and so renames) the sink too.
  errno = 0;
  bool ok = gsf_output_close(outfile.Out) && !Failed(outfile.Out);
  if (!gsf_output_is_closed(sink.Out)) {
    // The sink must carry an error before it is closed, or an incomplete file would be renamed
    // over the old one.
    if (!ok) gsf_output_set_error(sink.Out, 0, "aborted");
    ok = gsf_output_close(sink.Out) && ok;
  }
  // Taken before the calls below can overwrite it.
  const int closeError = errno;
  ok = ok && !Failed(sink.Out);
  if (!ok) {
    // The compound output is asked first, with 0 so that no errno is mixed in; only if it has
    // nothing to say do the sink's error and the saved errno count.
    std::string reason = ReasonOf(outfile.Out, 0);
    if (reason.empty()) reason = ReasonOf(sink.Out, closeError);
    throw EStreamError("不能保存文件 " + path + ": 写文件出错" + reason);
  }
}

// Does nothing for a clean or read-only storage. A successful commit replaces every node, so
// pointers obtained before it must be looked up again. If writing fails, the tree stays in place
// and dirty, and the commit can be repeated.
void TStructuredStorage::Commit() {
  if (!FRoot || !FWritable || !FDirty) return;
  WriteTree(FPath);
  // Read the new file back, so content comes from it and pending bytes are released.
  auto oldRoot = std::move(FRoot);
  auto oldGsf = std::move(FGsf);
  if (!Load(FPath)) {
    FRoot = std::move(oldRoot);
    FGsf = std::move(oldGsf);
    throw EStreamError("不能保存文件 " + FPath + ": 写文件出错");
  }
  FDirty = false;
  hr = S_OK;
}

// The copy includes changes not yet committed. FPath and FDirty stay as they are, so the open file
// still needs its own Commit.
bool TStructuredStorage::CopyTo(const std::string& path) {
  FCopyError.clear();
  if (!FRoot) return Fail(STG_E_FILENOTFOUND);
  try {
    WriteTree(platform::ToLocalPath(path));
  } catch (const Exception& e) {
    FCopyError = e.what();
    return Fail(STG_E_WRITEFAULT);
  }
  hr = S_OK;
  return true;
}

// -- TOleStreamEx -----------------------------------------------------------------------------

TOleStreamEx::TOleStreamEx(TStorageFile& owner, const std::string& name, bool writable)
    : TElementStream(name, writable ? kOpenReadWrite : kOpenRead), FOwner(owner) {}

// Puts a copy of the bytes in the owner's tree; they reach the disk at the owner's next Commit or
// Close. The owner is held by reference and has to outlive the stream.
bool TOleStreamEx::StoreElement() {
  FOwner.StoreElement(FFileName, std::string(View()));
  return true;
}

// -- TStorageFile -----------------------------------------------------------------------------

namespace {

int32_t StreamFlags(int32_t mode) {
  // Storage flags pass through unchanged, so OpenCreateStream can give its translated flags to
  // OpenStream, which translates again.
  switch (mode) {
    case kOpenRead: return kOpenStgRead;
    case kOpenReadWrite:
    case kOpenCreate: return kOpenStgReadWrite;
    case kOpenStgRead:
    case kOpenStgReadWrite: return mode;
    default: throw Exception("错误的OpenMode");
  }
}

}  // namespace

TStorageFile::~TStorageFile() { CloseQuietly(); }

bool TStorageFile::Open(const std::string& uri, int32_t mode) {
  Close();
  // This decides whether Close and Commit write. It stays true for a missing file created in read
  // mode, so only the initial empty container is written there.
  FReadOnly = mode == kOpenRead;
  std::error_code ec;
  bool exists = std::filesystem::exists(platform::ToLocalPath(uri), ec);
  bool ok;
  if (exists && mode != kOpenCreate) {
    ok = FStorage.OpenStorageFile(uri, FReadOnly ? STGM_SHARE_DENY_WRITE
                                                 : STGM_SHARE_EXCLUSIVE | STGM_READWRITE);
  } else {
    ok = FStorage.CreateStorageFile(uri, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE);
    if (ok) {
      // The new file holds an empty index element at once, whatever the mode.
      TStructuredStorage::TStgNode* index = nullptr;
      ok = FStorage.OpenCreateStream(FStorage.StorageFile(), kIndexFileElement, index, kOpenStgReadWrite);
      try {
        // Commit reloads the tree, so `index` is not valid after this.
        if (ok) FStorage.Commit();
      } catch (const Exception&) {
        ok = false;
      }
    }
  }
  if (!ok) {
    FStorage.CloseStorage();
    throw EStreamError("Can't Open StorageFile " + uri);
  }
  FFileName = uri;
  // An index that is missing or cannot be read does not stop the open; the container continues
  // with an empty index. The element made for a new file has size 0 and is not parsed.
  try {
    auto index = OpenStream(kIndexFileElement, kOpenStgRead);
    if (index->Size() > 0) FIndex.Load(*index);
  } catch (const std::exception&) {
    FIndex.Clear();
  }
  return true;
}

// Stores the index only when its bytes differ from the element's. Storing it regardless would mark
// the tree dirty and make each Close rewrite the whole file. Comparing sizes first avoids reading
// the element when they already differ.
void TStorageFile::WriteIndex() {
  std::string bytes = FIndex.Bytes();
  TStructuredStorage::TStgNode* node = nullptr;
  if (FStorage.OpenStream(FStorage.StorageFile(), kIndexFileElement, node, kOpenStgRead) &&
      FStorage.StreamSize(node) == bytes.size()) {
    std::string current;
    FStorage.ReadStream(node, [&](const char* d, size_t n) { current.append(d, n); });
    if (current == bytes) return;
  }
  StoreElement(kIndexFileElement, std::move(bytes));
}

bool TStorageFile::Close() {
  if (!FStorage.Active()) return true;
  // Runs even when writing the index or committing throws, so the container is closed either way,
  // and changes that could not be saved are gone.
  auto close = platform::ScopeExit([this] {
    FStorage.CloseStorage();
    FIndex.Clear();
  });
  if (!FReadOnly) {
    WriteIndex();
    FStorage.Commit();
  }
  return true;
}

void TStorageFile::Commit() {
  if (!FStorage.Active() || FReadOnly) return;
  // Must come before the storage's Commit, which writes just what the tree holds.
  WriteIndex();
  FStorage.Commit();
}

void TStorageFile::RequireOpen() const {
  if (!FStorage.Active()) throw EStreamError("Can't Option on Close StorageFile " + FFileName);
}

std::unique_ptr<TElementStream> TStorageFile::OpenStream(const std::string& name, int32_t mode) {
  RequireOpen();
  int32_t flags = StreamFlags(mode);
  TStructuredStorage::TStgNode* node = nullptr;
  if (!FStorage.OpenStream(FStorage.StorageFile(), name, node, flags))
    throw EStreamError("Can't Open Stream File " + name + " On StorageFile " + FFileName);
  auto stream = std::make_unique<TOleStreamEx>(*this, name, flags == kOpenStgReadWrite);
  // Reserves no more than the limit, 536,870,912 bytes, even if the file claims a longer stream;
  // ReadStream then refuses that one.
  stream->SetCapacity(static_cast<int64_t>(std::min(FStorage.StreamSize(node), kMaxStorageStreamBytes)));
  FStorage.ReadStream(node, [&](const char* d, size_t n) { stream->AppendContent(d, n); });
  // Appending fills the stream from its start, and the caller expects to read from there.
  stream->SetPosition(0);
  return stream;
}

std::unique_ptr<TElementStream> TStorageFile::OpenCreateStream(const std::string& name, int32_t mode) {
  RequireOpen();
  int32_t flags = StreamFlags(mode);
  TStructuredStorage::TStgNode* node = nullptr;
  if (!FStorage.OpenCreateStream(FStorage.StorageFile(), name, node, flags))
    throw EStreamError("Can't OpenCreate Stream File " + name + " On StorageFile " + FFileName);
  return OpenStream(name, flags);
}

std::unique_ptr<TElementStream> TStorageFile::CreateStream(const std::string& name) {
  // An existing element is read in full before being cut to size 0, so one over the size limit
  // fails here too.
  auto stream = OpenCreateStream(name, kOpenStgReadWrite);
  if (!stream) throw EStreamError("Can't Create Stream File " + name + " On StorageFile " + FFileName);
  stream->SetSize(0);
  return stream;
}

// Changes only the tree, creating the element if needed. On a storage opened read-only the lookup
// with write flags fails, and this raises.
void TStorageFile::StoreElement(const std::string& name, std::string data) {
  RequireOpen();
  TStructuredStorage::TStgNode* node = nullptr;
  if (!FStorage.OpenCreateStream(FStorage.StorageFile(), name, node, kOpenStgReadWrite))
    throw EStreamError("Can't OpenCreate Stream File " + name + " On StorageFile " + FFileName);
  FStorage.WriteStream(node, std::move(data));
}

bool TStorageFile::ReadToStream(const std::string& name, TStream& target) {
  ReadElementTo(*this, name, target);
  return true;
}

bool TStorageFile::SaveFromStream(const std::string& name, TStream& source) {
  SaveElementFrom(*this, name, source);
  return true;
}

bool TStorageFile::DeleteElement(const std::string& name) {
  // A closed container gives false here, while opening a stream on one raises.
  if (!FStorage.Active()) return false;
  return FStorage.DestroyElement(FStorage.StorageFile(), name);
}

void TStorageFile::RenameElement(const std::string& oldName, const std::string& newName) {
  if (!FStorage.Active()) return;
  FStorage.RenameElement(FStorage.StorageFile(), oldName, newName);
}

void TStorageFile::EnumElements(std::vector<std::string>& list) {
  // On a closed container `list` keeps its old content.
  if (!FStorage.Active()) return;
  std::vector<TStructuredStorage::TStatElement> elements;
  FStorage.EnumElements(FStorage.StorageFile(), elements);
  list.clear();
  // Storages in the root and the index element are listed along with the ordinary streams.
  for (auto& e : elements) list.push_back(std::move(e.Name));
}

void TStorageFile::CopyToFile(const std::string& path) {
  if (!FStorage.Active()) throw Exception(kMsgClosedFile);
  // Brings the index in the tree up to date so the copy matches the current state. This can leave
  // the container's own tree dirty until its next Commit or Close.
  if (!FReadOnly) WriteIndex();
  if (!FStorage.CopyTo(path))
    throw Exception("创建文件 " + path + " 失败" + (FStorage.CopyError().empty() ? "" : ": " + FStorage.CopyError()));
}
