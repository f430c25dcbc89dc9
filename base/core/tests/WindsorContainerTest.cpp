#include "base/core/services/WindsorContainer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>

#include "testsupport/ScopedComponent.h"

namespace {

class IGreeter : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IGreeter, IInterface, "{5D1C2B3A-0F4E-4D6C-8B7A-1E2D3C4B5A61}")
  virtual std::string Greet() = 0;
};

class IPrinter : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IPrinter, IInterface, "{5D1C2B3A-0F4E-4D6C-8B7A-1E2D3C4B5A62}")
};

std::atomic<int> created{0};

class TGreeter : public TInterfacedObject, public IGreeter {
  LUMTREX_CLASS(TGreeter, TInterfacedObject, IGreeter)
public:
  TGreeter() { ++created; }
  std::string Greet() override { return "hello"; }
};

class TOtherGreeter : public TGreeter {
  LUMTREX_CLASS(TOtherGreeter, TGreeter)
public:
  std::string Greet() override { return "other"; }
};

// A class with constructors for registrations with arguments.
class TArgGreeter : public TInterfacedObject, public IGreeter {
  LUMTREX_CLASS(TArgGreeter, TInterfacedObject, IGreeter)
public:
  TArgGreeter() : FText("none") {}
  TArgGreeter(int count, std::string word) : FText(word + std::to_string(count)) {}
  TArgGreeter(IGreeter* ignored, double value) : FText("real" + std::to_string(int(value))) {
    (void)ignored;
  }
  explicit TArgGreeter(bool fail) : FText("bool") {
    if (fail) throw Exception("constructor failed");
  }
  std::string Greet() override { return FText; }

private:
  std::string FText;
};

// Declares no constructor of its own: it offers those of TArgGreeter.
class TArgChild : public TArgGreeter {
  LUMTREX_CLASS(TArgChild, TArgGreeter)
public:
  using TArgGreeter::TArgGreeter;
};

// Its constructor waits for a second construction to begin (a short time-out as the safety
// net), so concurrent first resolves that are not serialised would build two objects.
class TSlowGreeter : public TGreeter {
  LUMTREX_CLASS(TSlowGreeter, TGreeter)
public:
  TSlowGreeter() {
    std::unique_lock<std::mutex> lock(Mutex);
    ++Entered;
    Changed.notify_all();
    Changed.wait_for(lock, std::chrono::milliseconds(300), [] { return Entered >= 2; });
  }
  static inline std::mutex Mutex;
  static inline std::condition_variable Changed;
  static inline int Entered = 0;
};

// Implements no service of interest.
class TPlain : public TInterfacedObject {
  LUMTREX_CLASS(TPlain, TInterfacedObject)
};

const bool registered = [] {
  RegisterSvcConstructors(TArgGreeter::StaticClass(),
                          {SvcConstructor<TArgGreeter>(),
                           SvcConstructor<TArgGreeter, int, const std::string&>(),
                           SvcConstructor<TArgGreeter, IGreeter*, double>(),
                           SvcConstructor<TArgGreeter, bool>()});
  RegisterSvcConstructors(TArgChild::StaticClass(), {});
  return true;
}();

std::string GreetingOf(const ComPtr<IInterface>& object) {
  auto greeter = object.As<IGreeter>();
  return greeter ? greeter->Greet() : "<empty>";
}

}  // namespace

TEST(WindsorContainer, UnknownServicesResolveEmpty) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  EXPECT_FALSE(c->Resolve(IGreeter::StaticInterface()));
  EXPECT_FALSE(c->Resolve("nothing"));
  EXPECT_FALSE(c->HasService(IGreeter::StaticInterface()));
  EXPECT_FALSE(c->HasService("nothing"));
  EXPECT_FALSE(c->ReleaseService("nothing"));
  EXPECT_TRUE(c->GetServiceList(IGreeter::StaticInterface()).empty());
}

