#include "platform/objects/Interface.h"

#include <gtest/gtest.h>

namespace {

class ICounter : public virtual IInterface {
public:
  LUMTREX_INTERFACE(ICounter, IInterface, "{3C7B1E0A-1D2F-4A55-9B61-0C2D3E4F5A61}")
public:
  virtual int Next() = 0;
};

class INamed : public virtual IInterface {
public:
  LUMTREX_INTERFACE(INamed, IInterface, "{3C7B1E0A-1D2F-4A55-9B61-0C2D3E4F5A62}")
public:
  virtual const char* Name() = 0;
};

class IUnused : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IUnused, IInterface, "{3C7B1E0A-1D2F-4A55-9B61-0C2D3E4F5A63}")
};

int destroyed = 0;

class TCounter : public TInterfacedObject, public ICounter, public INamed {
  LUMTREX_CLASS(TCounter, TInterfacedObject, ICounter, INamed)
public:
  ~TCounter() override { ++destroyed; }
  int Next() override { return ++FValue; }
  const char* Name() override { return "counter"; }

private:
  int FValue = 0;
};

}  // namespace

TEST(Interface, ReferencesKeepTheObjectAliveUntilTheLastGoes) {
  destroyed = 0;
  {
    ComPtr<ICounter> counter(new TCounter);
    EXPECT_EQ(counter->Next(), 1);
    ComPtr<ICounter> copy = counter;
    counter.Reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(copy->Next(), 2);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Interface, QueriesAnswerTheDeclaredInterfacesOnly) {
  destroyed = 0;
  {
    ComPtr<ICounter> counter(new TCounter);
    ComPtr<INamed> named = counter.As<INamed>();
    ASSERT_TRUE(named);
    EXPECT_STREQ(named->Name(), "counter");
    EXPECT_FALSE(counter.As<IUnused>());
    ComPtr<IInterface> root = named.As<IInterface>();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.As<ICounter>(), counter);
    auto* object = dynamic_cast<TCounter*>(counter.Get());
    EXPECT_EQ(object->RefCount(), 3);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Interface, NamesAndGuids) {
  EXPECT_EQ(IInterface::StaticInterface().Name(), "IInterface");
  EXPECT_EQ(platform::GuidToString(IInterface::StaticInterface().IID()),
            "{00000000-0000-0000-C000-000000000046}");
  EXPECT_TRUE(ICounter::StaticInterface().IsOrDescendsFrom(IInterface::StaticInterface()));
}
