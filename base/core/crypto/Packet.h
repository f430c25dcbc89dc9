// The packed resource file: several small files (pictures, icons, texts) in one file, handed
// out by member name. The program's branding file "OEM.PAK" is one. Members may be scrambled
// by a byte-wise XOR stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objects/ClassInfo.h"
#include "base/core/streams/MemoryStreams.h"

class TFileStream;

// One member: its name (on packing, the path of the file to pack), and where its bytes lie.
struct TPacketRec {
  std::string FileName;
  int32_t Pos = 0;  // byte offset of the member's data from the start of the file
  int32_t Len = 0;  // byte length of the member's data
};

// File layout: bool StorePath, bool EnCode, int32 count, per member the name (counted string),
// int32 Pos and int32 Len, then the members' bytes in entry order.
class TPacket : public TObject {
  LUMTREX_CLASS(TPacket, TObject)

public:
  // The scrambling seed unless the caller sets another; packing and unpacking must agree.
  static constexpr uint16_t kDefaultEnCodeSeed = 0x5A3C;

  TPacket();
  ~TPacket() override;

  // Path of the packed file.
  const std::string& PacketFile() const { return FPacketFile; }
  void SetPacketFile(const std::string& fileName) { FPacketFile = fileName; }
  // Member names carry their folder (default false). Opening takes the file's value.
  bool StorePath() const { return FStorePath; }
  void SetStorePath(bool value) { FStorePath = value; }
  // Members are scrambled (default false). Opening takes the file's value.
  bool EnCode() const { return FEnCode; }
  void SetEnCode(bool value) { FEnCode = value; }
  // Seed of the scrambling stream.
  uint16_t EnCodeSeed() const { return FEnCodeSeed; }
  void SetEnCodeSeed(uint16_t value) { FEnCodeSeed = value; }

  bool Active() const { return FFile != nullptr; }
  // True opens PacketFile for reading (a name that does not exist as written is looked up
  // ignoring case) and reads its member list, replacing StorePath, EnCode and the entries.
  // Raises EFOpenError "不能打开文件" + path when the file cannot be opened or another program
  // holds it exclusively; EReadError for a damaged member list. On failure the component stays
  // inactive and keeps its entries. False closes the file; the entries stay.
  void SetActive(bool value);

  // True when a member is named `fn` (without its folder unless StorePath), ASCII letters
  // compared ignoring case. Raises Exception "不能在关闭的Packet上执行该操作" when inactive.
  bool FileExists(std::string_view fn) const;
  // The bytes of the first member named as in FileExists, plain, positioned at 0; none when no
  // member matches. The stream belongs to the component and is overwritten by the next call.
  // Raises as FileExists, and EReadError when the member lies outside the file.
  TMemoryStream* GetFileStream(std::string_view fn);
  // Appends one entry per file and writes the packed file (aside, then renamed over
  // PacketFile) with every entry, then stays active on it. A file that cannot be read is
  // packed empty; the result holds a message "不能读入文件" + name for each, in entry order,
  // for the caller to show (an error box in the program). Raises Exception
  // "不能在活动的Packet上执行该操作" when active; EFOpenError / EWriteError when the packed
  // file cannot be written (the old one is then left as it was).
  [[nodiscard]] std::vector<std::string> CreatePacket(const std::vector<std::string>& fileList);

  // The entries in file order.
  const std::vector<TPacketRec>& Entries() const { return FEntries; }

  // Scrambles or unscrambles (the same operation) one member's `length` bytes with `seed`.
  static void Scramble(uint8_t* data, size_t length, uint16_t seed);

private:
  void CheckActive() const;
  const TPacketRec* FindEntry(std::string_view fn) const;
  std::string MemberName(std::string_view fileName) const;
  std::unique_ptr<TFileStream> OpenForReading(const std::string& path) const;

  std::string FPacketFile;
  bool FStorePath = false;
  bool FEnCode = false;
  uint16_t FEnCodeSeed = kDefaultEnCodeSeed;
  std::vector<TPacketRec> FEntries;
  std::unique_ptr<TFileStream> FFile;  // open while active
  TMemoryStream FContent;              // the member last handed out
};
