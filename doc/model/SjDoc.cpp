#include "doc/model/SjDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/core/records/PacketSwitches.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/streams/FileStream.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/DocumentStorageFile.h"
#include "doc/model/ObjManager.h"
#include "doc/model/PathText_p.h"
#include "doc/model/StorageManager.h"
#include "platform/Exception.h"
#include "platform/text/AsciiCase.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"

namespace {

constexpr size_t kPasswordBytes = 20;

void ShowMessage(const std::string& text, TMsgDlgType type = TMsgDlgType::mtInformation) {
  MessageBoxService()->MessageBox(text, type == TMsgDlgType::mtError ? kCaptionError : kCaptionTip,
                                  TMsgDlgButtons::mbOK, type);
}

// Reads the template head: tag, description, class ID. False (stream put back) without the tag.
bool ReadTemplateHead(TStream& stream, std::string& description, int32_t& classId) {
  const int64_t start = stream.Position();
  uint16_t length = 0;
  if (stream.Size() - start < 2) return false;
  StreamReadWord(stream, length);
  stream.SetPosition(start);
  if (length != 7) return false;
  std::string tag;
  StreamReadAnsiStr(stream, tag);
  if (tag != kTemplateTag) {
    stream.SetPosition(start);
    return false;
  }
  StreamReadStr(stream, description);
  StreamReadInt(stream, classId);
  return true;
}

std::unique_ptr<TStream> OpenForReading(const std::string& fileName) {
  return OpenDocFileStream(platform::ResolvePathNoCase(fileName).string(), fmOpenRead);
}

bool FileThere(const std::string& fileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::ResolvePathNoCase(fileName), ec);
}

}  // namespace

bool AltHeaderMagic() { return PacketSwitches.AltHeaderMagic; }

const TClassInfo* DefaultPageClass() { return Bindings().Get<BDefaultPageClass>(); }

// -- TGcSysInfo --------------------------------------------------------------------------------

void TGcSysInfo::SaveToStream(TStream& stream) const {
  StreamWriteInt(stream, kSjHeaderMagic);
  StreamWriteStr(stream, gcmc);
  StreamWriteAnsiStr(stream, pwd);
  StreamWriteAnsiStr(stream, pwd1);
  StreamWriteInt(stream, FStatus);
}

void TGcSysInfo::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  int32_t magic = 0;
  PacketSwitches.AltHeaderMagic = false;
  if (stream.Size() - start < 4) return;
  StreamReadInt(stream, magic);
  if (magic != kSjHeaderMagic && magic != kSjHeaderMagicAlt) {
    stream.SetPosition(start);
    return;
  }
  PacketSwitches.AltHeaderMagic = magic == kSjHeaderMagicAlt;
  // Read whole before anything changes, so a truncated header leaves the fields as they were.
  TGcSysInfo read;
  StreamReadStr(stream, read.gcmc);
  StreamReadAnsiStr(stream, read.pwd);
  StreamReadAnsiStr(stream, read.pwd1);
  StreamReadInt(stream, read.FStatus);
  ID = magic;
  AssignFrom(read);
}

void TGcSysInfo::AssignFrom(const TGcSysInfo& source) {
  gcmc = source.gcmc;
  pwd = source.pwd;
  pwd1 = source.pwd1;
  FStatus = source.FStatus;
}

// -- TSjDoc ------------------------------------------------------------------------------------

TSjDoc::TSjDoc() : FGcSys(std::make_unique<TGcSysInfo>()) {
  FTypeID = kSjDocClassID;
  SetStatusSetBit(1, true);
}

TSjDoc::~TSjDoc() = default;

void TSjDoc::SaveToStream(TStream& stream) const {
  FGcSys->SaveToStream(stream);
  TAllDoc::SaveToStream(stream);
}

void TSjDoc::LoadFromStream(TStream& stream) {
  TGcSysInfo header;
  header.AssignFrom(*FGcSys);
  header.LoadFromStream(stream);
  TAllDoc::LoadFromStream(stream);
  FGcSys->AssignFrom(header);
  FGcSys->ID = header.ID;
  FGcSys->SetReadOnly(!FGcSys->pwd1.empty() && FGcSys->pwd1 != FPwd);
}

void TSjDoc::AssignFrom(const TAllDoc& source) {
  if (auto* sj = dynamic_cast<const TSjDoc*>(&source)) FGcSys->AssignFrom(*sj->FGcSys);
  TAllDoc::AssignFrom(source);
}

