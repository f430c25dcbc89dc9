#include "base/core/records/InterfaceBase.h"

#include <gtest/gtest.h>

#include "base/core/records/DataPacket.h"

namespace {

class IPlainGreeter : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IPlainGreeter, IInterface, "{A1B2C3D4-0000-0000-0000-000000000001}")
  virtual int Greet() = 0;

protected:
  ~IPlainGreeter() = default;
};

class ILoudPlainGreeter : public virtual IPlainGreeter {
public:
  LUMTREX_INTERFACE(ILoudPlainGreeter, IPlainGreeter, "{A1B2C3D4-0000-0000-0000-000000000002}")

protected:
  ~ILoudPlainGreeter() = default;
};

class TPlainGreeter : public TInterfaceBase, public IPlainGreeter {
  LUMTREX_CLASS(TPlainGreeter, TInterfaceBase, IPlainGreeter)
public:
  int Greet() override { return 42; }
};

class TNotifyCounter : public TInterfaceBase {
  LUMTREX_CLASS(TNotifyCounter, TInterfaceBase)
public:
  void DispatchNotify(TObject*, int32_t action, TObject*) override { last = action; }
  int last = 0;
};

}  // namespace

TEST(TInterfaceBase, AnswersDeclaredInterfacesWithoutCounting) {
  auto* greeter = new TPlainGreeter;
  void* out = nullptr;
  ASSERT_EQ(greeter->QueryInterface(IPlainGreeter::StaticInterface().IID(), &out), S_OK);
  EXPECT_EQ(static_cast<IPlainGreeter*>(out)->Greet(), 42);
  {
    ComPtr<IPlainGreeter> ref(static_cast<IPlainGreeter*>(out));  // adding and releasing change nothing
  }
  EXPECT_EQ(greeter->_AddRef(), -1);
  EXPECT_EQ(greeter->_Release(), -1);
  EXPECT_EQ(greeter->QueryInterface(ILoudPlainGreeter::StaticInterface().IID(), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(greeter->QueryInterface(IPlainGreeter::StaticInterface().IID(), nullptr), E_POINTER);
  delete greeter;  // the creator frees it

  TNotifyCounter owner;
  TDataPacket packet;
  packet.SetOwner(&owner);
  EXPECT_EQ(packet.Owner(), &owner);
  packet.Owner()->DispatchNotify(&packet, 7, nullptr);
  EXPECT_EQ(owner.last, 7);
}

TEST(TInterfaceBase, TypeAssignability) {
  struct Case {
    TRttiType given, wanted;
    bool expected;
  } cases[] = {
      {RttiGetType<TDataPacket>(), RttiGetType<TDataPacket>(), true},
      {RttiGetType<TDataPacket>(), RttiGetType<TInterfaceBase>(), true},
      {RttiGetType<TInterfaceBase>(), RttiGetType<TDataPacket>(), false},
      {RttiGetType<TPlainGreeter>(), RttiGetType<IPlainGreeter>(), true},
      {RttiGetType<TPlainGreeter>(), RttiGetType<ILoudPlainGreeter>(), false},
      {RttiGetType<TDataPacket>(), RttiGetType<IPlainGreeter>(), false},
      {RttiGetType<ILoudPlainGreeter>(), RttiGetType<IPlainGreeter>(), true},
      {RttiGetType<ILoudPlainGreeter>(), RttiGetType<IInterface>(), true},
      {RttiGetType<IPlainGreeter>(), RttiGetType<ILoudPlainGreeter>(), false},
      {RttiGetType<IPlainGreeter>(), RttiGetType<TPlainGreeter>(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.Name() + " -> " + c.wanted.Name());
    EXPECT_EQ(IsTypeAssignable(c.given, c.wanted), c.expected);
  }
  EXPECT_TRUE(RttiGetType<IPlainGreeter>().IsInterface());
  EXPECT_EQ(RttiGetType<TPlainGreeter>().Name(), "TPlainGreeter");
}
