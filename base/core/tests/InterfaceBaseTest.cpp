#include "base/core/records/InterfaceBase.h"

#include <gtest/gtest.h>

#include "base/core/records/DataPacket.h"

namespace {

class IGreeter : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IGreeter, IInterface, "{A1B2C3D4-0000-0000-0000-000000000001}")
  virtual int Greet() = 0;

protected:
  ~IGreeter() = default;
};

class ILoudGreeter : public virtual IGreeter {
public:
  LUMTREX_INTERFACE(ILoudGreeter, IGreeter, "{A1B2C3D4-0000-0000-0000-000000000002}")

protected:
  ~ILoudGreeter() = default;
};

class TGreeter : public TInterfaceBase, public IGreeter {
  LUMTREX_CLASS(TGreeter, TInterfaceBase, IGreeter)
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
  auto* greeter = new TGreeter;
  void* out = nullptr;
  ASSERT_EQ(greeter->QueryInterface(IGreeter::StaticInterface().IID(), &out), S_OK);
  EXPECT_EQ(static_cast<IGreeter*>(out)->Greet(), 42);
  {
    ComPtr<IGreeter> ref(static_cast<IGreeter*>(out));  // adding and releasing change nothing
  }
  EXPECT_EQ(greeter->_AddRef(), -1);
  EXPECT_EQ(greeter->_Release(), -1);
  EXPECT_EQ(greeter->QueryInterface(ILoudGreeter::StaticInterface().IID(), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(greeter->QueryInterface(IGreeter::StaticInterface().IID(), nullptr), E_POINTER);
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
      {RttiGetType<TGreeter>(), RttiGetType<IGreeter>(), true},
      {RttiGetType<TGreeter>(), RttiGetType<ILoudGreeter>(), false},
      {RttiGetType<TDataPacket>(), RttiGetType<IGreeter>(), false},
      {RttiGetType<ILoudGreeter>(), RttiGetType<IGreeter>(), true},
      {RttiGetType<ILoudGreeter>(), RttiGetType<IInterface>(), true},
      {RttiGetType<IGreeter>(), RttiGetType<ILoudGreeter>(), false},
      {RttiGetType<IGreeter>(), RttiGetType<TGreeter>(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.Name() + " -> " + c.wanted.Name());
    EXPECT_EQ(IsTypeAssignable(c.given, c.wanted), c.expected);
  }
  EXPECT_TRUE(RttiGetType<IGreeter>().IsInterface());
  EXPECT_EQ(RttiGetType<TGreeter>().Name(), "TGreeter");
}