void TSjDoc::SetPassWord(const std::string& openPwd, const std::string& modifyPwd) {
  const bool hadOpen = !FGcSys->pwd.empty(), hadModify = !FGcSys->pwd1.empty();
  FGcSys->pwd = openPwd;
  FGcSys->pwd1 = modifyPwd;
  if (openPwd.empty() && hadOpen) ShowMessage("打开权限密码被取消");
  if (modifyPwd.empty() && hadModify) ShowMessage("修改权限密码被取消");
}

bool TSjDoc::LoadFromAloneFilePwd(const std::string& fileName, const std::string& pwd) {
  std::string ignored;
  return LoadFromAloneFilePwdEx(fileName, pwd, ignored);
}

bool TSjDoc::LoadFromAloneFilePwdEx(const std::string& fileName, const std::string& pwd, std::string& errMsg) {
  FPwd = pwd;
  try {
    auto stream = OpenForReading(fileName);
    LoadFromStream(*stream);
    return true;
  } catch (const std::exception& e) {
    errMsg = e.what();
    return false;
  }
}

TDoc* TSjDoc::CreateNewDoc(const std::string& fileName, bool useMB) {
  std::unique_ptr<TDoc> doc;
  const bool noTemplate = doc_paths::BaseNameOf(fileName) == kNoTemplateName;
  if (useMB && !noTemplate) {
    if (fileName.empty()) return nullptr;
    std::unique_ptr<TObject> loaded = LoadTemplateFile(fileName, TableSettings());
    if (!dynamic_cast<TDoc*>(loaded.get())) return nullptr;
    doc.reset(static_cast<TDoc*>(loaded.release()));
    doc->SetParent(this);
    doc->SetUniqIDStr("");
  } else {
    std::unique_ptr<TObject> made = NewDocClass ? NewDocClass->Create(this) : nullptr;
    if (!dynamic_cast<TDoc*>(made.get())) return nullptr;
    doc.reset(static_cast<TDoc*>(made.release()));
    doc->SetParent(this);
    doc->Head.Name = "新工程";
    doc->CurPageNo = 1;
    if (const TClassInfo* pageClass = DefaultPageClass()) {
      auto page = pageClass->CreateAs<TDataPageBase>(doc.get());
      if (page) doc->AddTable(std::move(page));
    }
  }
  for (int32_t i = 0; i < doc->TableCount(); ++i) doc->GetTable(i)->Initial();
  if (AfterCreateNewDocEnvent) AfterCreateNewDocEnvent(this, doc.get());
  return doc.release();
}

// -- Passwords ---------------------------------------------------------------------------------

std::string ScramblePassword(const std::string& text) {
  const std::string bytes = platform::Utf8ToCp936(text);
  // The start value is a setting (same value everywhere), not a constant of the code.
  uint8_t running = static_cast<uint8_t>(RegSysIni().ReadInteger("System", "PwdScrambleSeed", 0x5A));
  std::string out;
  for (unsigned char b : bytes) {
    if (out.size() == kPasswordBytes) break;
    const uint8_t c = b == running ? 1 : static_cast<uint8_t>(b ^ running);
    out.push_back(static_cast<char>(c));
    running = static_cast<uint8_t>(running * (c + 1));
  }
  return out;
}

std::string InputPassword(const std::string& caption) {
  std::string typed;
  if (!InputBoxService()->PasswordQuery(caption.empty() ? "输入口令" : caption, "口令:", typed)) return {};
  return ScramblePassword(typed);
}

bool CheckDocPassword(const std::string& fileName, std::string& modifyPwd, const std::string& openPwd,
                      const std::string& givenModifyPwd) {
  auto stream = OpenForReading(fileName);
  modifyPwd.clear();
  int32_t magic = 0;
  if (stream->Size() >= 4) StreamReadInt(*stream, magic);
  if (magic != kSjHeaderMagic && magic != kSjHeaderMagicAlt) {
    ShowMessage("错误的文件类型", TMsgDlgType::mtError);
    return false;
  }
  stream->SetPosition(0);
  TGcSysInfo header;
  header.LoadFromStream(*stream);
  const std::string name = doc_paths::NameOf(fileName);
  if (!header.pwd.empty()) {
    const std::string offered = !openPwd.empty() ? openPwd : InputPassword("输入口令-" + name);
    if (offered != header.pwd) {
      ShowMessage("口令不正确，不能打开文件", TMsgDlgType::mtError);
      return false;
    }
  }
  if (!header.pwd1.empty()) {
    modifyPwd = !givenModifyPwd.empty() ? givenModifyPwd : InputPassword("输入修改权限口令-" + name);
    if (modifyPwd != header.pwd1) ShowMessage("口令不正确，以只读方式打开文件", TMsgDlgType::mtWarning);
  }
  return true;
}

