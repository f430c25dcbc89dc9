// The news service's memory: the areas, classifies, types and news pulled from the upstream
// service, the search history of the news panel and the list versions, kept in the cache file
// "vqNewsManager.DTA". The refresh thread replaces and appends lists while the connection
// threads query them; every operation takes the manager's lock (shared for queries, exclusive
// for changes), and queries hand out copies only, so a query never sees a list half replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "base/core/records/DataPacket.h"
#include "OnlineUpGrade/VqNewsRecords.h"
#include "platform/process/Bindings.h"

// Bounds of the search history, so that no peer can grow it without end: a text longer than
// the news panel's search box holds is not recorded, and beyond the item limit the item
// searched least recently goes first.
inline constexpr size_t kMaxSearchTextChars = 200;
inline constexpr int32_t kMaxSearchItems = 10000;

class TVqNewsManager : public TDataPacket {
  LUMTREX_CLASS(TVqNewsManager, TDataPacket)
public:
  // Empty lists; DefFile is the work folder of SysDir() followed by "vqNewsManager.DTA".
  TVqNewsManager();
  ~TVqNewsManager() override;

  // -- Packet protocol -------------------------------------------------------------------------
  // Empties the five lists; MaxNewsID, the three versions and MaxSortSearchXh 0.
  void Clear() override;
  // Header, classify, type, news, area and search lists, then int32 MaxNewsID,
  // NewsClassifyVer, NewsTypeVer, VqNewsAreaVer and MaxSortSearchXh.
  void SaveToStream(TStream& stream) const override;
  // Reads that form. The cache changes only when everything was read: on a failure
  // (EReadError and the lists' errors) it is as it was. The news are not re-sorted.
  void LoadFromStream(TStream& stream) override;
  // From a TVqNewsManager: copies of its five lists and its five numbers.
  void AssignFrom(const TDataPacket* source) override;
  // Child elements "VqNewsClassifys", "VqNewsTypes", "VqNewses", "VqAreaes", "VqNewsSearchs"
  // and the attributes "MaxNewsID", "NewsClassifyVer", "NewsTypeVer", "VqNewsAreaVer",
  // "MaxSortSearchXh" (left out when 0).
  void XMLEnCode(platform::XmlNode element) const override;
  // Reads that form and sorts the news.
  void XMLDecode(platform::XmlNode element) override;

  // -- Queries: each fills a list or record the caller owns with copies ----------------------
  // Area test below: the query's area is empty, or the record's is, or both are equal.
  // Copies of the classifies that pass the area test (the list is emptied first); with Option
  // 1 each copy's types are filled by GetVqNewsTypes (same area, Option 1). Returns the count.
  int32_t GetVqNewsClassifys(std::string_view AreaCode, TVqNewsClassifyList& AVqNewsClassifys,
                             int32_t Option);
  int32_t GetVqNewsClassifys(TVqNewsClassifyList& AVqNewsClassifys, int32_t Option);
  // The record's NewsTypeList := copies of the types of its ClassifyID that pass the area test
  // (with Option 1 each with its news); their LastNewsNums and NewsNums are added to the
  // record's own. Returns the number of types.
  int32_t GetVqNewsTypes(std::string_view AreadCode, TVqNewsClassifyrec& AVqNewsClassifyrec,
                         int32_t Option);
  // As GetVqNewsTypes without the area test, also taking the types whose AddClassifyIDs list
  // the record's ClassifyID.
  int32_t GetVqNewsTypesInSoft(TVqNewsClassifyrec& AVqNewsClassifyrec, int32_t Option);
  // The record's NewsList := copies of the news of its NewsTypeID; its LastNewsNums grows by
  // the unviewed ones, its NewsNums becomes their number, which is returned.
  int32_t GetVqNewses(TVqNewsTypeRec& AVqNewsTypeRec);
  // Copies of every area. Returns the count.
  int32_t GetVqNewsAreaes(TVqNewsAreaList& AVqAreaes);
  // Copies of the news with NewsId above StartNewsID that pass the area test. Returns the count.
  int32_t GetLastVqNewses(std::string_view AreaCode, int32_t StartNewsID, TVqNewsList& AVqNewses);
  int32_t GetLastVqNewses(int32_t StartNewsID, TVqNewsList& AVqNewses);
  // Copies of the news of the area (an item without area only when no area is given) and of
  // the classify (-1: any; else ClassifyID or AddClassifyIDs) whose title and description
  // match AKey by MatchTextOrPinyin; IsViewNums := how many of them are unviewed. Returns the
  // count; an empty key matches nothing.
  int32_t SearchVqNewses(std::string_view AreadCode, int32_t AClassifyID, std::string_view AKey,
                         TVqNewsList& AVqNewses, int32_t& IsViewNums);
  // Copies of the search history. Returns the count.
  int32_t GetSearchItems(TVqNewsSearchList& AVqNewsSearchs);
  // A copy of the first history item named ItemName (ASCII letter case ignored); none when absent.
  std::unique_ptr<TVqNewsSearchRec> GetSearchItem(std::string_view ItemName);
  // A copy of the last news item with that NewsId; none when absent.
  std::unique_ptr<TVqNewsRec> GetVqNewsRec(int32_t NewsId);
  // The NewsId of every news item in cache order, joined by ",".
  std::string GetVqNewsIDs();

