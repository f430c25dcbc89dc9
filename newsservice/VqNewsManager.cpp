#include "newsservice/VqNewsManager.h"

#include <algorithm>
#include <vector>
#include <unordered_map>

#include "platform/Exception.h"
#include "platform/files/FileLookup.h"
#include "platform/text/NumberText.h"
#include "base/core/text/PyCode.h"
#include "base/core/streams/Streams.h"
#include "base/core/settings/SysDir.h"
#include "base/core/text/TextHelpers.h"
#include "newsservice/VqNewsNoteSever.h"
#include "newsservice/VqNewsSettings.h"
#include "base/core/records/PacketXml.h"

#include <filesystem>

namespace {

constexpr const char* kCacheFileName = "vqNewsManager.DTA";

// The area test of the queries: no area asked, none on the record, or the same one.
bool AreaMatches(std::string_view asked, const std::string& own) {
  return asked.empty() || own.empty() || asked == own;
}

// True when the decimal text of `id` is one of the ","-separated items of `ids`; the scan
// stops at the first empty item.
bool ValueInList(int32_t id, std::string_view ids) {
  std::string wanted = std::to_string(id);
  while (!ids.empty()) {
    size_t comma = ids.find(',');
    std::string_view item = ids.substr(0, comma);
    if (item.empty()) return false;
    if (item == wanted) return true;
    if (comma == std::string_view::npos) return false;
    ids.remove_prefix(comma + 1);
  }
  return false;
}

// Appends a copy of `item` (GUID included) to `list`.
void AddCopy(TDataList& list, const TDataPacket& item) { list.Add(item.Clone()); }

// The list's items and version replaced by copies of `source`'s.
template <class TList>
void CopyList(TList& target, const TList& source) {
  target.AssignFrom(&source);
}

int32_t NumberOr0(std::string_view text) { return platform::TryStrToInt(text).value_or(0); }

// The number of characters of a UTF-8 text (bytes that do not start a sequence not counted).
size_t CharCount(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// The index of the history item searched least recently (the smallest SortXh).
int32_t LeastRecent(TVqNewsSearchList& history) {
  int32_t oldest = 0;
  for (int32_t i = 1; i < history.Count(); ++i)
    if (history.Item(i)->SortXh < history.Item(oldest)->SortXh) oldest = i;
  return oldest;
}

}  // namespace

// The five lists and five numbers of a manager, read aside so that a failed read changes
// nothing; a complete read is swapped in.
struct TVqNewsManager::TContent {
  std::unique_ptr<TVqNewsClassifyList> Classifys = std::make_unique<TVqNewsClassifyList>();
  std::unique_ptr<TVqNewsTypeList> Types = std::make_unique<TVqNewsTypeList>();
  std::unique_ptr<TVqNewsList> Newses = std::make_unique<TVqNewsList>();
  std::unique_ptr<TVqNewsAreaList> Areaes = std::make_unique<TVqNewsAreaList>();
  std::unique_ptr<TVqNewsSearchList> Searchs = std::make_unique<TVqNewsSearchList>();
  int32_t MaxNewsID = 0, NewsClassifyVer = 0, NewsTypeVer = 0, VqNewsAreaVer = 0,
          MaxSortSearchXh = 0;
};

TVqNewsManager* VqNewsManager() { return Bindings().Get<BVqNewsManager>(); }

TVqNewsManager::TVqNewsManager()
    : FVqNewsClassifys(std::make_unique<TVqNewsClassifyList>()),
      FVqNewsTypes(std::make_unique<TVqNewsTypeList>()),
      FVqNewses(std::make_unique<TVqNewsList>()),
      FVqAreaes(std::make_unique<TVqNewsAreaList>()),
      FVqNewsSearchs(std::make_unique<TVqNewsSearchList>()),
      FDefFile(SysDir().Work() + kCacheFileName) {}

TVqNewsManager::~TVqNewsManager() = default;

// -- Packet protocol ---------------------------------------------------------------------------

void TVqNewsManager::Clear() {
  std::unique_lock lock(FLock);
  TDataPacket::Clear();
  FVqNewsClassifys->Clear();
  FVqNewsTypes->Clear();
  FVqNewses->Clear();
  FVqAreaes->Clear();
  FVqNewsSearchs->Clear();
  FMaxNewsID = FNewsClassifyVer = FNewsTypeVer = FVqNewsAreaVer = FMaxSortSearchXh = 0;
}

void TVqNewsManager::SaveToStream(TStream& stream) const {
  std::shared_lock lock(FLock);
  TDataPacket::SaveToStream(stream);
  FVqNewsClassifys->SaveToStream(stream);
  FVqNewsTypes->SaveToStream(stream);
  FVqNewses->SaveToStream(stream);
  FVqAreaes->SaveToStream(stream);
  FVqNewsSearchs->SaveToStream(stream);
  StreamWriteInt(stream, FMaxNewsID);
  StreamWriteInt(stream, FNewsClassifyVer);
  StreamWriteInt(stream, FNewsTypeVer);
  StreamWriteInt(stream, FVqNewsAreaVer);
  StreamWriteInt(stream, FMaxSortSearchXh);
}

void TVqNewsManager::LoadFromStream(TStream& stream) {
  TContent read;
  TDataPacket header;
  header.LoadFromStream(stream);
  read.Classifys->LoadFromStream(stream);
  read.Types->LoadFromStream(stream);
  read.Newses->LoadFromStream(stream);
  read.Areaes->LoadFromStream(stream);
  read.Searchs->LoadFromStream(stream);
  for (int32_t* field : {&read.MaxNewsID, &read.NewsClassifyVer, &read.NewsTypeVer,
                         &read.VqNewsAreaVer, &read.MaxSortSearchXh})
    StreamReadInt(stream, *field);

  std::unique_lock lock(FLock);
  FLoadVersion = header.LoadVersion();
  FID = header.ID();
  FStatus = header.DataStatus();
  SetPUniqID(header.PUniqID());
  TakeContent(read);
}

// Swaps a complete read in (the lock held by the caller).
void TVqNewsManager::TakeContent(TContent& read) {
  FVqNewsClassifys.swap(read.Classifys);
  FVqNewsTypes.swap(read.Types);
  FVqNewses.swap(read.Newses);
  FVqAreaes.swap(read.Areaes);
  FVqNewsSearchs.swap(read.Searchs);
  FMaxNewsID = read.MaxNewsID;
  FNewsClassifyVer = read.NewsClassifyVer;
  FNewsTypeVer = read.NewsTypeVer;
  FVqNewsAreaVer = read.VqNewsAreaVer;
  FMaxSortSearchXh = read.MaxSortSearchXh;
}

void TVqNewsManager::AssignFrom(const TDataPacket* source) {
  if (source == this) return;
  TDataPacket::AssignFrom(source);
  const auto* from = ObjectAs<TVqNewsManager>(source);
  if (!from) return;
  std::shared_lock sourceLock(from->FLock);
  std::unique_lock lock(FLock);
  CopyList(*FVqNewsClassifys, *from->FVqNewsClassifys);
  CopyList(*FVqNewsTypes, *from->FVqNewsTypes);
  CopyList(*FVqNewses, *from->FVqNewses);
  CopyList(*FVqAreaes, *from->FVqAreaes);
  CopyList(*FVqNewsSearchs, *from->FVqNewsSearchs);
  FMaxNewsID = from->FMaxNewsID;
  FNewsClassifyVer = from->FNewsClassifyVer;
  FNewsTypeVer = from->FNewsTypeVer;
  FVqNewsAreaVer = from->FVqNewsAreaVer;
  FMaxSortSearchXh = from->FMaxSortSearchXh;
}

void TVqNewsManager::XMLEnCode(platform::XmlNode element) const {
  TDataPacket::XMLEnCode(element);
  std::shared_lock lock(FLock);
  XmlWritePacket(element, "VqNewsClassifys", *FVqNewsClassifys);
  XmlWritePacket(element, "VqNewsTypes", *FVqNewsTypes);
  XmlWritePacket(element, "VqNewses", *FVqNewses);
  XmlWritePacket(element, "VqAreaes", *FVqAreaes);
  XmlWritePacket(element, "VqNewsSearchs", *FVqNewsSearchs);
  XmlWriteAttrInt(element, "MaxNewsID", FMaxNewsID);
  XmlWriteAttrInt(element, "NewsClassifyVer", FNewsClassifyVer);
  XmlWriteAttrInt(element, "NewsTypeVer", FNewsTypeVer);
  XmlWriteAttrInt(element, "VqNewsAreaVer", FVqNewsAreaVer);
  XmlWriteAttrInt(element, "MaxSortSearchXh", FMaxSortSearchXh);
}

void TVqNewsManager::XMLDecode(platform::XmlNode element) {
  TDataPacket::XMLDecode(element);
  TContent read;
  XmlReadPacket(element, "VqNewsClassifys", *read.Classifys);
  XmlReadPacket(element, "VqNewsTypes", *read.Types);
  XmlReadPacket(element, "VqNewses", *read.Newses);
  XmlReadPacket(element, "VqAreaes", *read.Areaes);
  XmlReadPacket(element, "VqNewsSearchs", *read.Searchs);
  XmlReadAttrInt(element, "MaxNewsID", read.MaxNewsID);
  XmlReadAttrInt(element, "NewsClassifyVer", read.NewsClassifyVer);
  XmlReadAttrInt(element, "NewsTypeVer", read.NewsTypeVer);
  XmlReadAttrInt(element, "VqNewsAreaVer", read.VqNewsAreaVer);
  XmlReadAttrInt(element, "MaxSortSearchXh", read.MaxSortSearchXh);

  std::unique_lock lock(FLock);
  TakeContent(read);
  SortNews();
}

// -- Queries -----------------------------------------------------------------------------------

int32_t TVqNewsManager::GetVqNewsClassifys(std::string_view AreaCode,
                                           TVqNewsClassifyList& AVqNewsClassifys, int32_t Option) {
  std::shared_lock lock(FLock);
  AVqNewsClassifys.ClearItems();
  for (int32_t i = 0; i < FVqNewsClassifys->Count(); ++i) {
    const TVqNewsClassifyrec& cached = *FVqNewsClassifys->Item(i);
    if (!AreaMatches(AreaCode, cached.AreaCode)) continue;
    AddCopy(AVqNewsClassifys, cached);
    if (Option == 1) {
      auto* copy = AVqNewsClassifys.Item(AVqNewsClassifys.Count() - 1);
      TypesOf(AreaCode, true, false, *copy, 1);
    }
  }
  return AVqNewsClassifys.Count();
}

int32_t TVqNewsManager::GetVqNewsClassifys(TVqNewsClassifyList& AVqNewsClassifys, int32_t Option) {
  return GetVqNewsClassifys("", AVqNewsClassifys, Option);
}

int32_t TVqNewsManager::GetVqNewsTypes(std::string_view AreadCode,
                                       TVqNewsClassifyrec& AVqNewsClassifyrec, int32_t Option) {
  std::shared_lock lock(FLock);
  return TypesOf(AreadCode, true, false, AVqNewsClassifyrec, Option);
}

int32_t TVqNewsManager::GetVqNewsTypesInSoft(TVqNewsClassifyrec& AVqNewsClassifyrec,
                                             int32_t Option) {
  std::shared_lock lock(FLock);
  return TypesOf("", false, true, AVqNewsClassifyrec, Option);
}

// The types of a classify (the lock held by the caller): of its own ClassifyID, in the area
// when `areaTest`, and with `inSoft` also those listing the classify in AddClassifyIDs.
int32_t TVqNewsManager::TypesOf(std::string_view AreaCode, bool areaTest, bool inSoft,
                                TVqNewsClassifyrec& rec, int32_t Option) const {
  rec.NewsTypeList.ClearItems();
  int32_t added = 0;
  for (int32_t i = 0; i < FVqNewsTypes->Count(); ++i) {
    const TVqNewsTypeRec& cached = *FVqNewsTypes->Item(i);
    bool ofClassify = cached.ClassifyID == rec.ClassifyID ||
                      (inSoft && ValueInList(rec.ClassifyID, cached.AddClassifyIDs));
    if (!ofClassify || (areaTest && !AreaMatches(AreaCode, cached.AreaCode))) continue;
    AddCopy(rec.NewsTypeList, cached);
    auto* copy = rec.NewsTypeList.Item(rec.NewsTypeList.Count() - 1);
    if (Option == 1) NewsOf(*copy);
    rec.LastNewsNums += copy->LastNewsNums;
    rec.NewsNums += copy->NewsNums;
    ++added;
  }
  return added;
}

int32_t TVqNewsManager::GetVqNewses(TVqNewsTypeRec& AVqNewsTypeRec) {
  std::shared_lock lock(FLock);
  return NewsOf(AVqNewsTypeRec);
}

int32_t TVqNewsManager::NewsOf(TVqNewsTypeRec& rec) const {
  rec.NewsList.ClearItems();
  int32_t added = 0;
  for (int32_t i = 0; i < FVqNewses->Count(); ++i) {
    const TVqNewsRec& cached = *FVqNewses->Item(i);
    if (cached.NewsTypeID != rec.NewsTypeID) continue;
    AddCopy(rec.NewsList, cached);
    if (!cached.IsView) ++rec.LastNewsNums;
    ++added;
  }
  rec.NewsNums = added;
  return added;
}

int32_t TVqNewsManager::GetVqNewsAreaes(TVqNewsAreaList& AVqAreaes) {
  std::shared_lock lock(FLock);
  AVqAreaes.ClearItems();
  for (int32_t i = 0; i < FVqAreaes->Count(); ++i) AddCopy(AVqAreaes, *FVqAreaes->Item(i));
  return AVqAreaes.Count();
}

int32_t TVqNewsManager::GetLastVqNewses(std::string_view AreaCode, int32_t StartNewsID,
                                        TVqNewsList& AVqNewses) {
  std::shared_lock lock(FLock);
  AVqNewses.ClearItems();
  for (int32_t i = 0; i < FVqNewses->Count(); ++i) {
    const TVqNewsRec& cached = *FVqNewses->Item(i);
    if (cached.NewsId > StartNewsID && AreaMatches(AreaCode, cached.AreaCode))
      AddCopy(AVqNewses, cached);
  }
  return AVqNewses.Count();
}

int32_t TVqNewsManager::GetLastVqNewses(int32_t StartNewsID, TVqNewsList& AVqNewses) {
  return GetLastVqNewses("", StartNewsID, AVqNewses);
}

int32_t TVqNewsManager::SearchVqNewses(std::string_view AreadCode, int32_t AClassifyID,
                                       std::string_view AKey, TVqNewsList& AVqNewses,
                                       int32_t& IsViewNums) {
  std::shared_lock lock(FLock);
  AVqNewses.ClearItems();
  IsViewNums = 0;
  if (AKey.empty()) return 0;
  std::string text;  // title and description of one item, reused
  for (int32_t i = 0; i < FVqNewses->Count(); ++i) {
    const TVqNewsRec& cached = *FVqNewses->Item(i);
    // Unlike the other queries, an item without area does not match a given area.
    if (!AreadCode.empty() && cached.AreaCode != AreadCode) continue;
    if (AClassifyID != -1 && cached.ClassifyID != AClassifyID &&
        !ValueInList(AClassifyID, cached.AddClassifyIDs))
      continue;
    text.assign(cached.Title).append(cached.Describe);
    if (MatchTextOrPinyin(AKey, text, ' ') == 0) continue;
    if (!cached.IsView) ++IsViewNums;
    AddCopy(AVqNewses, cached);
  }
  return AVqNewses.Count();
}

int32_t TVqNewsManager::GetSearchItems(TVqNewsSearchList& AVqNewsSearchs) {
  std::shared_lock lock(FLock);
  AVqNewsSearchs.ClearItems();
  for (int32_t i = 0; i < FVqNewsSearchs->Count(); ++i)
    AddCopy(AVqNewsSearchs, *FVqNewsSearchs->Item(i));
  return AVqNewsSearchs.Count();
}

std::unique_ptr<TVqNewsSearchRec> TVqNewsManager::GetSearchItem(std::string_view ItemName) {
  std::shared_lock lock(FLock);
  for (int32_t i = 0; i < FVqNewsSearchs->Count(); ++i) {
    const TVqNewsSearchRec& cached = *FVqNewsSearchs->Item(i);
    if (platform::SameTextAscii(cached.ItemName, ItemName))
      return std::unique_ptr<TVqNewsSearchRec>(
          static_cast<TVqNewsSearchRec*>(cached.Clone().release()));
  }
  return nullptr;
}

std::unique_ptr<TVqNewsRec> TVqNewsManager::GetVqNewsRec(int32_t NewsId) {
  std::shared_lock lock(FLock);
  for (int32_t i = FVqNewses->Count() - 1; i >= 0; --i) {
    const TVqNewsRec& cached = *FVqNewses->Item(i);
    if (cached.NewsId == NewsId)
      return std::unique_ptr<TVqNewsRec>(static_cast<TVqNewsRec*>(cached.Clone().release()));
  }
  return nullptr;
}

std::string TVqNewsManager::GetVqNewsIDs() {
  std::shared_lock lock(FLock);
  std::string ids;
  for (int32_t i = 0; i < FVqNewses->Count(); ++i) {
    if (i > 0) ids += ',';
    ids += std::to_string(FVqNewses->Item(i)->NewsId);
  }
  return ids;
}

// -- Changes -----------------------------------------------------------------------------------

int32_t TVqNewsManager::UpdateSearchItem(std::string_view ItemName) {
  if (CharCount(ItemName) > kMaxSearchTextChars) return 0;
  std::unique_lock lock(FLock);
  TVqNewsSearchRec* item = nullptr;
  for (int32_t i = 0; i < FVqNewsSearchs->Count() && !item; ++i)
    if (platform::SameTextAscii(FVqNewsSearchs->Item(i)->ItemName, ItemName))
      item = FVqNewsSearchs->Item(i);
  if (!item) {
    if (FVqNewsSearchs->Count() >= kMaxSearchItems)
      FVqNewsSearchs->Delete(LeastRecent(*FVqNewsSearchs));
    auto added = std::make_unique<TVqNewsSearchRec>();
    added->ItemName = ItemName;
    item = added.get();
    FVqNewsSearchs->Add(std::move(added));
  }
  item->SortXh = ++FMaxSortSearchXh;
  return item->SortXh;
}

// Each ID is looked up in an index of the news (the last item of an ID wins, as in
// GetVqNewsRec), so a long answer costs one pass over the news.
void TVqNewsManager::UpdateVqNewsViewSorts(std::string_view ViewSorts) {
  std::unique_lock lock(FLock);
  std::unordered_map<int32_t, TVqNewsRec*> byId;
  byId.reserve(static_cast<size_t>(FVqNewses->Count()));
  for (int32_t i = 0; i < FVqNewses->Count(); ++i) {
    TVqNewsRec* rec = FVqNewses->Item(i);
    byId[rec->NewsId] = rec;
  }
  std::string rest(ViewSorts);
  for (;;) {
    std::string item = FetchToken(rest, ';');
    if (item.empty()) break;
    int32_t id = NumberOr0(FetchToken(item, '='));
    int32_t views = NumberOr0(FetchToken(item, ','));
    int32_t sort = NumberOr0(item);
    auto found = byId.find(id);
    if (found == byId.end()) continue;
    found->second->ViewNums = views;
    found->second->Sort = sort;
  }
  SortNews();
}

bool TVqNewsManager::AppendNewsViewNums(int32_t NewsID) {
  try {
    std::string url = ReadVqNewsServerURL();
    if (url.empty()) return false;
    ComPtr<TVqNewsNoteSever> upstream(new TVqNewsNoteSever(url, "UTF-8"));
    bool result = false;
    if (upstream->AppendNewsViewNums(NewsID, result) != 0) return false;
    UpdateVqNewsViewNums(NewsID);
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

void TVqNewsManager::UpdateVqNewsViewNums(int32_t NewsID) {
  std::unique_lock lock(FLock);
  for (int32_t i = FVqNewses->Count() - 1; i >= 0; --i) {
    TVqNewsRec* rec = FVqNewses->Item(i);
    if (rec->NewsId != NewsID) continue;
    ++rec->ViewNums;
    rec->IsView = true;
    return;
  }
}

// The list and its cached version take `source` and its version when that is newer (the lock
// held by the caller).
template <class TList>
bool TVqNewsManager::TakeNewer(std::unique_ptr<TList>& cached, int32_t& cachedVersion,
                               std::unique_ptr<TList>& source, int32_t TList::*version) {
  if (!source || (*source).*version <= cachedVersion) return false;
  cached.swap(source);
  cachedVersion = (*cached).*version;
  return true;
}

bool TVqNewsManager::ReplaceVqAreaes(std::unique_ptr<TVqNewsAreaList>& source) {
  std::unique_lock lock(FLock);
  return TakeNewer(FVqAreaes, FVqNewsAreaVer, source, &TVqNewsAreaList::VqNewsAreaVer);
}

bool TVqNewsManager::ReplaceVqNewsClassifys(std::unique_ptr<TVqNewsClassifyList>& source) {
  std::unique_lock lock(FLock);
  return TakeNewer(FVqNewsClassifys, FNewsClassifyVer, source,
                   &TVqNewsClassifyList::VqNewsClassifyVer);
}

bool TVqNewsManager::ReplaceVqNewsTypes(std::unique_ptr<TVqNewsTypeList>& source) {
  std::unique_lock lock(FLock);
  return TakeNewer(FVqNewsTypes, FNewsTypeVer, source, &TVqNewsTypeList::VqNewsTypeVer);
}

void TVqNewsManager::AppendVqNewses(TVqNewsList& source) {
  std::unique_lock lock(FLock);
  while (source.Count() > 0) {
    auto rec = source.Extract(source.GetItem(0));
    int32_t id = static_cast<TVqNewsRec&>(*rec).NewsId;
    if (id > FMaxNewsID) FMaxNewsID = id;
    FVqNewses->Add(std::move(rec));
  }
  SortNews();
}

// Larger Sort first; items of equal Sort keep their order.
void TVqNewsManager::SortNews() { FVqNewses->Sort(FVqNewses->SortCompare()); }

// -- Cache file --------------------------------------------------------------------------------

void TVqNewsManager::LoadData() {
  std::string file = DefFile();
  std::error_code ec;
  bool exists = std::filesystem::exists(platform::ToLocalPath(file), ec);
  if (ec) throw EFOpenError("Cannot open file \"" + file + "\". " + SystemReason(ec));
  if (!exists) return;
  LoadFromFile(file);
  std::unique_lock lock(FLock);
  BoundSearchHistory();
}

// A history written before it had bounds keeps its texts that fit and, of those, the
// kMaxSearchItems searched most recently (the lock held by the caller).
void TVqNewsManager::BoundSearchHistory() {
  TVqNewsSearchList& history = *FVqNewsSearchs;
  for (int32_t i = history.Count() - 1; i >= 0; --i)
    if (CharCount(history.Item(i)->ItemName) > kMaxSearchTextChars) history.Delete(i);
  if (history.Count() <= kMaxSearchItems) return;
  std::vector<int32_t> sorts;
  for (int32_t i = 0; i < history.Count(); ++i) sorts.push_back(history.Item(i)->SortXh);
  auto cut = sorts.end() - kMaxSearchItems;
  std::nth_element(sorts.begin(), cut, sorts.end());
  int32_t lowestKept = *cut;
  int32_t toDrop = history.Count() - kMaxSearchItems;
  for (int32_t i = history.Count() - 1; i >= 0 && toDrop > 0; --i)
    if (history.Item(i)->SortXh < lowestKept) {
      history.Delete(i);
      --toDrop;
    }
  for (int32_t i = history.Count() - 1; i >= 0 && toDrop > 0; --i)
    if (history.Item(i)->SortXh == lowestKept) {
      history.Delete(i);
      --toDrop;
    }
}

// A save writes "<file>.~<process>_<n>" and renames it over the file; one killed half-way
// leaves it behind.
int32_t TVqNewsManager::RemoveStaleTempFiles() {
  std::filesystem::path file(platform::ToLocalPath(DefFile()));
  std::string prefix = file.filename().string() + ".~";
  std::error_code ec;
  int32_t removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && entry.is_regular_file(ec) &&
        std::filesystem::remove(entry.path(), ec))
      ++removed;
  }
  return removed;
}

void TVqNewsManager::SaveData() {
  std::lock_guard saveLock(FSaveLock);
  std::string file = DefFile();
  if (!FSavesRefused.empty())
    throw EFOpenError("Cannot save \"" + file + "\". " + FSavesRefused);
  SaveToFile(file);
}

void TVqNewsManager::RefuseSaves(std::string reason) {
  std::lock_guard saveLock(FSaveLock);
  FSavesRefused = std::move(reason);
}

std::string TVqNewsManager::SavesRefused() const {
  std::lock_guard saveLock(FSaveLock);
  return FSavesRefused;
}

std::string TVqNewsManager::DefFile() const {
  std::shared_lock lock(FLock);
  return FDefFile;
}

void TVqNewsManager::SetDefFile(std::string value) {
  std::unique_lock lock(FLock);
  FDefFile = std::move(value);
}

// -- Fields ------------------------------------------------------------------------------------

int32_t TVqNewsManager::MaxNewsID() const {
  std::shared_lock lock(FLock);
  return FMaxNewsID;
}

void TVqNewsManager::SetMaxNewsID(int32_t value) {
  std::unique_lock lock(FLock);
  FMaxNewsID = value;
}

int32_t TVqNewsManager::NewsClassifyVer() const {
  std::shared_lock lock(FLock);
  return FNewsClassifyVer;
}

int32_t TVqNewsManager::NewsTypeVer() const {
  std::shared_lock lock(FLock);
  return FNewsTypeVer;
}

int32_t TVqNewsManager::VqNewsAreaVer() const {
  std::shared_lock lock(FLock);
  return FVqNewsAreaVer;
}

int32_t TVqNewsManager::MaxSortSearchXh() const {
  std::shared_lock lock(FLock);
  return FMaxSortSearchXh;
}
