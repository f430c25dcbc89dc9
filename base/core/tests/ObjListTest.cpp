/*
 * Checks who owns the items of a TObjList, using items that report their own destruction. Each
 * TNamed writes its name to a vector held by the test, so that vector must be declared before the
 * list and shows both which items were freed and in what order.
 */
#include "base/core/streams/ObjList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TNamed : public TObject {
public:
  TNamed(std::string name, std::vector<std::string>& freed) : FName(std::move(name)), FFreed(freed) {}
  ~TNamed() override { FFreed.push_back(FName); }
  std::string FName;

private:
  std::vector<std::string>& FFreed;
};

class TOther : public TObject {};

}  // namespace

TEST(TObjList, ClearFreesFromTheLastToTheFirst) {
  std::vector<std::string> freed;
  TObjList list;
  list.Add(std::make_unique<TNamed>("a", freed));
  list.Add(std::make_unique<TNamed>("b", freed));
  // Inserting at 0 moves the others up, so the list is c, a, b and freeing from the back gives b,
  // a, c.
  list.Insert(0, std::make_unique<TNamed>("c", freed));
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.ItemAs<TNamed>(0)->FName, "c");
  list.Clear();
  EXPECT_EQ(freed, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_TRUE(list.Empty());
}

TEST(TObjList, DeleteOnlyTakesTheItemOut) {
  std::vector<std::string> freed;
  TNamed* kept = nullptr;
  {
    TObjList list;
    list.Add(std::make_unique<TNamed>("x", freed));
    list.Add(std::make_unique<TOther>());
    // The class is checked: item 1 is a TOther, so the answer is null.
    EXPECT_EQ(list.ItemAs<TNamed>(1), nullptr);
    kept = static_cast<TNamed*>(list.Delete(0));
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.IndexOf(kept), -1);
    EXPECT_EQ(list.IndexOf(list[0]), 0);
  }
  EXPECT_TRUE(freed.empty());  // the destructor freed only the list's own item
  delete kept;
  EXPECT_EQ(freed, std::vector<std::string>{"x"});
}