bool LoadSjDocFile(TSjDoc& project, const std::string& fileName, const std::string& openPwd,
                   bool loadDocs, const std::string& givenModifyPwd) {
  const std::string ext = platform::UpperCaseAscii(doc_paths::ExtOf(fileName));
  bool loaded = false;
  const auto& templates = ProjectTemplateExts();
  if (std::find(templates.begin(), templates.end(), ext) != templates.end()) {
    std::string description;
    loaded = LoadTemplateInto(&project, fileName, description) != nullptr;
  } else {
    std::string modifyPwd;
    if (!CheckDocPassword(fileName, modifyPwd, openPwd, givenModifyPwd)) return false;
    loaded = project.LoadFromAloneFilePwd(fileName, modifyPwd);
  }
  if (loaded && loadDocs && IsDocFilePath(fileName)) {
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(fileName, kOpenRead, 0, storage);
    project.LoadDocsFromStorage(*storage);
  }
  return loaded;
}

// -- Templates ---------------------------------------------------------------------------------

std::vector<std::string>& ProjectTemplateExts() {
  static std::vector<std::string> list{kProjectTemplateExt};
  return list;
}

std::string TemplateFileExt(const TObject* object) {
  if (dynamic_cast<const TDataPageBase*>(object)) return kPageTemplateExt;
  if (dynamic_cast<const TDoc*>(object)) return kDocTemplateExt;
  if (dynamic_cast<const TAllDoc*>(object)) return kProjectTemplateExt;
  return {};
}

std::string CleanTemplateName(const std::string& name) {
  std::string clean = doc_paths::NameOf(RemoveCtrlChars(TrimStr(name)));
  clean = ReplaceAllStr(clean, "..", "");
  return TrimStr(clean);
}

bool SaveAsTemplate(TObject* object, const std::string& ext) {
  const std::string extension = !ext.empty() ? ext : TemplateFileExt(object);
  if (extension.empty()) {
    ShowMessage("不支持的类型", TMsgDlgType::mtError);
    return false;
  }
  TTemplateNameQuery query = Bindings().Get<BTemplateNameQuery>();
  std::string name, description;
  if (!query || !query(name, description)) return false;
  name = CleanTemplateName(name);
  if (name.empty()) return false;
  const std::string file = doc_paths::ChangeExt(SysDir().MbDef() + name, extension);
  return SaveTemplateFile(object, file, description);
}

namespace {

int32_t ClassIdOf(TObject* object) {
  if (auto* page = dynamic_cast<TDataPageBase*>(object)) return page->TableType();
  if (auto* doc = dynamic_cast<TDoc*>(object)) return doc->DocType();
  if (auto* project = dynamic_cast<TAllDoc*>(object)) return project->TypeID();
  return 0;
}

void SaveProjectContainer(TAllDoc& project, const std::string& fileName, const std::string& description) {
  // A new container at the file, adopted by a project storage (no working copy, no backups).
  ComPtr<IStorageFile> container;
  OpenStorageFile(fileName, kOpenCreate, container, {}, 0);
  ComPtr<IDocumentStorage> storage;
  CreateDocumentStorage(fileName, 0, storage);
  project.StorageFile()->CopyTo(container.Get());
  storage->AttachStorage(container);
  storage->SaveAllDoc(project, description);
  if (!project.IncludeTables()) project.SaveDocsToStorage(*storage, true);
  storage->Commit();
  storage->Close();
  container->Close();
}

}  // namespace

