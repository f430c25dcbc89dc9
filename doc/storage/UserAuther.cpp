#include "doc/storage/UserAuther.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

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

ComPtr<IUserAuther> GetUserAuther() { return Bindings().Get<BUserAuther>(); }