TEST(WindsorContainer, SingletonsAreKeptUntilReleased) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  c->AddComponent(IGreeter::StaticInterface(), TGreeter::StaticClass(), lsSingleton);
  EXPECT_TRUE(c->HasService("IGreeter"));  // the key is the interface's type name
  auto first = c->Resolve<IGreeter>();
  auto second = c->Resolve<IGreeter>("IGreeter");
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->Greet(), "hello");
  EXPECT_TRUE(c->ReleaseService(IGreeter::StaticInterface()));
  EXPECT_FALSE(c->ReleaseService("IGreeter"));
  auto third = c->Resolve<IGreeter>();
  EXPECT_NE(third, first);
}

TEST(WindsorContainer, TransientsAreNewEachTime) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  c->AddComponent("T", IGreeter::StaticInterface(), TGreeter::StaticClass(), lsTransient);
  auto a = c->Resolve<IGreeter>("T");
  auto b = c->Resolve<IGreeter>("T");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_FALSE(c->ReleaseService("T"));
}

TEST(WindsorContainer, ComponentsAreFoundInRegistrationOrder) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  c->AddComponent("First", IGreeter::StaticInterface(), TGreeter::StaticClass(), lsSingleton);
  c->AddComponent("Second", IGreeter::StaticInterface(), TOtherGreeter::StaticClass(),
                  lsSingleton);
  EXPECT_EQ(GreetingOf(c->Resolve(IGreeter::StaticInterface())), "hello");
  EXPECT_EQ(GreetingOf(c->Resolve("Second", IGreeter::StaticInterface())), "other");
  EXPECT_EQ(GreetingOf(c->Resolve("Second")), "other");
  EXPECT_FALSE(c->Resolve("Second", IPrinter::StaticInterface()));
  auto list = c->GetServiceList(IGreeter::StaticInterface());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Key, "First");
  EXPECT_EQ(list[0].Implement, &TGreeter::StaticClass());
  EXPECT_EQ(list[1].Key, "Second");
  EXPECT_EQ(list[1].Implement, &TOtherGreeter::StaticClass());
}

TEST(WindsorContainer, KeysAreUniqueAndCaseSensitive) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  c->AddComponent("A", IGreeter::StaticInterface(), TGreeter::StaticClass(), lsSingleton);
  EXPECT_NO_THROW(
      c->AddComponent("a", IGreeter::StaticInterface(), TOtherGreeter::StaticClass(), lsSingleton));
  try {
    c->AddComponent("A", IPrinter::StaticInterface(), TOtherGreeter::StaticClass(), lsTransient);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Component has added");
  }
  EXPECT_EQ(GreetingOf(c->Resolve("A")), "hello");
  EXPECT_EQ(GreetingOf(c->Resolve("a")), "other");
}

TEST(WindsorContainer, AClassWithoutTheServiceResolvesEmpty) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  c->AddComponent("P", IGreeter::StaticInterface(), TPlain::StaticClass(), lsSingleton);
  EXPECT_FALSE(c->Resolve("P"));
  EXPECT_FALSE(c->ReleaseService("P"));
}

TEST(WindsorContainer, ArgumentsChooseTheConstructor) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  auto& greeter = IGreeter::StaticInterface();
  c->AddComponent("none", greeter, TArgGreeter::StaticClass(), lsTransient);
  c->AddComponent("pair", greeter, TArgGreeter::StaticClass(), lsTransient, {3, "x"});
  c->AddComponent("real", greeter, TArgGreeter::StaticClass(), lsTransient, {2.0});
  c->AddComponent("array", greeter, TArgGreeter::StaticClass(), lsTransient,
                  TSvcArguments{7, std::string("y")});
  c->AddComponent("nomatch", greeter, TArgGreeter::StaticClass(), lsTransient, {3L, "x"});
  c->AddComponent("inherited", greeter, TArgChild::StaticClass(), lsTransient, {4, "z"});
  EXPECT_EQ(GreetingOf(c->Resolve("none")), "none");
  EXPECT_EQ(GreetingOf(c->Resolve("pair")), "x3");
  EXPECT_EQ(GreetingOf(c->Resolve("real")), "real2");
  EXPECT_EQ(GreetingOf(c->Resolve("array")), "y7");
  EXPECT_EQ(GreetingOf(c->Resolve("nomatch")), "none");  // the bare instance
  EXPECT_EQ(GreetingOf(c->Resolve("inherited")), "z4");
}

