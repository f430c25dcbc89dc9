// TClipperBoard, the program's typed object clipboard: the copied records, optionally one
// copied page (the system table) and the memos of the copied records. Every copy also goes to
// the system clipboard as one compressed block under a format the program names, and every
// paste reads it back from there, so records move between two running copies of the program.
// Records of one class can be pasted into a table of another class, after asking the user,
// when both share a listed ancestor.
//
// System clipboard block: int32 N, then N bytes of the zlib-compressed clipboard stream:
// int32 record count; per record int32 class ID (0: unregistered, nothing follows) and the
// record's stream; one page record (the system table); the memo buffer's SaveAll.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/records/DataPacket.h"
#include "base/core/records/MemoManagerBuffer.h"
#include "doc/model/DataPage.h"
#include "doc/model/ObjManager.h"
#include "platform/process/Bindings.h"

// Damaged clipboard data or no memory for a block.
class EBinClipboardError : public Exception {
public:
  using Exception::Exception;
};

// The clipboard formats the program registers at start-up.
inline constexpr const char* kSystemClipboardFormat = "Velmoran System Clipboard";
inline constexpr const char* kDocClipboardFormat = "Velmoran Doc Clipboard";
// The biggest clipboard stream a paste inflates.
inline constexpr int64_t kClipboardInflateLimit = int64_t{256} << 20;

// The number the system gives a format name (the same number for the same name); format 0
// stands for the default format.
uint16_t RegisterClipboardFormat(const std::string& name);
// The name behind a format number; the default format for 0 and for unknown numbers.
std::string ClipboardFormatName(uint16_t format);

// Makes the clipboard's own memo buffer: a TMemoManagerCliper (three memory managers over a
// temporary container).
ComPtr<IMemoManagerBuffer> NewClipboardMemoBuffer();

class TClipperBoard {
public:
  using TObjList = std::vector<std::unique_ptr<TDataPacket>>;

  TClipperBoard();
  virtual ~TClipperBoard();
  TClipperBoard(const TClipperBoard&) = delete;
  TClipperBoard& operator=(const TClipperBoard&) = delete;

  // -- Virtual operations, in slot order ------------------------------------------------------
  // The records as `desClassType` (converted after asking when only an ancestor is shared);
  // owned by the clipboard until the next call. Never raises: a failure is logged and gives
  // an empty list.
  virtual const TObjList& GetObjs(const TClassInfo& desClassType, uint16_t format);
  virtual const TObjList& GetObjs(const TClassInfo& desClassType, const std::string& formatName);
  virtual int32_t GetObjCount(uint16_t format);
  virtual int32_t GetObjCount(const std::string& formatName);
  virtual void CopyToSysCliperBoard(uint16_t format, IMemoManagerBuffer* memoMan);
  virtual void GetFromSysCliperBoard(uint16_t format);
  virtual void CopyToSysCliperBoard(const std::string& formatName, IMemoManagerBuffer* memoMan);
  virtual void GetFromSysCliperBoard(const std::string& formatName);
  virtual void ChangeObj(TDataPacket* dest, const TDataPacket* source);
  virtual bool CanChangeClass(const TClassInfo& source, const TClassInfo& dest) const;

  void Add(const TDataPacket* rec);
  void Clear();
  const TObjList& Objs() const noexcept { return FObjs; }
  TDataPageBase* SysTable() const noexcept { return FSysTable.get(); }
  // Holds a copy of the page made through the class registry; none frees the held one.
  void SetSysTable(const TDataPageBase* page);
  void AddAutoChangeClass(const TClassInfo& cls);
  IMemoManagerBuffer* MemoClipboard();
  bool UseSysClipboard() const noexcept { return FUseSysClipboard; }
  void SetUseSysClipboard(bool value) noexcept { FUseSysClipboard = value; }
  bool Modify() const noexcept { return FModify; }

  void SaveToStream(TStream& stream);
  // Clears first; raises "未注册数据类型：<ID>" for a record class the registry cannot make.
  // The page is read with its macros' INITIAL suppressed: the data came from outside.
  void LoadFromStream(TStream& stream);

private:
  ComPtr<IMemoManagerBuffer> FMemoClipboard;
  TObjList FObjs;
  TObjList FOuts;
  const TClassInfo* FClassType = nullptr;
  bool FModify = true;
  std::unique_ptr<TDataPageBase> FSysTable;
  std::vector<const TClassInfo*> FAutoChangeClassList;
  bool FUseSysClipboard = true;
};

// The program's one object clipboard (made on first use; ReleaseClipperBoard frees it).
TClipperBoard& ClipperBoard();
void ReleaseClipperBoard();
