#include "VqNewsService.h"

#include <mutex>

#include "VqNewsManager.h"
#include "WindsorContainer.h"

namespace {

// The commands of the news protocol.
enum TVqNewsCmd : uint16_t {
  cmdClassifys = 1,
  cmdTypes = 2,
  cmdTypesInSoft = 3,
  cmdNewses = 4,
  cmdAreaes = 5,
  cmdLastNewses = 6,
  cmdViewNums = 7,
  cmdSearch = 8,
  cmdSearchItems = 9,
  cmdUpdateSearchItem = 10,
  cmdMaxNewsID = 11,
  cmdClassifyVer = 12,
  cmdTypeVer = 13,
  cmdAreaVer = 14,
};

TVqNewsManager& Cache() {
  TVqNewsManager* cache = VqNewsManager();
  if (!cache) throw Exception("The news cache has not been created");
  return *cache;
}

// Empties the parameters and puts the packet's XML text into Sp5.
void AnswerText(TCmdMessage& message, TDataPacket& answer) {
  std::string text = answer.GetXMLText();
  message.EmptyPara();
  message.SetSp5(text);
}

void AnswerNumber(TCmdMessage& message, int32_t value) {
  message.EmptyPara();
  message.SetP5(value);
}

int32_t Run(TVqNewsManager& cache, uint16_t cmd, TCmdMessage& m) {
  switch (cmd) {
    case cmdClassifys: {
      TVqNewsClassifyList list;
      cache.GetVqNewsClassifys(m.Sp1(), list, m.P1());
      AnswerText(m, list);
      break;
    }
    case cmdTypes: {
      TVqNewsClassifyrec rec;
      rec.SetXMLText(m.Sp2());
      cache.GetVqNewsTypes(m.Sp1(), rec, m.P1());
      AnswerText(m, rec);
      break;
    }
    case cmdTypesInSoft: {
      TVqNewsClassifyrec rec;
      rec.SetXMLText(m.Sp1());
      cache.GetVqNewsTypesInSoft(rec, m.P1());
      AnswerText(m, rec);
      break;
    }
    case cmdNewses: {
      TVqNewsTypeRec rec;
      rec.SetXMLText(m.Sp1());
      cache.GetVqNewses(rec);
      AnswerText(m, rec);
      break;
    }
    case cmdAreaes: {
      TVqNewsAreaList list;
      cache.GetVqNewsAreaes(list);
      AnswerText(m, list);
      break;
    }
    case cmdLastNewses: {
      TVqNewsList list;
      cache.GetLastVqNewses(m.Sp1(), m.P1(), list);
      AnswerText(m, list);
      break;
    }
    case cmdViewNums:
      AnswerNumber(m, cache.AppendNewsViewNums(m.P1()) ? 1 : 0);
      break;
    case cmdSearch: {
      TVqNewsList list;
      int32_t isViewNums = 0;
      cache.SearchVqNewses(m.Sp1(), m.P1(), m.Sp2(), list, isViewNums);
      AnswerText(m, list);
      m.SetP5(isViewNums);
      break;
    }
    case cmdSearchItems: {
      TVqNewsSearchList list;
      cache.GetSearchItems(list);
      AnswerText(m, list);
      break;
    }
    case cmdUpdateSearchItem:
      // P5 is 1 once the text is recorded.
      cache.UpdateSearchItem(m.Sp1());
      AnswerNumber(m, 1);
      break;
    case cmdMaxNewsID:
      AnswerNumber(m, cache.MaxNewsID());
      break;
    case cmdClassifyVer:
      AnswerNumber(m, cache.NewsClassifyVer());
      break;
    case cmdTypeVer:
      AnswerNumber(m, cache.NewsTypeVer());
      break;
    case cmdAreaVer:
      AnswerNumber(m, cache.VqNewsAreaVer());
      break;
  }
  return 0;
}

}  // namespace

int32_t TVqNewsService::ExecCmd(uint16_t Cmd, const std::string&, TTcpConnection&,
                                TCmdMessage& message, IMsgLog*) {
  if (Cmd < cmdClassifys || Cmd > cmdAreaVer) return kCmdUnknown;
  try {
    return Run(Cache(), Cmd, message);
  } catch (const std::exception&) {
    return -1;
  }
}

void RegisterVqNewsService() {
  static std::once_flag once;
  std::call_once(once, [] {
    WindsorContainer().AddComponent(kVqNewsServiceName, IServerWork::StaticInterface(),
                                    TVqNewsService::StaticClass(), lsTransient);
  });
}
