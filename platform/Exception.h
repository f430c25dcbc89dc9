// The exception classes every layer raises. The message is the system's own text in UTF-8.
#pragma once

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
// system's reason (no permission, no space, a read-only file system).
class TUnwritableStore {
public:
  TUnwritableStore(std::string file, std::string reason) : FFile(std::move(file)), FReason(std::move(reason)) {}
  const std::string& File() const noexcept { return FFile; }
  const std::string& Reason() const noexcept { return FReason; }

private:
  std::string FFile, FReason;
};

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
