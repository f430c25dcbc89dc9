#include "OnlineUpGrade/VqNewsClient.h"

#include <exception>
#include <memory>

#include "base/core/net/CmdMessage.h"

namespace {

// A request of `cmd` with its arguments; the other parameters stay 0 and empty.
std::unique_ptr<TCmdMessage> NewRequest(const TTcpClientBase& client, TVqNewsCmd cmd,
                                        int32_t p1 = 0, std::string_view sp1 = {},
                                        std::string_view sp2 = {}) {
  auto message = client.CreateMessage();
  message->SetCmd(cmd);
  message->SetP1(p1);
  message->SetSp1(sp1);
  message->SetSp2(sp2);
  return message;
}

// Replaces the packet's content by the answer text. A text the packet cannot decode (a
// malformed date, say) leaves it empty, as a text that is no XML does.
void LoadAnswer(TDataPacket& packet, const std::string& text) {
  try {
    packet.SetXMLText(text);
  } catch (const std::exception&) {
    packet.Clear();
  }
}

}  // namespace

bool TVqNewsClient::Send(TCmdMessage& message) const { return SendMessage(message) == kCmdResultOk; }

int32_t TVqNewsClient::AskNumber(TVqNewsCmd cmd) const {
  auto message = NewRequest(*this, cmd);
  return Send(*message) ? message->P5() : 0;
}

int32_t TVqNewsClient::GetVqNewsClassifys(std::string_view AreaCode,
                                          TVqNewsClassifyList& AVqNewsClassifys,
                                          int32_t Option) const {
  auto message = NewRequest(*this, vncGetVqNewsClassifys, Option, AreaCode);
  if (!Send(*message)) return 0;
  LoadAnswer(AVqNewsClassifys, message->Sp5());
  return AVqNewsClassifys.Count() - 1;
}

int32_t TVqNewsClient::GetVqNewsTypes(std::string_view AreadCode,
                                      TVqNewsClassifyrec& AVqNewsClassifyrec,
                                      int32_t Option) const {
  auto message = NewRequest(*this, vncGetVqNewsTypes, Option, AreadCode, AVqNewsClassifyrec.XMLText());
  if (!Send(*message)) return 0;
  LoadAnswer(AVqNewsClassifyrec, message->Sp5());
  return AVqNewsClassifyrec.NewsTypeList.Count();
}

int32_t TVqNewsClient::GetVqNewsTypesInSoft(TVqNewsClassifyrec& AVqNewsClassifyrec,
                                            int32_t Option) const {
  auto message = NewRequest(*this, vncGetVqNewsTypesInSoft, Option, AVqNewsClassifyrec.XMLText());
  if (!Send(*message)) return 0;
  LoadAnswer(AVqNewsClassifyrec, message->Sp5());
  return AVqNewsClassifyrec.NewsTypeList.Count();
}

int32_t TVqNewsClient::GetVqNewses(TVqNewsTypeRec& AVqNewsTypeRec) const {
  auto message = NewRequest(*this, vncGetVqNewses, 0, AVqNewsTypeRec.XMLText());
  if (!Send(*message)) return 0;
  LoadAnswer(AVqNewsTypeRec, message->Sp5());
  return AVqNewsTypeRec.NewsList.Count();
}

int32_t TVqNewsClient::GetVqNewsAreaes(TVqNewsAreaList& AVqAreaes) const {
  auto message = NewRequest(*this, vncGetVqNewsAreaes);
  if (!Send(*message)) return 0;
  LoadAnswer(AVqAreaes, message->Sp5());
  return AVqAreaes.Count();
}

int32_t TVqNewsClient::GetLastVqNewses(std::string_view AreaCode, int32_t StartNewsID,
                                       TVqNewsList& AVqNewses) const {
  auto message = NewRequest(*this, vncGetLastVqNewses, StartNewsID, AreaCode);
  if (!Send(*message)) return 0;
  LoadAnswer(AVqNewses, message->Sp5());
  return AVqNewses.Count();
}

bool TVqNewsClient::AppendNewsViewNums(int32_t NewsID) const {
  auto message = NewRequest(*this, vncAppendNewsViewNums, NewsID);
  return Send(*message) && message->P5() != 0;
}

int32_t TVqNewsClient::SearchVqNewses(std::string_view AreaCode, int32_t AClassifyID,
                                      std::string_view AKey, TVqNewsList& AVqNewses,
                                      int32_t& IsViewNums) const {
  auto message = NewRequest(*this, vncSearchVqNewses, AClassifyID, AreaCode, AKey);
  if (!Send(*message)) return 0;
  LoadAnswer(AVqNewses, message->Sp5());
  IsViewNums = message->P5();
  return AVqNewses.Count();
}

int32_t TVqNewsClient::GetSearchItems(TVqNewsSearchList& AVqNewsSearchs) const {
  auto message = NewRequest(*this, vncGetSearchItems);
  if (!Send(*message)) return 0;
  LoadAnswer(AVqNewsSearchs, message->Sp5());
  return AVqNewsSearchs.Count();
}

bool TVqNewsClient::UpdateSearchItem(std::string_view ItemName) const {
  auto message = NewRequest(*this, vncUpdateSearchItem, 0, ItemName);
  return Send(*message) && message->P5() != 0;
}

int32_t TVqNewsClient::GetMaxVqNewsID() const { return AskNumber(vncGetMaxVqNewsID); }

int32_t TVqNewsClient::GetNewsClassifyVer() const { return AskNumber(vncGetNewsClassifyVer); }

int32_t TVqNewsClient::GetVqNewsTypeVer() const { return AskNumber(vncGetVqNewsTypeVer); }

int32_t TVqNewsClient::GetVqNewsAreaVer() const { return AskNumber(vncGetVqNewsAreaVer); }
