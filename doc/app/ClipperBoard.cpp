#include "doc/app/ClipperBoard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "base/core/services/LogServer.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/ZStreams.h"
#include "doc/model/MemoManager.h"
#include "platform/process/ProcessRelease.h"
#include "platform/process/ProcessRelease.h"
#include "platform/ScopeExit.h"

namespace {

std::mutex gLock;
std::vector<std::string> gFormats;  // number - 0xC000 -> name
std::unique_ptr<TClipperBoard> gClipperBoard;

constexpr uint16_t kFirstFormat = 0xC000;

// The clipboard stream of the block on the system clipboard; false when there is none.
bool ReadSystemBlock(const std::string& format, std::string& stream) {
  auto clipboard = ClipboardService();
  if (!clipboard->HasFormat(format)) return false;
  std::string block;
  if (!clipboard->GetData(format, block)) throw EBinClipboardError("Error! No memory?");
  int32_t n = 0;
  if (block.size() >= 4) std::memcpy(&n, block.data(), 4);
  if (block.size() < 4 || n < 0 || block.size() < static_cast<size_t>(n) + 4)
    throw EBinClipboardError("Invalid data in Clipboard!");
  try {
    stream = ZDecompressBytes(std::string_view(block).substr(4, static_cast<size_t>(n)),
                              kClipboardInflateLimit);
  } catch (const Exception&) {
    throw EBinClipboardError("Invalid data in Clipboard!");
  }
  return true;
}

}  // namespace

uint16_t RegisterClipboardFormat(const std::string& name) {
  std::lock_guard lock(gLock);
  for (size_t i = 0; i < gFormats.size(); ++i)
    if (gFormats[i] == name) return static_cast<uint16_t>(kFirstFormat + i);
  gFormats.push_back(name);
  return static_cast<uint16_t>(kFirstFormat + gFormats.size() - 1);
}

std::string ClipboardFormatName(uint16_t format) {
  std::lock_guard lock(gLock);
  if (format >= kFirstFormat && format - kFirstFormat < static_cast<int>(gFormats.size()))
    return gFormats[format - kFirstFormat];
  return kSystemClipboardFormat;
}

ComPtr<IMemoManagerBuffer> NewClipboardMemoBuffer() {
  return ComPtr<IMemoManagerBuffer>(new TMemoManagerCliper());
}

TClipperBoard::TClipperBoard() = default;
TClipperBoard::~TClipperBoard() = default;

void TClipperBoard::Add(const TDataPacket* rec) {
  if (!rec) return;
  FObjs.push_back(rec->Clone());
  FModify = true;
}

void TClipperBoard::Clear() {
  FObjs.clear();
  FSysTable.reset();
  FModify = true;
}

void TClipperBoard::SetSysTable(const TDataPageBase* page) {
  FSysTable.reset();
  if (!page) return;
  const int32_t id = GlobalObjManager().GetClassID(page->ClassType());
  FSysTable = GlobalObjManager().CreateTable(id, nullptr);
  if (FSysTable) FSysTable->AssignFrom(page);
}

void TClipperBoard::AddAutoChangeClass(const TClassInfo& cls) {
  if (std::find(FAutoChangeClassList.begin(), FAutoChangeClassList.end(), &cls) ==
      FAutoChangeClassList.end())
    FAutoChangeClassList.push_back(&cls);
}

IMemoManagerBuffer* TClipperBoard::MemoClipboard() {
  if (!FMemoClipboard) FMemoClipboard = NewClipboardMemoBuffer();
  return FMemoClipboard.Get();
}

bool TClipperBoard::CanChangeClass(const TClassInfo& source, const TClassInfo& dest) const {
  return std::any_of(FAutoChangeClassList.begin(), FAutoChangeClassList.end(),
                     [&](const TClassInfo* a) { return source.InheritsFrom(*a) && dest.InheritsFrom(*a); });
}

void TClipperBoard::ChangeObj(TDataPacket* dest, const TDataPacket* source) { dest->AssignFrom(source); }

void TClipperBoard::SaveToStream(TStream& stream) {
  StreamWriteInt(stream, static_cast<int32_t>(FObjs.size()));
  for (const auto& rec : FObjs) {
    const int32_t id = GlobalObjManager().GetClassID(rec->ClassType());
    StreamWriteInt(stream, id);
    if (id != 0) rec->SaveToStream(stream);
  }
  WriteDataPageToStream(stream, FSysTable.get(), true);
  MemoClipboard()->SaveAll(stream);
}