  // -- Changes --------------------------------------------------------------------------------
  // Records a search: the history item of that name (ASCII letter case ignored; appended when
  // absent, after dropping the item with the smallest SortXh when the history holds
  // kMaxSearchItems) gets the next SortXh, which is returned. A text of more than
  // kMaxSearchTextChars characters is not recorded: 0 then.
  int32_t UpdateSearchItem(std::string_view ItemName);
  // Applies "id=views,sort;id=views,sort;..." (up to the first empty item; a missing or
  // malformed number counts 0) to the news with those IDs, then sorts the news.
  void UpdateVqNewsViewSorts(std::string_view ViewSorts);
  // Counts one view upstream (a client of its own for this call) and, when the request
  // succeeded, locally. The upstream's answer; false without an upstream address or when the
  // request fails. Never raises.
  bool AppendNewsViewNums(int32_t NewsID);
  // Adds 1 to the item's ViewNums and sets its IsView; nothing when absent.
  void UpdateVqNewsViewNums(int32_t NewsID);
  // When `source`'s version is greater than the cached one: the list becomes `source` (taken
  // over; `source` then holds the old list) and the cached version `source`'s; true then.
  // Otherwise nothing changes.
  bool ReplaceVqAreaes(std::unique_ptr<TVqNewsAreaList>& source);
  bool ReplaceVqNewsClassifys(std::unique_ptr<TVqNewsClassifyList>& source);
  bool ReplaceVqNewsTypes(std::unique_ptr<TVqNewsTypeList>& source);
  // Moves `source`'s items (emptying it) to the end of the news (IDs already cached are not
  // checked), raises MaxNewsID to their largest NewsId and sorts the news.
  void AppendVqNewses(TVqNewsList& source);

  // -- Cache file -----------------------------------------------------------------------------
  // Reads the cache from DefFile when the file exists, and brings its search history within
  // its bounds. Raises the read errors of a damaged or unreadable file, and EFOpenError when
  // whether it exists cannot be told (the cache then as it was).
  void LoadData();
  // Removes what saves killed half-way left beside DefFile (its temporary files); returns how
  // many. Only while no other process saves this cache.
  int32_t RemoveStaleTempFiles();
  // Writes the cache to DefFile, replacing the file only by a complete new one. Raises
  // EFOpenError / EWriteError, and EFOpenError naming the reason while saves are refused.
  void SaveData();
  // Refuses every later save with `reason` (a cache file that could not be loaded stays as it
  // is); an empty reason allows them again.
  void RefuseSaves(std::string reason);
  // Why saves are refused; empty when they are not.
  std::string SavesRefused() const;
  std::string DefFile() const;
  void SetDefFile(std::string value);

  // -- Fields ---------------------------------------------------------------------------------
  int32_t MaxNewsID() const;
  void SetMaxNewsID(int32_t value);
  int32_t NewsClassifyVer() const;
  int32_t NewsTypeVer() const;
  int32_t VqNewsAreaVer() const;
  int32_t MaxSortSearchXh() const;
  // The cached lists themselves, unguarded: only while no other thread uses the manager
  // (loading fixtures, inspecting results in tests).
  TVqNewsClassifyList& VqNewsClassifys() { return *FVqNewsClassifys; }
  TVqNewsTypeList& VqNewsTypes() { return *FVqNewsTypes; }
  TVqNewsList& VqNewses() { return *FVqNewses; }
  TVqNewsAreaList& VqAreaes() { return *FVqAreaes; }
  TVqNewsSearchList& VqNewsSearchs() { return *FVqNewsSearchs; }

private:
  struct TContent;
  void TakeContent(TContent& read);
  int32_t TypesOf(std::string_view AreaCode, bool areaTest, bool inSoft, TVqNewsClassifyrec& rec,
                  int32_t Option) const;
  int32_t NewsOf(TVqNewsTypeRec& rec) const;
  void SortNews();
  void BoundSearchHistory();
  template <class TList>
  static bool TakeNewer(std::unique_ptr<TList>& cached, int32_t& cachedVersion,
                        std::unique_ptr<TList>& source, int32_t TList::*version);

  mutable std::shared_mutex FLock;
  mutable std::mutex FSaveLock;  // one save at a time; guards FSavesRefused
  std::string FSavesRefused;
  std::unique_ptr<TVqNewsClassifyList> FVqNewsClassifys;
  std::unique_ptr<TVqNewsTypeList> FVqNewsTypes;
  std::unique_ptr<TVqNewsList> FVqNewses;
  std::unique_ptr<TVqNewsAreaList> FVqAreaes;
  std::unique_ptr<TVqNewsSearchList> FVqNewsSearchs;
  int32_t FMaxNewsID = 0;
  int32_t FNewsClassifyVer = 0;
  int32_t FNewsTypeVer = 0;
  int32_t FVqNewsAreaVer = 0;
  int32_t FMaxSortSearchXh = 0;
  std::string FDefFile;
};

// The news cache slot: the service module binds its cache (not owned); none outside it.
struct BVqNewsManager {
  using Type = TVqNewsManager*;
  static constexpr std::string_view Name = "VqNewsManager";
  static Type Default() { return nullptr; }
};
TVqNewsManager* VqNewsManager();
