#include "base/core/crypto/EncryptBase.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/core/streams/FileStream.h"
#include "base/core/streams/MemoryStreams.h"

const TClassInfo* EnDataCipherClass = nullptr;

namespace {

// File head: the UTF-16LE units of "VQWZ", u16 cipher type, u16 0, int32 plain size.
constexpr uint8_t kFileMagic[8] = {'V', 0, 'Q', 0, 'W', 0, 'Z', 0};
constexpr size_t kFileHeadSize = 16;
constexpr size_t kFileChunk = 65536;

// `n` rounded up to whole blocks of `block` bytes.
size_t PaddedLength(size_t n, size_t block) { return (n + block - 1) / block * block; }

// The bytes a file of `plainSize` bytes takes after the head: each chunk padded on its own.
int64_t EncipheredLength(int64_t plainSize, size_t block) {
  int64_t whole = plainSize / static_cast<int64_t>(kFileChunk);
  size_t rest = static_cast<size_t>(plainSize % static_cast<int64_t>(kFileChunk));
  return whole * static_cast<int64_t>(PaddedLength(kFileChunk, block)) +
         static_cast<int64_t>(PaddedLength(rest, block));
}

// The text padded with blanks to whole blocks of `block` bytes.
std::string PadToBlocks(std::string_view s, size_t block) {
  std::string out(s);
  out.resize(PaddedLength(s.size(), block), ' ');
  return out;
}

}  // namespace

EEncryptFileError::EEncryptFileError() : Exception("错误的加密文件") {}

std::unique_ptr<TEncryptBase> TEncryptBase::CreateKey(const TClassInfo& cipherClass,
                                                      std::string_view key) {
  auto cipher = cipherClass.CreateAs<TEncryptBase>();
  cipher->FInitSucessed = cipher->InitKey(key);
  return cipher;
}

std::string TEncryptBase::EnCodeStr(std::string_view s) {
  std::string out = PadToBlocks(s, static_cast<size_t>(BufSize()));
  EnCodeBuffer(out.data(), out.size());
  return out;
}

std::string TEncryptBase::DeCodeStr(std::string_view s) {
  std::string out = PadToBlocks(s, static_cast<size_t>(BufSize()));
  DeCodeBuffer(out.data(), out.size());
  return out;
}

bool TEncryptBase::SetKey(std::string_view key) {
  if (key == FLastKey) return true;
  FLastKey = key;
  FInitSucessed = InitKey(key);
  return FInitSucessed;
}

void TEncryptBase::EnCodeFile(const std::string& source, const std::string& target) {
  const size_t block = static_cast<size_t>(BufSize());
  TFileStream in(source, fmOpenRead | fmShareDenyWrite);
  int64_t size = in.Size();
  if (size > std::numeric_limits<int32_t>::max())
    throw EStreamError("File too large to encipher: " + source);

  TMemoryStream out;
  out.SetCapacity(static_cast<int64_t>(kFileHeadSize) + EncipheredLength(size, block));
  out.WriteBuffer(kFileMagic, sizeof kFileMagic);
  StreamWriteWord(out, static_cast<uint16_t>(TypeID()));
  StreamWriteWord(out, 0);
  StreamWriteInt(out, static_cast<int32_t>(size));

  std::vector<uint8_t> chunk(PaddedLength(kFileChunk, block));
  for (int64_t left = size; left > 0;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, kFileChunk));
    in.ReadBuffer(chunk.data(), n);
    size_t padded = PaddedLength(n, block);
    std::fill(chunk.begin() + static_cast<ptrdiff_t>(n),
              chunk.begin() + static_cast<ptrdiff_t>(padded), uint8_t{0});
    EnCodeBuffer(chunk.data(), padded);
    out.WriteBuffer(chunk.data(), padded);
    left -= static_cast<int64_t>(n);
  }
  out.SaveToFile(target);
}

void TEncryptBase::DeCodeFile(const std::string& source, const std::string& target) {
  const size_t block = static_cast<size_t>(BufSize());
  TMemoryStream in;
  in.LoadFromFile(source);

  uint8_t magic[sizeof kFileMagic];
  uint16_t type = 0, reserved = 0;
  int32_t size = 0;
  if (in.Size() < static_cast<int64_t>(kFileHeadSize)) throw EEncryptFileError();
  in.ReadBuffer(magic, sizeof magic);
  StreamReadWord(in, type);
  StreamReadWord(in, reserved);
  StreamReadInt(in, size);
  if (std::memcmp(magic, kFileMagic, sizeof magic) != 0 ||
      type != static_cast<uint16_t>(TypeID()) || reserved != 0 || size < 0 ||
      in.Remaining() < EncipheredLength(size, block))
    throw EEncryptFileError();

  TMemoryStream out;
  out.SetCapacity(size);
  std::vector<uint8_t> chunk(PaddedLength(kFileChunk, block));
  for (int64_t left = size; left > 0;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, kFileChunk));
    size_t padded = PaddedLength(n, block);
    in.ReadBuffer(chunk.data(), padded);
    DeCodeBuffer(chunk.data(), padded);
    out.WriteBuffer(chunk.data(), n);
    left -= static_cast<int64_t>(n);
  }
  out.SaveToFile(target);
}