void TClipperBoard::LoadFromStream(TStream& stream) {
  Clear();
  TPacketSwitchGuard guard;
  PacketSwitches.SuppressPageInitial = true;
  int32_t count = 0;
  StreamReadInt(stream, count);
  if (count < 0 || count > stream.Remaining() / 4) throw EBinClipboardError("Invalid data in Clipboard!");
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    StreamReadInt(stream, id);
    if (id == 0) continue;
    std::unique_ptr<TObject> made = GlobalObjManager().CreateObject(id, nullptr);
    auto* rec = ObjectAs<TDataPacket>(made.get());
    if (!rec) throw Exception("未注册数据类型：" + std::to_string(id));
    made.release();
    FObjs.emplace_back(rec);
    rec->LoadFromStream(stream);
  }
  FSysTable = ReadDataPageFromStream(stream, nullptr, true);
  MemoClipboard()->LoadAll(stream);
  FModify = true;
}

void TClipperBoard::CopyToSysCliperBoard(uint16_t format, IMemoManagerBuffer* memoMan) {
  if (!FUseSysClipboard) return;
  if (memoMan) {
    // A fresh buffer with the memos of the records now on the clipboard: memos of records
    // copied earlier are dropped instead of piling up.
    FMemoClipboard = NewClipboardMemoBuffer();
    for (const auto& rec : FObjs) rec->CopyMemoBuffer(FMemoClipboard.Get(), memoMan, false);
  }
  TMemoryStream stream;
  SaveToStream(stream);
  const std::string packed = ZCompressBytes(stream.View(), zcFastest);
  std::string block(4, '\0');
  const int32_t n = static_cast<int32_t>(packed.size());
  std::memcpy(block.data(), &n, 4);
  block += packed;
  ClipboardService()->SetData(ClipboardFormatName(format), block);
}

void TClipperBoard::GetFromSysCliperBoard(uint16_t format) {
  if (!FUseSysClipboard) return;
  // What the clipboard held no longer matches the system clipboard after any failure: it is
  // dropped, so a damaged block pastes nothing.
  auto drop = platform::ScopeFail([this] { Clear(); });
  try {
    std::string bytes;
    if (!ReadSystemBlock(ClipboardFormatName(format), bytes)) {
      Clear();
      return;
    }
    TReadOnlyMemoryStream stream(bytes.data(), bytes.size());
    LoadFromStream(stream);
  } catch (const EReadError&) {
    // A block that inflates but ends early is damaged data as well.
    throw EBinClipboardError("Invalid data in Clipboard!");
  }
}

void TClipperBoard::CopyToSysCliperBoard(const std::string& formatName, IMemoManagerBuffer* memoMan) {
  CopyToSysCliperBoard(RegisterClipboardFormat(formatName), memoMan);
}
void TClipperBoard::GetFromSysCliperBoard(const std::string& formatName) {
  GetFromSysCliperBoard(RegisterClipboardFormat(formatName));
}

const TClipperBoard::TObjList& TClipperBoard::GetObjs(const TClassInfo& desClassType, uint16_t format) {
  FOuts.clear();
  try {
    GetFromSysCliperBoard(format);
    FClassType = &desClassType;
    if (!FObjs.empty()) {
      const TClassInfo& first = FObjs.front()->ClassType();
      if (first.InheritsFrom(desClassType)) {
        for (const auto& rec : FObjs) FOuts.push_back(rec->Clone());
      } else if (CanChangeClass(first, desClassType) &&
                 MessageBoxService()->MessageBox("转换数据类型?", kCaptionConfirm, TMsgDlgButtons::mbYesNo,
                                                 TMsgDlgType::mtWarning) == TModalResult::mrYes) {
        for (const auto& rec : FObjs) {
          FOuts.push_back(desClassType.CreateAs<TDataPacket>());
          ChangeObj(FOuts.back().get(), rec.get());
        }
      }
    }
    FModify = false;
  } catch (const std::exception& e) {
    FOuts.clear();
    if (auto log = GetLogServer()) log->Error("", "TClipperBoard.GetObjs", e.what());
  }
  return FOuts;
}

const TClipperBoard::TObjList& TClipperBoard::GetObjs(const TClassInfo& desClassType,
                                                      const std::string& formatName) {
  return GetObjs(desClassType, RegisterClipboardFormat(formatName));
}

int32_t TClipperBoard::GetObjCount(uint16_t format) {
  if (!FUseSysClipboard) return static_cast<int32_t>(FObjs.size());
  return ClipboardService()->HasFormat(ClipboardFormatName(format)) ? 1 : 0;
}

int32_t TClipperBoard::GetObjCount(const std::string& formatName) {
  return GetObjCount(RegisterClipboardFormat(formatName));
}

TClipperBoard& ClipperBoard() {
  std::lock_guard lock(gLock);
  if (!gClipperBoard) {
    gClipperBoard = std::make_unique<TClipperBoard>();
    // Its memo buffer commits an archive when let go: before the libraries shut down.
    platform::AtProcessRelease(ReleaseClipperBoard);
  }
  return *gClipperBoard;
}

void ReleaseClipperBoard() {
  std::lock_guard lock(gLock);
  gClipperBoard.reset();
}
