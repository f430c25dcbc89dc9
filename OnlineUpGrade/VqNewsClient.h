// The news protocol between the program and the local news service, and its client.
//
// One TCmdMessage per request and one per reply (TTcpClientBase), uncompressed, unciphered and
// with an empty UID. Requests carry integer arguments in P1 and texts in Sp1 / Sp2 (records as
// their XMLText); the service empties P1..P5 and Sp1..Sp5 and answers in P5 (a number) and
// Sp5 (the XMLText of a record or list, VqNewsRecords.h). ResCode: 0 success, -1 the command
// failed inside the service, -24 unknown command.
//
//   TVqNewsClient client("127.0.0.1", kVqNewsServicePort, 10000);
//   TVqNewsClassifyrec soft;  soft.ClassifyID = 7;
//   int32_t types = client.GetVqNewsTypesInSoft(soft, kVqNewsOptionNested);
//
// Each operation is one blocking exchange on the calling thread. "Failed" below means the
// exchange gave anything but 0 (no service: -9 after the connect tries; or the reply's
// non-zero ResCode); a failed operation leaves its list or record argument untouched. A reply
// text that is no XML, or lacks the root "VqDataPacket", loads as an empty list or record.
// No operation raises for network or reply faults.
#pragma once

#include <cstdint>
#include <string_view>

#include "OnlineUpGrade/TcpClientBase.h"
#include "OnlineUpGrade/VqNewsRecords.h"

// The port the news service listens on, on the local machine.
inline constexpr int32_t kVqNewsServicePort = 65012;
// The Option argument asking for nested data (a classify's types, each with its news).
inline constexpr int32_t kVqNewsOptionNested = 1;

// The news commands (the request's Cmd).
enum TVqNewsCmd : uint16_t {
  vncGetVqNewsClassifys = 1,
  vncGetVqNewsTypes = 2,
  vncGetVqNewsTypesInSoft = 3,
  vncGetVqNewses = 4,
  vncGetVqNewsAreaes = 5,
  vncGetLastVqNewses = 6,
  vncAppendNewsViewNums = 7,
  vncSearchVqNewses = 8,
  vncGetSearchItems = 9,
  vncUpdateSearchItem = 10,
  vncGetMaxVqNewsID = 11,
  vncGetNewsClassifyVer = 12,
  vncGetVqNewsTypeVer = 13,
  vncGetVqNewsAreaVer = 14,
};

class TVqNewsClient : public TTcpClientBase {
public:
  using TTcpClientBase::TTcpClientBase;

  // 1: P1 Option, Sp1 AreaCode. Loads the list from Sp5 (with types and news when Option is
  // kVqNewsOptionNested); returns its count minus 1 (-1 for an empty answer), 0 when failed.
  int32_t GetVqNewsClassifys(std::string_view AreaCode, TVqNewsClassifyList& AVqNewsClassifys,
                             int32_t Option) const;
  // 2: P1 Option, Sp1 AreaCode, Sp2 the record's XMLText. Loads the record from Sp5 (its
  // NewsTypeList set to its types for the area); returns the number of its types, 0 when failed.
  int32_t GetVqNewsTypes(std::string_view AreadCode, TVqNewsClassifyrec& AVqNewsClassifyrec,
                         int32_t Option) const;
  // 3: P1 Option, Sp1 the record's XMLText. As command 2, with the types that name the
  // classify in their AddClassifyIDs as well.
  int32_t GetVqNewsTypesInSoft(TVqNewsClassifyrec& AVqNewsClassifyrec, int32_t Option) const;
  // 4: Sp1 the type record's XMLText. Loads the record from Sp5 (NewsList set to its news,
  // NewsNums and LastNewsNums counted); returns the number of its news, 0 when failed.
  int32_t GetVqNewses(TVqNewsTypeRec& AVqNewsTypeRec) const;
  // 5: no arguments. Loads every area; returns the count, 0 when failed.
  int32_t GetVqNewsAreaes(TVqNewsAreaList& AVqAreaes) const;
  // 6: Sp1 AreaCode, P1 StartNewsID. Loads the news with a NewsId above StartNewsID for the
  // area; returns the count, 0 when failed.
  int32_t GetLastVqNewses(std::string_view AreaCode, int32_t StartNewsID, TVqNewsList& AVqNewses) const;
  // 7: P1 NewsID. True when the upstream service counted the view (P5 not 0); false when failed.
  bool AppendNewsViewNums(int32_t NewsID) const;
  // 8: Sp1 AreaCode, Sp2 AKey, P1 AClassifyID (-1: any classify). Loads the matching news and
  // sets IsViewNums to how many of them are not yet viewed (P5); returns the count. When
  // failed: 0, and IsViewNums keeps its value.
  int32_t SearchVqNewses(std::string_view AreaCode, int32_t AClassifyID, std::string_view AKey,
                         TVqNewsList& AVqNewses, int32_t& IsViewNums) const;
  // 9: no arguments. Loads the whole search history; returns the count, 0 when failed.
  int32_t GetSearchItems(TVqNewsSearchList& AVqNewsSearchs) const;
  // 10: Sp1 ItemName. The service records the search; true when it answers P5 not 0, false
  // when failed.
  bool UpdateSearchItem(std::string_view ItemName) const;
  // 11: the highest NewsId the service has cached (P5); 0 when failed.
  int32_t GetMaxVqNewsID() const;
  // 12, 13, 14: the versions of the service's classify, type and area lists (P5); 0 when failed.
  int32_t GetNewsClassifyVer() const;
  int32_t GetVqNewsTypeVer() const;
  int32_t GetVqNewsAreaVer() const;

private:
  // One exchange of `message`; true when it gave 0.
  bool Send(TCmdMessage& message) const;
  // Commands 11 to 14: P5 of a successful exchange of `cmd` alone, else 0.
  int32_t AskNumber(TVqNewsCmd cmd) const;
};
