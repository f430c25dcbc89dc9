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

// A stream could not be read, written or resized.
class EStreamError : public Exception {
public:
  using Exception::Exception;
};

// A read found fewer bytes than it needed: the data is cut short or damaged.
class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("数据不完整或已损坏") {}
  using EStreamError::EStreamError;
};

// A write could not store all its bytes, with the system's error number when the file system
// refused it.
class EWriteError : public EStreamError, public TSystemErrorCode {
public:
  EWriteError() : EStreamError("数据写入失败"), TSystemErrorCode(0) {}
  explicit EWriteError(const std::string& message, int systemError = 0)
      : EStreamError(message), TSystemErrorCode(systemError) {}
};

// A file could not be opened or created, with the system's error number when the file system
// refused it.
class EFOpenError : public EStreamError, public TSystemErrorCode {
public:
  explicit EFOpenError(const std::string& message, int systemError = 0)
      : EStreamError(message), TSystemErrorCode(systemError) {}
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

// `text` followed by the system's reason for the error number `systemError` in full-width
// brackets, as the program's messages give a reason ("...（Permission denied）"); `text` alone
// for 0.
inline std::string WithSystemReason(std::string text, int systemError) {
  if (systemError != 0) text += "（" + std::string(std::strerror(systemError)) + "）";
  return text;
}

// Why `failure` happened, as a message gives the reason after a file's name: the system's own
// reason when the file system refused (TSystemErrorCode), else the failure's message.
inline std::string FailureReason(const std::exception& failure) {
  const auto* system = dynamic_cast<const TSystemErrorCode*>(&failure);
  return system && system->SystemError() != 0 ? std::string(std::strerror(system->SystemError())) : failure.what();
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
