// The exception classes every layer raises. The message is the system's own text in UTF-8.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

// Base of every failure the system raises.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  // The message text as given.
  std::string Message() const { return what(); }
};

// A stream could not be read, written or resized.
class EStreamError : public Exception {
public:
  using Exception::Exception;
};

// A read found fewer bytes than it needed ("Stream read error").
class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("Stream read error") {}
  using EStreamError::EStreamError;
};

// A write could not store all its bytes ("Stream write error").
class EWriteError : public EStreamError {
public:
  EWriteError() : EStreamError("Stream write error") {}
  using EStreamError::EStreamError;
};

// A file could not be opened or created.
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// What a settings store's write failure keeps beside its message: the store file and the
// reason: the system's (no permission, no space, a read-only file system), or, for a store file
// that cannot be read or does not parse (`Unreadable`), why, which keeps it from being saved
// over until it is corrected.
class TUnwritableStore {
public:
  TUnwritableStore(std::string file, std::string reason, bool unreadable = false)
      : FFile(std::move(file)), FReason(std::move(reason)), FUnreadable(unreadable) {}
  const std::string& File() const noexcept { return FFile; }
  const std::string& Reason() const noexcept { return FReason; }
  bool Unreadable() const noexcept { return FUnreadable; }

private:
  std::string FFile, FReason;
  bool FUnreadable;
};

// What a failure of the file system keeps beside its message: the system's error number
// (errno; 0 when the failure was not the system's), so that a caller can give the system's
// reason in its own words.
class TSystemErrorCode {
public:
  explicit TSystemErrorCode(int code) noexcept : FCode(code) {}
  int SystemError() const noexcept { return FCode; }

private:
  int FCode;
};

// `text` followed by the system's reason for the error number `systemError` in full-width
// brackets, as the program's messages give a reason ("...（Permission denied）"); `text` alone
// for 0.
inline std::string WithSystemReason(std::string text, int systemError) {
  if (systemError != 0) text += "（" + std::string(std::strerror(systemError)) + "）";
  return text;
}

// A text could not be turned into the value asked for.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A list operation that cannot be done: an index out of bounds ("List index out of bounds
// (%d)"), a duplicate key ("Duplicates not allowed").
class EListError : public Exception {
public:
  using Exception::Exception;
};

// Memory for a value could not be had ("Out of memory").
class EOutOfMemory : public Exception {
public:
  EOutOfMemory() : Exception("Out of memory") {}
};