bool SaveTemplateFile(TObject* object, const std::string& fileName, const std::string& description,
                      const std::string& uniqueId) {
  TBusyCursor busy;
  try {
    auto* project = dynamic_cast<TAllDoc*>(object);
    if (project && project->UseStorage() && project->StorageFile()) {
      SaveProjectContainer(*project, fileName, description);
      return true;
    }
    auto* data = dynamic_cast<TData*>(object);
    if (!data) throw Exception("不支持的类型");
    // The template's own ID while it is written; the object's comes back afterwards.
    const bool ownId = !uniqueId.empty() && (dynamic_cast<TDataPageBase*>(data) || dynamic_cast<TDoc*>(data));
    const std::string kept = ownId ? data->UniqIDStr() : std::string();
    if (ownId) data->SetUniqIDStr(uniqueId);
    auto restore = platform::ScopeExit([&] {
      if (ownId) data->SetUniqIDStr(kept);
    });
    TMemoryStream stream;
    StreamWriteAnsiStr(stream, kTemplateTag);
    StreamWriteStr(stream, description);
    StreamWriteInt(stream, ClassIdOf(object));
    data->SaveToStream(stream);
    const std::string bytes(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    if (!platform::WriteFileAtomic(platform::ToLocalPath(fileName), bytes))
      throw Exception("写文件失败: " + SystemReason(errno));
    return true;
  } catch (const std::exception& e) {
    TLogUtils::Error("", "SaveTemplateFile", e.what());
    ShowMessage("保存模板 " + fileName + " 失败", TMsgDlgType::mtError);
    return false;
  }
}

std::unique_ptr<TObject> LoadTemplateFile(const std::string& fileName, const TTableSettings* settings, std::string* why) {
  auto fail = [why](std::string reason) -> std::unique_ptr<TObject> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  try {
    if (!FileThere(fileName)) return fail("文件不存在");
    auto stream = OpenForReading(fileName);
    std::string description;
    int32_t classId = 0;
    if (!ReadTemplateHead(*stream, description, classId)) return fail("错误的文件类型");
    if (classId == 10000 && platform::UpperCaseAscii(doc_paths::ExtOf(fileName)) == kDocTemplateExt)
      classId = kDocClassID;
    std::unique_ptr<TObject> object = GlobalObjManager().CreateObject(classId, nullptr);
    auto* data = dynamic_cast<TData*>(object.get());
    if (!data) return fail("模板的类别不能识别（" + std::to_string(classId) + "）");
    if (settings) {
      if (auto* doc = dynamic_cast<TDoc*>(data)) doc->SetTableSettings(*settings);
      if (auto* project = dynamic_cast<TAllDoc*>(data)) project->SetTableSettings(*settings);
    }
    if (dynamic_cast<TDataPageBase*>(data) || dynamic_cast<TDoc*>(data) || dynamic_cast<TAllDoc*>(data))
      data->LoadFromStream(*stream);
    return object;
  } catch (const std::bad_alloc&) {
    return fail("内存不足");
  } catch (const std::exception& e) {
    return fail(FailureReason(e));
  }
}

TObject* LoadTemplateInto(TObject* object, const std::string& fileName, std::string& description) {
  if (!FileThere(fileName)) return nullptr;
  auto stream = OpenForReading(fileName);
  int32_t classId = 0;
  if (!ReadTemplateHead(*stream, description, classId)) return nullptr;
  bool fits = false;
  if (auto* page = dynamic_cast<TDataPageBase*>(object)) {
    fits = classId == page->TableType();
  } else if (auto* doc = dynamic_cast<TDoc*>(object)) {
    if (classId == 5000 || classId == 10000) classId = kDocClassID;
    fits = classId == doc->DocType();
  } else if (auto* project = dynamic_cast<TAllDoc*>(object)) {
    if (classId == 12000) classId = 10000;
    if (classId == 12001) classId = 10001;
    fits = classId == project->TypeID();
  }
  if (!fits) return nullptr;
  static_cast<TData*>(dynamic_cast<TData*>(object))->LoadFromStream(*stream);
  return object;
}

std::string TemplateUniqID(const std::string& fileName) {
  TPacketSwitchGuard guard;
  PacketSwitches.SuppressPageInitial = true;
  std::unique_ptr<TObject> object = LoadTemplateFile(fileName);
  auto* data = dynamic_cast<TData*>(object.get());
  if (!data || !(dynamic_cast<TDataPageBase*>(data) || dynamic_cast<TDoc*>(data))) return {};
  return data->UniqIDStr();
}

int32_t ReadTemplateHeader(const std::string& fileName, std::string& description) {
  try {
    if (!FileThere(fileName)) return 0;
    auto stream = OpenForReading(fileName);
    int32_t classId = 0;
    std::string read;
    if (!ReadTemplateHead(*stream, read, classId)) return 0;
    description = read;
    return classId;
  } catch (const std::exception&) {
    return 0;
  }
}