TEST(WindsorContainer, AFailingConstructorRaisesAndKeepsNothing) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  c->AddComponent("fail", IGreeter::StaticInterface(), TArgGreeter::StaticClass(), lsSingleton,
                  {true});
  EXPECT_THROW(c->Resolve("fail"), Exception);
  EXPECT_FALSE(c->ReleaseService("fail"));
}

TEST(WindsorContainer, ConcurrentFirstResolvesKeepOneInstance) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  c->AddComponent(IGreeter::StaticInterface(), TSlowGreeter::StaticClass(), lsSingleton);
  constexpr int kThreads = 8;
  std::mutex mutex;
  std::condition_variable go;
  bool started = false;
  std::vector<ComPtr<IGreeter>> results(kThreads);
  std::vector<std::thread> threads;
  int before = created;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return started; });
      }
      results[i] = c->Resolve<IGreeter>();
    });
  {
    std::lock_guard<std::mutex> lock(mutex);
    started = true;
  }
  go.notify_all();
  for (auto& t : threads) t.join();
  EXPECT_EQ(created - before, 1);
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

TEST(WindsorContainer, RemovedComponentsLeaveTheirKeyFree) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  auto& greeter = IGreeter::StaticInterface();
  EXPECT_FALSE(c->RemoveComponent("nothing"));
  c->AddComponent("First", greeter, TArgGreeter::StaticClass(), lsSingleton, {3, "x"});
  c->AddComponent("Second", greeter, TOtherGreeter::StaticClass(), lsTransient);
  auto kept = c->Resolve<IGreeter>("First");
  ASSERT_TRUE(kept);
  auto* object = dynamic_cast<TArgGreeter*>(kept.Get());
  EXPECT_EQ(object->RefCount(), 2);  // ours and the container's

  std::optional<TComponentItem> removed = c->RemoveComponent("First");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->Key, "First");
  EXPECT_EQ(removed->Service, &greeter);
  EXPECT_EQ(removed->Implement, &TArgGreeter::StaticClass());
  EXPECT_EQ(removed->LifeStyle, lsSingleton);
  ASSERT_EQ(removed->Arguments.size(), 2u);
  EXPECT_EQ(std::any_cast<int>(removed->Arguments[0]), 3);
  EXPECT_EQ(std::any_cast<std::string>(removed->Arguments[1]), "x");
  EXPECT_EQ(object->RefCount(), 1) << "the container let go of its instance";
  EXPECT_EQ(kept->Greet(), "x3");
  EXPECT_FALSE(c->HasService("First"));
  EXPECT_FALSE(c->Resolve("First"));
  EXPECT_FALSE(c->ReleaseService("First"));
  EXPECT_FALSE(c->RemoveComponent("First")) << "removed once";
  // The service is still registered under the other key, which now comes first.
  EXPECT_TRUE(c->HasService(greeter));
  EXPECT_EQ(GreetingOf(c->Resolve(greeter)), "other");
  auto list = c->GetServiceList(greeter);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Key, "Second");

  // What came out registers again as it was, after the others.
  c->AddComponent(removed->Key, *removed->Service, *removed->Implement, removed->LifeStyle,
                  removed->Arguments);
  auto again = c->Resolve<IGreeter>("First");
  ASSERT_TRUE(again);
  EXPECT_NE(again, kept) << "a new singleton";
  EXPECT_EQ(again, c->Resolve<IGreeter>("First"));
  EXPECT_EQ(again->Greet(), "x3");
  list = c->GetServiceList(greeter);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Key, "First");

  EXPECT_TRUE(c->RemoveComponent("Second"));
  EXPECT_EQ(GreetingOf(c->Resolve(greeter)), "x3");
  EXPECT_TRUE(c->RemoveComponent("First"));
  EXPECT_FALSE(c->HasService(greeter));
}

