/*
 * Checks how the news service turns stored machine-wide settings into key paths, numbers and
 * server options. The helpers put the settings store in a temporary place, and the tests write
 * values there and read them back through the service's own functions. Three outcomes are kept
 * apart: a missing value gives the default, a number out of range gives the default plus a report,
 * and text that is no number throws. Reports go to the log and, when the caller passes one, to a
 * list of problems.
 */
#include "newsservice/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "newsservice/tests/NewsFixture.h"
#include "ServerTestSupport.h"
#include "platform/settings/Registry.h"
#include "newsservice/VqNewsSettings.h"

using platform::RegHive;
using platform::Registry;

// The program name may come as a bare name or a full path with either kind of slash. Folders and
// the ".exe" ending are cut off and letter case is kept, so "C:\svc\VqNewsMgrSvr.exe" and
// "VqNewsMgrSvr" lead to the same key. The last argument puts the WOW6432Node part in.
TEST(ServiceRegistry, KeyOfTheProgramsSection) {
  EXPECT_FALSE(IsWow64Native());
  EXPECT_EQ(ServiceRegKey("VqNewsMgrsvr", "System", false), "Software\\Velmoran\\VqNewsMgrsvr\\System");
  EXPECT_EQ(ServiceRegKey("/usr/bin/VqNewsMgrSvr", "System", true),
            "Software\\WOW6432Node\\Velmoran\\VqNewsMgrSvr\\System");
  EXPECT_EQ(ServiceRegKey("C:\\svc\\VqNewsMgrSvr.exe", "A", false),
            "Software\\Velmoran\\VqNewsMgrSvr\\A");
}

TEST(ServiceRegistry, OnlyTextValuesAreRead) {
  testing_support::TempUserFolders folders;
  Registry reg(RegHive::LocalMachine);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\Svc\\System", true));
  reg.WriteString("Url", "http://x/");
  reg.WriteInteger("Number", 5);
  // Stored as an expandable string, this counts as another kind of value: the reader returns the
  // default and neither "$HOME" nor its expansion.
  reg.WriteExpandString("Expand", "$HOME");
  reg.WriteString("Minutes", " 7 ");
  reg.WriteString("Bad", "7 min");
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"Url", "http://x/"}, {"Number", "def"}, {"Expand", "def"}, {"Missing", "def"},
  };
  for (const Case& c : cases) {
    // The starting text shows that the reader overwrites its output even when it falls back to the
    // default.
    std::string value = "old";
    ReadServiceRegString("/opt/Svc", "System", c.name, value, "def");
    EXPECT_EQ(value, c.value) << c.name;
  }
  std::string value;
  ReadServiceRegString("Other", "System", "Url", value, "def");
  EXPECT_EQ(value, "def");
  // Blanks around the digits are accepted, so " 7 " reads as 7, while the trailing word in "7 min"
  // makes the conversion throw.
  EXPECT_EQ(ReadServiceRegInteger("Svc", "System", "Minutes", "5"), 7);
  EXPECT_EQ(ReadServiceRegInteger("Svc", "System", "Missing", "5"), 5);
  EXPECT_THROW(ReadServiceRegInteger("Svc", "System", "Bad", "5"), EConvertError);
  // "Number" holds an integer, which the text reader passes over, so the default "x" is what gets
  // converted. A default must therefore be a valid number itself.
  EXPECT_THROW(ReadServiceRegInteger("Svc", "System", "Number", "x"), EConvertError);
}

