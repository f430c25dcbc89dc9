#include <gtest/gtest.h>

#include "base/core/settings/SettingsRecords.h"
#include "base/core/streams/MemoryStreams.h"

namespace {

// u16 length, the code page 936 bytes, a zero byte; the empty text is u16 0 alone.
std::string Counted(const std::string& cp936) {
  if (cp936.empty()) return std::string(2, '\0');
  const uint16_t n = static_cast<uint16_t>(cp936.size());
  return std::string(reinterpret_cast<const char*>(&n), 2) + cp936 + std::string(1, '\0');
}
std::string Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Version 1000, ID 0, status 0, no GUID.
std::string Header() { return Int(1000) + Int(0) + Int(0) + std::string(2, '\0'); }

void FillLclFile(TLclFileRec& rec) {
  rec.FileName = "userprintdef";
  rec.FileNameExt = "userprintdef.def";
  rec.LocalPath = "/reports/";
  rec.OwnerType = 2;
  rec.ResPath = "\\res";
  rec.ClassifyDefIDs = "20";
}

}  // namespace

TEST(SettingsRecords, StreamFormsFollowTheFieldOrder) {
  TLclFileRec rec;
  FillLclFile(rec);
  TMemoryStream s;
  rec.SaveToStream(s);
  EXPECT_EQ(s.View(), Header() + Counted("userprintdef") + Counted("userprintdef.def") +
                          Counted("/reports/") + Int(2) + Counted("") + Counted("\\res") +
                          Counted("20"));
  TSoftSummerRec summer;
  summer.OemVersion = "3.1";
  summer.SysCaption = "计价";
  TMemoryStream s2;
  summer.SaveToStream(s2);
  EXPECT_EQ(s2.View(), Header() + Counted("3.1") + Counted("\xBC\xC6\xBC\xDB"));
  TProfileConditionRec cond;
  cond.ConditionName = "N";
  cond.ConditionValue = "V";
  TMemoryStream s3;
  cond.SaveToStream(s3);
  EXPECT_EQ(s3.View(), Header() + Counted("N") + Counted("V"));

  // Round trip, and every prefix fails with a read error.
  s.SetPosition(0);
  TLclFileRec back;
  back.LoadFromStream(s);
  EXPECT_EQ(back.LocalPath, "/reports/");
  EXPECT_EQ(back.OwnerType, 2);
  EXPECT_EQ(back.ClassifyDefIDs, "20");
  const std::string bytes(s.View());
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    cut.SetPosition(0);
    TLclFileRec target;
    EXPECT_THROW(target.LoadFromStream(cut), EReadError) << n;
  }
}

TEST(SettingsRecords, XmlLeavesOutEmptyTextsAndZero) {
  TLclFileRec rec;
  FillLclFile(rec);
  const std::string xml = rec.GetXMLText();
  EXPECT_NE(xml.find("<LocalPath>/reports/</LocalPath>"), std::string::npos);
  EXPECT_NE(xml.find("<OwnerType>2</OwnerType>"), std::string::npos);
  EXPECT_EQ(xml.find("OwnerName"), std::string::npos);
  TLclFileRec empty;
  EXPECT_EQ(empty.GetXMLText().find("OwnerType"), std::string::npos);
  TLclFileRec back;
  back.SetXMLText(xml);
  EXPECT_EQ(back.FileNameExt, "userprintdef.def");
  EXPECT_EQ(back.ResPath, "\\res");

  TSoftSummerRec summer;
  summer.SysCaption = "计价";
  TSoftSummerRec summerBack;
  summerBack.SetXMLText(summer.GetXMLText());
  EXPECT_EQ(summerBack.SysCaption, "计价");
  EXPECT_EQ(summerBack.OemVersion, "");
}

TEST(SettingsRecords, CopiesAndClearCarryTheReference) {
  TLclFileRec content;
  TLclFileRec rec;
  FillLclFile(rec);
  rec.RefData = &content;
  rec.UniqID();  // made now, so the clone has one to take
  TLclFileRec copy;
  copy.CloneFrom(&rec);
  EXPECT_EQ(copy.RefData, &content);
  EXPECT_EQ(copy.UniqID(), rec.UniqID());
  EXPECT_EQ(copy.FileName, "userprintdef");
  TSoftSummerRec other;
  other.OemVersion = "x";
  copy.AssignFrom(&other);  // another class: the fields stay
  EXPECT_EQ(copy.FileName, "userprintdef");
  copy.Clear();
  EXPECT_EQ(copy.RefData, nullptr);
  EXPECT_EQ(copy.FileName, "");
  EXPECT_EQ(copy.OwnerType, 0);
}
