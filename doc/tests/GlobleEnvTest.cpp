#include <gtest/gtest.h>

#include "base/core/settings/SysIni.h"
#include "doc/DocModule.h"
#include "doc/app/GlobleEnv.h"
#include "macro/lang/Macro.h"
#include "platform/settings/Registry.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

// The registry values of the page, read through a handle of our own.
struct TStored {
  platform::RegDataType SizeType = platform::RegDataType::None;
  int32_t Size = 0;
  std::string Data;
};

TStored ReadStored() {
  TStored stored;
  platform::Registry registry;
  std::string key = TGlobleEnv::RegistryKey();
  if (!registry.OpenKeyReadOnly(key.front() == '\\' ? key : "\\" + key)) return stored;
  stored.SizeType = registry.GetDataType("Size");
  if (stored.SizeType == platform::RegDataType::DWord) stored.Size = registry.ReadInteger("Size");
  if (registry.GetDataType("Data") == platform::RegDataType::Binary) stored.Data = registry.ReadBinaryData("Data");
  return stored;
}

void WriteStored(int32_t size, const std::string& data) {
  platform::Registry registry;
  std::string key = TGlobleEnv::RegistryKey();
  ASSERT_TRUE(registry.OpenKey(key.front() == '\\' ? key : "\\" + key, true));
  registry.WriteInteger("Size", size);
  registry.WriteBinaryData("Data", data);
}

}  // namespace

class GlobleEnvTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeDataPages(); }
  TempUserFolders FUser;
};

TEST_F(GlobleEnvTest, SurvivesTwoRunsThroughTheRegistry) {
  EXPECT_EQ(ReadStored().SizeType, platform::RegDataType::None) << "first run: no key";
  CreateGlobalEnvPage();
  TGlobleEnv* env = GlobalEnvPage();
  ASSERT_TRUE(env);
  EXPECT_EQ(env->TableType(), 0);
  EXPECT_EQ(env->Head.FileID, "DEFVQ");
  EXPECT_TRUE(env->Attribs().empty());
  TVarList setArgs{Variant(int32_t{3}), Variant(true)};
  Variant value;
  ASSERT_TRUE(env->ExpGetFunc("SETSTATUS", setArgs, value));
  EXPECT_TRUE(value.AsBoolean());
  TVarList getArgs{Variant(int32_t{3})};
  ASSERT_TRUE(env->ExpGetFunc("GETSTATUS", getArgs, value));
  EXPECT_TRUE(value.AsBoolean());
  EXPECT_FALSE(env->GetStatusSetBit(3)) << "the page's own status word is untouched";
  env->SetAttrib("Owner", "张三");
  env->SetMacroList({"FUNCTION INITIAL()", "GLOBE RAN", "RAN := 1", "RETURN 1"});
  FreeGlobalEnvPage();

  const TStored stored = ReadStored();
  EXPECT_EQ(stored.SizeType, platform::RegDataType::DWord);
  EXPECT_EQ(stored.Size, static_cast<int32_t>(stored.Data.size()));
  EXPECT_GT(stored.Size, 0);

  // The next run reads it back.
  CreateGlobalEnvPage();
  env = GlobalEnvPage();
  EXPECT_EQ(env->GetAttrib("OWNER"), "张三");
  EXPECT_TRUE(env->GetEnvStatusBit(3));
  EXPECT_TRUE(env->GetEnvStatusBit(35)) << "bits count modulo 32";
  EXPECT_TRUE(env->MacroLoaded());
  EXPECT_TRUE(env->Macro().GetGloabVar("RAN").IsEmpty()) << "stored values do not run INITIAL";
  FreeGlobalEnvPage();
}

TEST_F(GlobleEnvTest, WrongOrTruncatedDataGivesAnEmptyPage) {
  struct Case {
    std::string name;
    int32_t size;
    std::string data;
  };
  TMemoryStream good;
  {
    TGlobleEnv page;  // reads nothing yet
    page.SetAttrib("A", "1");
    page.SetEnvStatusBit(4, true);
    page.SaveToStream(good);
  }
  const std::string goodBytes(reinterpret_cast<const char*>(good.Memory()), static_cast<size_t>(good.Size()));
  std::string wrongTag = goodBytes;
  // The first text is the page tag "DEFVQ"; change one of its letters.
  wrongTag[wrongTag.find("DEFVQ")] = 'X';
  const std::vector<Case> cases = {
      {"wrong tag", static_cast<int32_t>(wrongTag.size()), wrongTag},
      {"truncated", static_cast<int32_t>(goodBytes.size() - 2), goodBytes.substr(0, goodBytes.size() - 2)},
      {"zero size", 0, goodBytes},
  };
  for (const Case& c : cases) {
    WriteStored(c.size, c.data);
    CreateGlobalEnvPage();
    TGlobleEnv* env = GlobalEnvPage();
    EXPECT_EQ(env->EnvStatusSet(), 0u) << c.name;
    if (c.name != "truncated") {
      EXPECT_TRUE(env->Attribs().empty()) << c.name;
    }
    FreeGlobalEnvPage();
    // Written back as a readable page at shut-down.
    EXPECT_NE(ReadStored().Data.find("DEFVQ"), std::string::npos) << c.name;
  }
  WriteStored(static_cast<int32_t>(goodBytes.size()), goodBytes);
  CreateGlobalEnvPage();
  EXPECT_EQ(GlobalEnvPage()->GetAttrib("A"), "1");
  EXPECT_TRUE(GlobalEnvPage()->GetEnvStatusBit(4));
  FreeGlobalEnvPage();
}
