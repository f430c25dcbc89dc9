#include "tables/SearchFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using testing_support::TempFolder;
using testing_support::WriteTextFile;

namespace {

namespace fs = std::filesystem;

// Model.MBT and notes.txt at the top; Sub/Deep.mbt, Sub/Inner/x.MBT; a hidden file and a
// hidden folder that hold matches too.
void MakeTree(const TempFolder& root) {
  fs::create_directories(root / "Sub/Inner");
  fs::create_directories(root / ".hidden");
  WriteTextFile(root / "Model.MBT", "m");
  WriteTextFile(root / "notes.txt", "n");
  WriteTextFile(root / ".secret.MBT", "s");
  WriteTextFile(root / "Sub/Deep.mbt", "d");
  WriteTextFile(root / "Sub/Inner/x.MBT", "x");
  WriteTextFile(root / ".hidden/h.MBT", "h");
}

std::vector<std::string> Search(TSearchFile& search) {
  std::vector<std::string> found;
  search.OnFindFile = [&](TSearchFile*, const std::string& name) { found.push_back(name); };
  EXPECT_TRUE(search.StartSearch());
  return found;
}

}  // namespace

TEST(SearchFile, FindsRealNamesWithTheMaskIgnoringCase) {
  TempFolder root;
  MakeTree(root);
  TSearchFile search;
  search.FilePath = root.Path();
  search.FileName = "*.MBT";
  EXPECT_EQ(Search(search), std::vector<std::string>{root.Path() + "/Model.MBT"});

  search.IncludeSub = true;
  search.FileName = "*.mbt";
  // A folder's files come before its sub-folders; hidden entries are left out.
  EXPECT_EQ(Search(search), (std::vector<std::string>{root.Path() + "/Model.MBT",
                                                      root.Path() + "/Sub/Deep.mbt",
                                                      root.Path() + "/Sub/Inner/x.MBT"}));
  search.FileName = "*.*";
  search.FilePath = root.Path() + "/";  // a trailing separator is not doubled
  EXPECT_EQ(Search(search).size(), 4u);
}

TEST(SearchFile, MissingFolderGivesNothingAndEndSearchStillFires) {
  TSearchFile search;
  search.FilePath = "/no/such/folder/here";
  search.FileName = "*.*";
  int ended = 0;
  search.OnEndSearch = [&](TSearchFile*) { ++ended; };
  EXPECT_TRUE(Search(search).empty());
  EXPECT_EQ(ended, 1);
}

TEST(SearchFile, AnErrorInTheHandlerStopsTheWalkQuietly) {
  TempFolder root;
  MakeTree(root);
  TSearchFile search;
  search.FilePath = root.Path();
  search.FileName = "*.*";
  search.IncludeSub = true;
  int found = 0, ended = 0;
  search.OnFindFile = [&](TSearchFile*, const std::string&) {
    ++found;
    throw std::runtime_error("handler failed");
  };
  search.OnEndSearch = [&](TSearchFile* sender) {
    ++ended;
    EXPECT_TRUE(sender->Stop());
  };
  EXPECT_NO_THROW(search.StartSearch());
  EXPECT_EQ(found, 1);
  EXPECT_EQ(ended, 1);
}

TEST(SearchFile, EventsRunMidSearchAndMayStopItButNotRestartIt) {
  TempFolder root;
  MakeTree(root);
  TSearchFile search;
  search.FilePath = root.Path();
  search.FileName = "*.*";
  search.IncludeSub = true;
  auto events = BindNew<BProcessEvents, TRecordingProcessEvents>();
  int found = 0;
  bool refused = false;
  search.OnFindFile = [&](TSearchFile*, const std::string&) { ++found; };
  // The "events" of the second entry: another handler starts a search, then asks for a stop
  // by assigning false.
  events->SetAction([&] {
    if (events->Count() != 2) return;
    refused = !search.StartSearch();
    search.SetStop(false);
  });
  EXPECT_TRUE(search.StartSearch());
  EXPECT_TRUE(refused);
  EXPECT_EQ(found, 1);  // the stop came before the second entry was reported
  EXPECT_TRUE(search.Stop());
  events->SetAction(nullptr);
  search.OnFindFile = [&](TSearchFile*, const std::string&) { ++found; };
  EXPECT_TRUE(search.StartSearch());  // a new search clears the stop
  EXPECT_FALSE(search.Stop());
  EXPECT_EQ(found, 5);
}
