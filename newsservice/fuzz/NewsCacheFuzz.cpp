// Feeds arbitrary bytes, as the cache file "vqNewsManager.DTA", to the news service's cache
// loader (LoadData, as the service starts). What loads is saved and loaded again, and must
// save to the same bytes: a cache the service wrote always reads back as it was. Any outcome but
// a clean result or a raised exception of the loader is a finding.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (caches saved by the service's own writer) into that folder and ends.
//   build/newsservice/news_cache_fuzz newsservice/fuzz/news_cache_seeds
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "newsservice/tests/NewsFixture.h"
#include "newsservice/VqNewsManager.h"
#include "testsupport/FuzzScratch.h"
#include "testsupport/FuzzSeeds.h"

namespace {

namespace fs = std::filesystem;

void WriteSeeds(const std::string& folder) {
  // The fixture cache, one with a picture and nested news, and an empty one.
  auto fixture = news_test::MakeFixture(folder);
  fixture->SaveData();
  fs::rename(folder + "/vqNewsManager.DTA", folder + "/fixture.DTA");

  TVqNewsManager nested;
  nested.SetDefFile(folder + "/nested.DTA");
  news_test::FillFixture(nested);
  TVqNewsClassifyrec& soft = *nested.VqNewsClassifys().Item(0);
  soft.PictureStr = TBytes{0x89, 'P', 'N', 'G', 0, 1, 2};
  TVqNewsTypeRec* type = static_cast<TVqNewsTypeRec*>(soft.NewsTypeList.AddNew());
  type->NewsTypeID = 10;
  type->TypeName = "通知";
  news_test::AddNews(type->NewsList, 9, 1, 10, 1, "BJ", true, "标题", "说明").DscrDate = 45000.5;
  for (int i = 0; i < 3; ++i) nested.UpdateSearchItem("搜索" + std::to_string(i));
  nested.SaveData();

  TVqNewsManager empty;
  empty.SetDefFile(folder + "/empty.DTA");
  empty.SaveData();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testing_support::TFuzzScratchFolder folder("news-cache-fuzz");
  const std::string input = folder.Path() + "/vqNewsManager.DTA";
  testing_support::WriteFuzzFile(input, data, size);
  TVqNewsManager cache;
  cache.SetDefFile(input);
  try {
    cache.LoadData();
  } catch (const std::exception&) {
    return 0;
  }
  // What loaded saves, loads again and saves the same bytes.
  const std::string first = folder.Path() + "/first.DTA", second = folder.Path() + "/second.DTA";
  cache.SetDefFile(first);
  cache.SaveData();
  TVqNewsManager back;
  back.SetDefFile(first);
  back.LoadData();
  back.SetDefFile(second);
  back.SaveData();
  if (testing_support::ReadFuzzFile(first) != testing_support::ReadFuzzFile(second)) std::abort();
  return 0;
}
