// The block-cipher base: packets and messages ask for the cipher of an encode type without
// knowing the cipher, and whole files are enciphered behind a small head.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/objects/ClassInfo.h"

// Raised by DeCodeFile for a file that is not an enciphered file of this cipher
// ("错误的加密文件").
class EEncryptFileError : public Exception {
public:
  EEncryptFileError();
};

// Abstract cipher over blocks of BufSize bytes. Keys are narrow texts (code page 936 bytes).
// A cipher serves one thread at a time.
class TEncryptBase : public TObject {
  LUMTREX_CLASS(TEncryptBase, TObject)

public:
  // A cipher of `cipherClass` (TEncryptBase or a descendant) prepared for `key`; InitSucessed
  // tells whether the key was good, LastKey stays empty. Raises Exception when the class is
  // abstract or no cipher.
  static std::unique_ptr<TEncryptBase> CreateKey(const TClassInfo& cipherClass,
                                                 std::string_view key);

  // The text padded with blanks to whole blocks, enciphered.
  virtual std::string EnCodeStr(std::string_view s);
  // The text padded with blanks to whole blocks, deciphered; the padding stays.
  virtual std::string DeCodeStr(std::string_view s);
  // Prepares the cipher for `key` unless it is the key last given; returns InitSucessed (true
  // and no change for the same key again).
  virtual bool SetKey(std::string_view key);
  // The cipher's type number in enciphered files.
  virtual int32_t TypeID() const = 0;
  // Enciphers / deciphers `length` bytes in place (whole blocks; see the cipher for the rest).
  virtual void EnCodeBuffer(void* buffer, size_t length) = 0;
  virtual void DeCodeBuffer(void* buffer, size_t length) = 0;

  // Block size in bytes.
  int32_t BufSize() const { return GetBufSize(); }
  // Result of the last key preparation.
  bool InitSucessed() const { return FInitSucessed; }
  // The key last given to SetKey.
  const std::string& LastKey() const { return FLastKey; }

  // Writes `target` (aside, then renamed over it) as the enciphered form of `source`: the
  // magic, this cipher's TypeID, the plain size, then the bytes enciphered in chunks of whole
  // blocks. Raises EFOpenError / EStreamError; files of 2 GiB or more raise EStreamError.
  void EnCodeFile(const std::string& source, const std::string& target);
  // Writes `target` (aside, then renamed over it) as the plain form of the enciphered file
  // `source`. Raises EEncryptFileError for a wrong magic, another cipher's type, a non-zero
  // reserved word or a size that the file does not hold; EFOpenError when a file cannot be
  // opened. Nothing is written then.
  void DeCodeFile(const std::string& source, const std::string& target);

protected:
  TEncryptBase() = default;
  // Prepares the cipher for `key`; false when the key is unusable (weak or empty).
  virtual bool InitKey(std::string_view key) = 0;
  // The block size in bytes.
  virtual int32_t GetBufSize() const = 0;

private:
  std::string FLastKey;
  bool FInitSucessed = false;
};

// The cipher class enciphered packets use for encode type 1; none until the program body
// sets it (to TBlowfish) at start-up, before any thread uses it.
extern const TClassInfo* EnDataCipherClass;
