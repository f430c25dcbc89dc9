// Under memory pressure the DOM wrapper raises instead of leaving a document that lost names,
// values or nodes (a reply would otherwise go out incomplete as if it were whole).
#include <gtest/gtest.h>

#include <cstdlib>
#include <pugixml.hpp>
#include <string>

#include "platform/Exception.h"
#include "platform/xml/XmlDom.h"

namespace {

// pugixml's allocations, failing while `gFail` is set.
bool gFail = false;
void* Allocate(size_t size) { return gFail ? nullptr : std::malloc(size); }
void Deallocate(void* p) { std::free(p); }

class XmlDomMemory : public ::testing::Test {
protected:
  static void SetUpTestSuite() { pugi::set_memory_management_functions(Allocate, Deallocate); }
  void TearDown() override { gFail = false; }
};

}  // namespace

TEST_F(XmlDomMemory, FailedAllocationsRaiseAndLeaveNothingHalfWritten) {
  // Values longer than an allocation page need memory of their own, so each of these fails.
  const std::string big(100000, 'v');
  platform::XmlDocument doc;
  platform::XmlNode root = doc.Node().AppendElement("Root");
  root.SetAttribute("Kept", "1");
  platform::XmlNode item = root.AppendElement("Item");
  platform::XmlNode note = root.AppendChild(platform::XmlNodeType::Comment, "c");
  gFail = true;
  EXPECT_THROW(root.SetAttribute("Big", big), EOutOfMemory);
  EXPECT_THROW(root.SetAttribute("Kept", big), EOutOfMemory);
  EXPECT_THROW(item.SetText(big), EOutOfMemory);
  EXPECT_THROW(note.SetValue(big), EOutOfMemory);
  EXPECT_THROW(root.AppendChild(platform::XmlNodeType::Comment, big), EOutOfMemory);
  gFail = false;
  // The failed attribute and comment are not in the document; what was there stays.
  EXPECT_FALSE(root.HasAttribute("Big"));
  EXPECT_EQ(root.AttributeValue("Kept"), "1");
  EXPECT_EQ(doc.Text(), "<Root Kept=\"1\"><Item/><!--c--></Root>");
}
