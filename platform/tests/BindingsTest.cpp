// The binding set: typed slots, defaults, the clear error of a forgotten binding, scopes that
// nest and end, and reads from several threads.
#include "platform/process/Bindings.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exception.h"

namespace {

class IGreeter {
public:
  virtual ~IGreeter() = default;
  virtual std::string Greet() = 0;
};

class TGreeter : public IGreeter {
public:
  explicit TGreeter(std::string text) : FText(std::move(text)) {}
  std::string Greet() override { return FText; }

private:
  std::string FText;
};

// A service slot without a default: reading it unbound is an error.
struct BGreeter {
  using Type = std::shared_ptr<IGreeter>;
  static constexpr std::string_view Name = "Greeter";
};

// A slot whose default keeps state, like the clipboard in memory.
struct BCounter {
  using Type = std::shared_ptr<int>;
  static constexpr std::string_view Name = "Counter";
  static Type Default() { return std::make_shared<int>(0); }
};

// A function slot whose default is "none".
struct BHook {
  using Type = std::function<int(int)>;
  static constexpr std::string_view Name = "Hook";
  static Type Default() { return {}; }
};

// A slot this program binds in a test but never reads.
struct BOnlyBound {
  using Type = int;
  static constexpr std::string_view Name = "OnlyBound";
};

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(Bindings, AForgottenBindingIsNamedNotCalledThroughNull) {
  TBindings set;
  EXPECT_FALSE(set.Has<BGreeter>());
  EXPECT_EQ(MessageOf([&] { set.Get<BGreeter>()->Greet(); }), "未绑定的服务: Greeter");
  set.Bind<BGreeter>(std::make_shared<TGreeter>("你好"));
  EXPECT_TRUE(set.Has<BGreeter>());
  EXPECT_EQ(set.Get<BGreeter>()->Greet(), "你好");
  set.Bind<BGreeter>(nullptr);  // an empty value unbinds
  EXPECT_FALSE(set.Has<BGreeter>());
  EXPECT_EQ(MessageOf([&] { set.Get<BGreeter>(); }), "未绑定的服务: Greeter");
}

TEST(Bindings, DefaultsAreMadeOncePerSetAndDoNotCountAsBound) {
  TBindings set;
  EXPECT_FALSE(set.Get<BHook>());
  ++*set.Get<BCounter>();
  ++*set.Get<BCounter>();
  EXPECT_EQ(*set.Get<BCounter>(), 2);  // one default object, kept
  EXPECT_FALSE(set.Has<BCounter>());
  TBindings other;
  EXPECT_EQ(*other.Get<BCounter>(), 0);  // each set its own
  set.Bind<BCounter>(std::make_shared<int>(40));
  EXPECT_EQ(*set.Get<BCounter>(), 40);
  set.Unbind<BCounter>();
  EXPECT_EQ(*set.Get<BCounter>(), 2);  // back to the kept default
}

TEST(Bindings, AnInnerSetReadsTheOuterOneUntilItBindsOrUnbindsItself) {
  TBindings outer;
  outer.Bind<BHook>([](int v) { return v + 1; });
  TBindings inner(&outer);
  EXPECT_TRUE(inner.Has<BHook>());
  EXPECT_EQ(inner.Get<BHook>()(1), 2);
  inner.Bind<BHook>([](int v) { return v * 10; });
  EXPECT_EQ(inner.Get<BHook>()(2), 20);
  EXPECT_EQ(outer.Get<BHook>()(2), 3);
  inner.Unbind<BHook>();  // hides the outer binding too
  EXPECT_FALSE(inner.Has<BHook>());
  EXPECT_FALSE(inner.Get<BHook>());
  EXPECT_TRUE(outer.Has<BHook>());
  // A stateful default made by the outer set serves the inner one.
  ++*outer.Get<BCounter>();
  EXPECT_EQ(*inner.Get<BCounter>(), 1);
}

TEST(Bindings, ScopesMakeTheCurrentSetAndEndInReverseOrder) {
  TBindings* before = &Bindings();
  Bindings().Bind<BGreeter>(std::make_shared<TGreeter>("外"));
  {
    TScopedBindings scope;
    EXPECT_EQ(&Bindings(), &*scope);
    EXPECT_EQ(Bindings().Get<BGreeter>()->Greet(), "外");
    scope->Bind<BGreeter>(std::make_shared<TGreeter>("内"));
    EXPECT_EQ(Bindings().Get<BGreeter>()->Greet(), "内");
    {
      TScopedBindings deeper;
      deeper->Unbind<BGreeter>();
      EXPECT_EQ(MessageOf([] { Bindings().Get<BGreeter>(); }), "未绑定的服务: Greeter");
    }
    EXPECT_EQ(Bindings().Get<BGreeter>()->Greet(), "内");
  }
  EXPECT_EQ(&Bindings(), before);
  EXPECT_EQ(Bindings().Get<BGreeter>()->Greet(), "外");
}

TEST(Bindings, ScopesEndingOutOfOrderStopTheProgram) {
  EXPECT_DEATH(
      {
        auto outer = std::make_unique<TScopedBindings>();
        TScopedBindings inner;
        outer.reset();
      },
      "out of order");
}

TEST(Bindings, WorkersReadWhileTheMainThreadRebinds) {
  TBindings set;
  set.Bind<BGreeter>(std::make_shared<TGreeter>("a"));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      while (!stop) {
        std::string text = set.Get<BGreeter>()->Greet();
        EXPECT_TRUE(text == "a" || text == "b") << text;
        ++reads;
      }
    });
  for (int i = 0; i < 2000; ++i) set.Bind<BGreeter>(std::make_shared<TGreeter>(i % 2 ? "a" : "b"));
  while (reads < 1000) std::this_thread::yield();
  stop = true;
  for (auto& worker : workers) worker.join();
}

// The slots code of a program reads are known when it starts, whether or not that code ran yet;
// a slot that is only bound is not among them. A set tells which of them it binds.
TEST(Bindings, SlotsTheProgramReadsAreListedWithTheirDefaults) {
  const auto find = [](std::string_view name) -> const TAskedSlot* {
    static std::vector<TAskedSlot> slots;
    slots = AskedSlots();
    for (const TAskedSlot& s : slots)
      if (s.Name == name) return &s;
    return nullptr;
  };
  ASSERT_NE(find("Greeter"), nullptr);
  EXPECT_FALSE(find("Greeter")->HasDefault);
  ASSERT_NE(find("Counter"), nullptr);
  EXPECT_TRUE(find("Counter")->HasDefault);
  EXPECT_EQ(find("OnlyBound"), nullptr);
  const std::vector<TAskedSlot> all = AskedSlots();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const TAskedSlot& a, const TAskedSlot& b) { return a.Name < b.Name; }));

  TScopedBindings scope;
  scope->Bind<BOnlyBound>(3);
  EXPECT_FALSE(scope->IsBound(*find("Counter")));
  (void)scope->Get<BCounter>();
  EXPECT_FALSE(scope->IsBound(*find("Counter"))) << "a default made is no binding";
  scope->Bind<BCounter>(std::make_shared<int>(5));
  EXPECT_TRUE(scope->IsBound(*find("Counter")));
}

}  // namespace