// The tests' guard over the container: the stand-in leaves with the scope and what it replaced
// or took out comes back.
TEST(WindsorContainer, ScopedComponentsRestoreWhatWasRegistered) {
  ComPtr<IWindsorContainer> c(new TWindsorContainer);
  auto& greeter = IGreeter::StaticInterface();
  auto keys = [&] {
    std::string text;
    for (const TServiceItem& item : c->GetServiceList(greeter)) text += item.Key + ":" + GreetingOf(c->Resolve(item.Key)) + " ";
    return text;
  };
  c->AddComponent("A", greeter, TArgGreeter::StaticClass(), lsSingleton, {3, "x"});
  c->AddComponent("B", greeter, TGreeter::StaticClass(), lsTransient);
  {
    TScopedComponent standIn("A", greeter, TOtherGreeter::StaticClass(), lsTransient, *c);
    EXPECT_EQ(keys(), "B:hello A:other ");
    {
      // By the service: it stands in for every registration of it.
      TScopedComponent only(greeter, TArgGreeter::StaticClass(), lsSingleton, *c);
      EXPECT_EQ(keys(), "IGreeter:none ");
      EXPECT_EQ(GreetingOf(c->Resolve(greeter)), "none");
    }
    EXPECT_EQ(keys(), "B:hello A:other ");
    EXPECT_FALSE(c->HasService("IGreeter"));
  }
  EXPECT_EQ(keys(), "B:hello A:x3 ") << "the replaced registration is back, with its arguments";
  {
    TScopedComponent without(greeter, *c);
    EXPECT_FALSE(c->HasService(greeter));
    // Registered again inside the scope: the earlier registration wins at its end.
    c->AddComponent("B", greeter, TOtherGreeter::StaticClass(), lsTransient);
  }
  EXPECT_EQ(keys(), "B:hello A:x3 ") << "both back, in their order";
  {
    TScopedComponent noA("A", *c);
    EXPECT_EQ(keys(), "B:hello ");
    c->AddComponent("A", IPrinter::StaticInterface(), TGreeter::StaticClass(), lsTransient);
  }
  EXPECT_EQ(keys(), "B:hello A:x3 ");
  EXPECT_TRUE(c->GetServiceList(IPrinter::StaticInterface()).empty()) << "what the scope registered is gone";
  {
    TScopedComponent nothingThere("C", greeter, TOtherGreeter::StaticClass(), lsTransient, *c);
    EXPECT_EQ(keys(), "B:hello A:x3 C:other ");
  }
  EXPECT_EQ(keys(), "B:hello A:x3 ");
}

TEST(WindsorContainer, TheProcessContainerHoldsSingletonsUntilReleased) {
  IWindsorContainer& c = WindsorContainer();
  EXPECT_EQ(&c, &WindsorContainer());
  TScopedComponent processWide("ProcessWide", IGreeter::StaticInterface(), TGreeter::StaticClass(), lsSingleton);
  auto greeter = c.Resolve<IGreeter>("ProcessWide");
  ASSERT_TRUE(greeter);
  auto* object = dynamic_cast<TGreeter*>(greeter.Get());
  EXPECT_EQ(object->RefCount(), 2);  // ours and the container's
  EXPECT_TRUE(c.ReleaseService("ProcessWide"));
  EXPECT_EQ(object->RefCount(), 1);
}

// The services code of a program asks for through the typed forms are known when it starts;
// a service only asked for untyped (IPrinter, by its interface info) is not among them.
TEST(WindsorContainer, ServicesTheProgramAsksForAreListed) {
  const std::vector<const TInterfaceInfo*> asked = AskedServices();
  const auto listed = [&](const TInterfaceInfo& i) { return std::find(asked.begin(), asked.end(), &i) != asked.end(); };
  EXPECT_TRUE(listed(IGreeter::StaticInterface()));
  EXPECT_FALSE(listed(IPrinter::StaticInterface()));
  EXPECT_EQ(std::count(asked.begin(), asked.end(), &IGreeter::StaticInterface()), 1) << "listed once";
}
