#include "doc/storage/UserAuther.h"

#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex& IdentityLock() {
  static std::mutex lock;
  return lock;
}
ComPtr<IUserAuther>& CurrentIdentity() {
  static ComPtr<IUserAuther> identity;
  return identity;
}

}  // namespace

ComPtr<IUserAuther> SystemUserAuther() {
  uid_t uid = ::geteuid();
  std::string name;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    name = found->pw_name;
  else
    name = std::to_string(uid);
  return ComPtr<IUserAuther>(new TLocalUserAuther("S-1-22-1-" + std::to_string(uid), name));
}

void InstallUserAuther(ComPtr<IUserAuther> identity) {
  ComPtr<IUserAuther> old;  // released outside the lock
  std::lock_guard<std::mutex> guard(IdentityLock());
  old = CurrentIdentity();
  CurrentIdentity() = std::move(identity);
}

ComPtr<IUserAuther> GetUserAuther() {
  std::lock_guard<std::mutex> guard(IdentityLock());
  return CurrentIdentity();
}
