// The exception classes every layer raises. The message is the system's own text in UTF-8.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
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

// The reason of the system's error number `error` (errno) as the program's messages give it.
// The reasons a user of this program meets (no permission, no such file or folder, no space,
// a read-only file system, a file too large, too many open files, an interrupted call, an
// input/output error, and a few of their kin) read in Chinese whatever the locale, in the words
// a Chinese desktop gives them; any other keeps the system's own text.
inline std::string SystemReason(int error) {
  switch (error) {
    case EPERM: return "不允许的操作";
    case EACCES: return "权限不够";
    case ENOENT: return "没有那个文件或目录";
    case ENOTDIR: return "不是目录";
    case EISDIR: return "是一个目录";
    case EEXIST: return "文件已存在";
    case ENAMETOOLONG: return "文件名过长";
    case ENOSPC: return "设备上没有空间";
    case EDQUOT: return "超出磁盘限额";
    case EROFS: return "只读文件系统";
    case EFBIG: return "文件过大";
    case EMFILE: return "打开的文件过多";
    case ENFILE: return "系统中打开的文件过多";
    case EINTR: return "被中断的系统调用";
    case EIO: return "输入/输出错误";
    default: break;
  }
  char buffer[256];
  // The GNU strerror_r: the text may be a constant of the library rather than the buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

// The reason of a system error code as SystemReason gives it; a code of another category (a
// library's own) keeps its own message.
inline std::string SystemReason(const std::error_code& code) {
  if (code.category() == std::generic_category() || code.category() == std::system_category())
    return SystemReason(code.value());
  return code.message();
}

// `text` followed by the system's reason for the error number `systemError` (SystemReason) in
// full-width brackets, as the program's messages give a reason ("...（权限不够）"); `text`
// alone for 0.
inline std::string WithSystemReason(std::string text, int systemError) {
  if (systemError != 0) text += "（" + SystemReason(systemError) + "）";
  return text;
}

// Why `failure` happened, as a message gives the reason after a file's name: the system's own
// reason (SystemReason) when the file system refused (TSystemErrorCode, or a std::system_error
// such as the standard library's filesystem_error), else the failure's message.
inline std::string FailureReason(const std::exception& failure) {
  if (const auto* system = dynamic_cast<const TSystemErrorCode*>(&failure); system && system->SystemError() != 0)
    return SystemReason(system->SystemError());
  if (const auto* system = dynamic_cast<const std::system_error*>(&failure);
      system && system->code() &&
      (system->code().category() == std::generic_category() || system->code().category() == std::system_category()))
    return SystemReason(system->code().value());
  return failure.what();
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