TEST(VqNewsSettings, DefaultsAndStoredValues) {
  testing_support::TempUserFolders folders;
  // No stored address means no upstream: the service serves its cache file alone.
  EXPECT_EQ(ReadVqNewsServerURL(), "");
  EXPECT_EQ(ReadVqNewsRefreshMinutes(), 5);
  int32_t port = 0;
  TNetServerOptions options = ReadVqNewsServerOptions(port);
  EXPECT_EQ(port, 65012);
  EXPECT_EQ(options.BindAddress, "127.0.0.1");
  EXPECT_EQ(options.MaxConnections, 64);
  EXPECT_EQ(options.ReadTimeoutMs, 30000);
  EXPECT_EQ(options.MaxMsgLen, 4 << 20);

  news_test::TServiceSettings settings;
  settings.Set("VqNewsServerURL", "http://news.example/VqNewsSvr/");
  EXPECT_EQ(ReadVqNewsServerURL(), "http://news.example/VqNewsSvr/");
  settings.Set("ListenAddress", "0.0.0.0");
  settings.Set("ListenPort", "7000");
  settings.Set("MaxConnections", "8");
  settings.Set("ReadTimeout", "500");
  settings.Set("MaxMsgLen", "1000");
  // The same port variable is used again: the call overwrites the default 65012 it held with the
  // stored 7000.
  options = ReadVqNewsServerOptions(port);
  EXPECT_EQ(port, 7000);
  EXPECT_EQ(options.BindAddress, "0.0.0.0");
  EXPECT_EQ(options.MaxConnections, 8);
  EXPECT_EQ(options.ReadTimeoutMs, 500);
  EXPECT_EQ(options.MaxMsgLen, 1000);
}

TEST(VqNewsSettings, OutOfRangeNumbersAreLoggedAndTheDefaultsUsed) {
  news_test::TLogCapture logs;
  news_test::TServiceSettings settings;
  struct Case {
    const char* name;
    const char* stored;
    // A pointer to the member lets one loop check a different option field in each case.
    int32_t TNetServerOptions::*field;
    int32_t expected;
  } cases[] = {
      {"MaxConnections", "-5", &TNetServerOptions::MaxConnections, 64},
      {"MaxOpenConnections", "0", &TNetServerOptions::MaxOpenConnections, 4096},
      {"ReadTimeout", "0", &TNetServerOptions::ReadTimeoutMs, 30000},
      {"MaxMsgLen", "-1", &TNetServerOptions::MaxMsgLen, 4 << 20},
      {"MaxMsgLen", "67108865", &TNetServerOptions::MaxMsgLen, 4 << 20},
      {"WorkerThreads", "-2", &TNetServerOptions::WorkerThreads, 0},
  };
  for (const Case& c : cases) {
    settings.Set(c.name, c.stored);
    int32_t port = 0;
    std::vector<std::string> problems;
    // The problem list is new in each pass, so its size counts the reports of this one read.
    TNetServerOptions options = ReadVqNewsServerOptions(port, &problems);
    EXPECT_EQ(options.*c.field, c.expected) << c.name;
    std::string text = std::string("Setting \"") + c.name + "\" = " + c.stored;
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_EQ(problems[0].rfind(text, 0), 0u) << problems[0];
    EXPECT_TRUE(logs.Has(llError, "Settings", text)) << c.name;
    // Puts a valid value back. The settings outlive the pass, and the bad one would otherwise be
    // reported again in the next case and break the check for exactly one problem.
    settings.Set(c.name, std::to_string(c.expected));
  }
  // 70000 is above 65535, the highest TCP port. No problem list is passed here, and the log entry
  // is still written.
  settings.Set("ListenPort", "70000");
  int32_t port = 0;
  ReadVqNewsServerOptions(port);
  EXPECT_EQ(port, 65012);
  EXPECT_TRUE(logs.Has(llError, "Settings", "\"ListenPort\" = 70000 is out of range"));
}

