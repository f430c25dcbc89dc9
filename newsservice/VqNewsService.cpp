#include "newsservice/VqNewsService.h"

#include <mutex>

#include "OnlineUpGrade/VqNewsClient.h"
#include "newsservice/VqNewsManager.h"
#include "base/core/services/WindsorContainer.h"

namespace {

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

int32_t RunCommand(TVqNewsManager& cache, uint16_t cmd, TCmdMessage& m) {
  switch (cmd) {
    case vncGetVqNewsClassifys: {
      TVqNewsClassifyList list;
      cache.GetVqNewsClassifys(m.Sp1(), list, m.P1());
      AnswerText(m, list);
      break;
    }
    case vncGetVqNewsTypes: {
      TVqNewsClassifyrec rec;
      rec.SetXMLText(m.Sp2());
      cache.GetVqNewsTypes(m.Sp1(), rec, m.P1());
      AnswerText(m, rec);
      break;
    }
    case vncGetVqNewsTypesInSoft: {
      TVqNewsClassifyrec rec;
      rec.SetXMLText(m.Sp1());
      cache.GetVqNewsTypesInSoft(rec, m.P1());
      AnswerText(m, rec);
      break;
    }
    case vncGetVqNewses: {
      TVqNewsTypeRec rec;
      rec.SetXMLText(m.Sp1());
      cache.GetVqNewses(rec);
      AnswerText(m, rec);
      break;
    }
    case vncGetVqNewsAreaes: {
      TVqNewsAreaList list;
      cache.GetVqNewsAreaes(list);
      AnswerText(m, list);
      break;
    }
    case vncGetLastVqNewses: {
      TVqNewsList list;
      cache.GetLastVqNewses(m.Sp1(), m.P1(), list);
      AnswerText(m, list);
      break;
    }
    case vncAppendNewsViewNums:
      AnswerNumber(m, cache.AppendNewsViewNums(m.P1()) ? 1 : 0);
      break;
    case vncSearchVqNewses: {
      TVqNewsList list;
      int32_t isViewNums = 0;
      cache.SearchVqNewses(m.Sp1(), m.P1(), m.Sp2(), list, isViewNums);
      AnswerText(m, list);
      m.SetP5(isViewNums);
      break;
    }
    case vncGetSearchItems: {
      TVqNewsSearchList list;
      cache.GetSearchItems(list);
      AnswerText(m, list);
      break;
    }
    case vncUpdateSearchItem:
      // P5 is 1 once the text is recorded, 0 for a text too long to be kept.
      AnswerNumber(m, cache.UpdateSearchItem(m.Sp1()) != 0 ? 1 : 0);
      break;
    case vncGetMaxVqNewsID:
      AnswerNumber(m, cache.MaxNewsID());
      break;
    case vncGetNewsClassifyVer:
      AnswerNumber(m, cache.NewsClassifyVer());
      break;
    case vncGetVqNewsTypeVer:
      AnswerNumber(m, cache.NewsTypeVer());
      break;
    case vncGetVqNewsAreaVer:
      AnswerNumber(m, cache.VqNewsAreaVer());
      break;
  }
  return 0;
}

}  // namespace

int32_t TVqNewsService::ExecCmd(uint16_t Cmd, const std::string&, TTcpConnection&,
                                TCmdMessage& message, IMsgLog*) {
  if (Cmd < vncGetVqNewsClassifys || Cmd > vncGetVqNewsAreaVer) return kCmdUnknown;
  try {
    return RunCommand(Cache(), Cmd, message);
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
