// The current user's identity as the storage layer sees it: the security ID that every request
// to the remote file service carries, and the lock-owner text recorded with the elements the
// user locks. One identity is current in the process; the service container hands it out
// through IAutherFactory.
#pragma once

#include <string>

#include "platform/objects/Interface.h"
#include "platform/process/Bindings.h"

class IUserAuther : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IUserAuther, IInterface, "{3C1F4E9A-7B52-4D1E-9A0C-5E2B8D6F1A47}")

  // The "UTag" value of every remote file service request.
  virtual std::string GetSecurityId() = 0;
  // The LastLock text recorded when the user locks an element.
  virtual std::string GetLockOwner() = 0;
};

// An identity whose two texts are given when it is made and never change.
class TLocalUserAuther : public TInterfacedObject, public IUserAuther {
  LUMTREX_CLASS(TLocalUserAuther, TInterfacedObject, IUserAuther)
public:
  TLocalUserAuther(std::string securityId, std::string lockOwner)
      : FSecurityId(std::move(securityId)), FLockOwner(std::move(lockOwner)) {}
  std::string GetSecurityId() override { return FSecurityId; }
  std::string GetLockOwner() override { return FLockOwner; }

private:
  const std::string FSecurityId;
  const std::string FLockOwner;
};

// The identity of the user running the process: security ID "S-1-22-1-<uid>" (the form that
// names a Unix user among security identifiers) and the user name as lock owner.
ComPtr<IUserAuther> SystemUserAuther();

// The identity slot: none by default. Readers see either the old or the new identity, never
// a mix.
struct BUserAuther {
  using Type = ComPtr<IUserAuther>;
  static constexpr std::string_view Name = "UserAuther";
  static Type Default() { return {}; }
};
// The bound identity; none when none is bound.
ComPtr<IUserAuther> GetUserAuther();

class IAutherFactory : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IAutherFactory, IInterface, "{6E7FA3F4-5B6B-4C5F-9073-CABDC147B26F}")

  // Hands out the current identity (none when none is bound).
  virtual void GetUserAuther(ComPtr<IUserAuther>& identity) = 0;
};

// The IAutherFactory service: answers the current identity.
class TUserAutherHost : public TInterfacedObject, public IAutherFactory {
  LUMTREX_CLASS(TUserAutherHost, TInterfacedObject, IAutherFactory)
public:
  void GetUserAuther(ComPtr<IUserAuther>& identity) override { identity = ::GetUserAuther(); }
};