TEST(VqNewsSettings, AStoreThatDoesNotParseIsLoggedWithItsFileAndLine) {
  news_test::TLogCapture logs;
  news_test::TServiceSettings settings;
  // A valid value other than the default 64. One bad line makes the read fall back for this
  // setting too, although its own line is well formed.
  settings.Set("MaxConnections", "8");
  std::string file = platform::RegistryStoreFile(platform::RegHive::LocalMachine);
  std::string text = testing_support::ReadTextFile(file);
  testing_support::WriteTextFile(file, text + "this line is no value\n");
  int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  int32_t port = 0;
  std::vector<std::string> problems;
  TNetServerOptions options = ReadVqNewsServerOptions(port, &problems);
  EXPECT_EQ(options.MaxConnections, 64);  // the defaults
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(file + " 第" + std::to_string(lines) + "行"), std::string::npos)
      << problems[0];
  EXPECT_TRUE(logs.Has(llError, "Settings", file + " 第"));
}

// A store file that cannot be read is reported like one that does not parse: in the problems
// and the log, naming the file and the system's reason, and the defaults are used.
TEST(VqNewsSettings, AStoreThatCannotBeReadIsReportedWithTheReason) {
  news_test::TServiceSettings settings;
  // A port other than the default, so that getting kDefaultVqNewsPort shows the stored value was
  // not used.
  settings.Set("ListenPort", "7001");
  const std::string file = platform::RegistryStoreFile(platform::RegHive::LocalMachine);
  const std::string notRead = "Machine-wide settings not read, defaults used: " + file;
  const std::string text = testing_support::ReadTextFile(file);
  {
    // A folder in the file's place: no user can read it, root included.
    news_test::TLogCapture logs;
    // The file has to go first, because a folder cannot be created under a name that is taken.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    int32_t port = 0;
    std::vector<std::string> problems;
    ReadVqNewsServerOptions(port, &problems);
    EXPECT_EQ(port, kDefaultVqNewsPort);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(notRead, 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find("是一个目录"), std::string::npos) << problems[0];
    EXPECT_TRUE(logs.Has(llError, "Settings", notRead));
    // The folder is replaced by the saved text, so that the second half works on a regular file
    // whose permissions alone stop the read.
    std::filesystem::remove(file);
    testing_support::WriteTextFile(file, text);
  }
  // A file its owner made unreadable, read in a child process without root's rights.
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  // File permissions do not hold root back, so the child gives up that user ID first; the test
  // process keeps its own. Exit code 3 means the ID could not be changed, 1 that the report was
  // wrong, and 0 that there was exactly one problem with the expected start and reason, also found
  // in the log. _Exit ends the child without running destructors or exit handlers.
  EXPECT_EXIT(
      {
        if (::getuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
        news_test::TLogCapture logs;
        int32_t port = 0;
        std::vector<std::string> problems;
        ReadVqNewsServerOptions(port, &problems);
        bool reported = problems.size() == 1 && problems[0].rfind(notRead, 0) == 0 &&
                        problems[0].find("权限不够") != std::string::npos &&
                        logs.Has(llError, "Settings", notRead);
        std::_Exit(reported ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(file.c_str(), 0644);
}

// Unlike a number out of range, text that does not convert is not replaced by the default: the
// read throws, and the message names the setting, the store file and the stored text.
TEST(VqNewsSettings, AValueThatIsNoWholeNumberNamesTheSettingAndTheFile) {
  news_test::TServiceSettings settings;
  const std::string file = platform::RegistryStoreFile(platform::RegHive::LocalMachine);
  for (const char* stored : {"abc", "12x", ""}) {
    settings.Set("ListenPort", stored);
    int32_t port = 0;
    try {
      ReadVqNewsServerOptions(port);
      ADD_FAILURE() << "no error for '" << stored << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "ListenPort in " + file + ": '" + stored + "' is not a whole number");
    }
  }
  // $1B59 is 4096 + 2816 + 80 + 9 = 7001.
  settings.Set("ListenPort", "$1B59");  // hexadecimal, as the settings have always allowed
  int32_t port = 0;
  ReadVqNewsServerOptions(port);
  EXPECT_EQ(port, 7001);
  settings.Set("THDVqNewsTime", "five");
  EXPECT_THROW(ReadVqNewsRefreshMinutes(), EConvertError);
}
