// The upgrade client's readers on random answers of the upgrade service: the first input byte
// chooses the command whose answer the rest is (its value modulo 4): the list of offered files
// (GetUpgradeList, GetUpgradeListByParaList), a piece of a file (GetFileData: the "string"
// element, then the data container's text form, as the download reads it), a file size
// (GetFileSize) or a hash (GetFileHash). Every answer must end in a result or one of the
// readers' exceptions, never a crash, a hang, a leak or an allocation of what a length claims.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (answers built with the records' and the data container's own writers) into that folder and
// ends.
//   build/OnlineUpGrade/upgrade_reply_fuzz OnlineUpGrade/fuzz/upgrade_reply_seeds
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>

#include "OnlineUpGrade/OnlineUpGradeThread.h"
#include "OnlineUpGrade/UpgradeManageSvr.h"
#include "base/core/crypto/EnDataPacket.h"
#include "base/core/records/XmlValues.h"
#include "testsupport/FuzzSeeds.h"

namespace {

enum TAnswer { kFileList, kFileData, kFileSize, kFileHash, kAnswers };

void ReadAnswer(int kind, std::string_view ans) {
  switch (kind) {
    case kFileList: {
      TUpgradeFileList list;
      DecodeUpgradeFileList(ans, list);
      for (int32_t i = 0; i < list.Count(); ++i)
        if (const TUpgradeFileRec* file = list.Item(i)) (void)IsPlainUpgradeFileName(file->FileName);
      break;
    }
    case kFileData: {
      std::string text;
      THttpClientbase::DecodeStrResult(ans, text);
      (void)DeCodeDataStr("", text);
      break;
    }
    case kFileSize: {
      int64_t size = 0;
      THttpClientbase::DecodeInt64Result(ans, size);
      break;
    }
    default: {
      std::string hash;
      THttpClientbase::DecodeStrResult(ans, hash);
      break;
    }
  }
}

// An answer document whose top element `name` holds `text`, or what `fill` writes into it.
template <class F>
std::string AnswerXml(std::string_view name, F&& fill) {
  XmlDocument doc = NewXMLDocument();
  XmlNode top = XmlAddChild(doc.Node(), name);
  fill(top);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doc.Text();
}

std::string TextAnswer(std::string_view name, const std::string& text) {
  return AnswerXml(name, [&](XmlNode top) { top.SetText(text); });
}

void WriteSeeds(const std::string& folder) {
  auto put = [&](const std::string& name, int kind, const std::string& answer) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(static_cast<char>(kind));
    out << answer;
  };
  TUpgradeFileList list;
  for (const char* name : {"ExeUpData.zip", "Renvoly"}) {
    auto* file = static_cast<TUpgradeFileRec*>(list.AddNew());
    file->FileName = name;
    file->FileVersion = "5.0.0.2";
    file->FileSize = 123456;
    file->FileHash = "0123456789abcdef0123456789abcdef";
    file->RelativePath = std::string("Dek/") + name;
    file->SoftClassify = "LumtrexPrinter";
  }
  put("file-list.xml", kFileList, AnswerXml("UpgradeFileList", [&](XmlNode top) { list.XMLEnCode(top); }));
  put("error-result.xml", kFileList, AnswerXml("Error_Result", [](XmlNode top) {
        XmlAddChild(top, "Code").SetText("-3");
        XmlAddChild(top, "Msg").SetText("没有升级内容");
      }));
  std::string piece(3000, '\0');
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 7 % 251);
  put("file-data.xml", kFileData, TextAnswer("string", EnCodeDataStr("", piece.substr(0, 200), false)));
  put("file-data-zlib.xml", kFileData, TextAnswer("string", EnCodeDataStr("", piece, true)));
  put("file-size.xml", kFileSize, TextAnswer("int64", "123456"));
  put("file-hash.xml", kFileHash, TextAnswer("string", "0123456789abcdef0123456789abcdef"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  try {
    ReadAnswer(data[0] % kAnswers, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  } catch (const std::exception&) {
  }
  return 0;
}
