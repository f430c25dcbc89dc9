/*
 * Checks that an error record with an ID, a code and a message survives the ways it travels: as a
 * binary stream, as an XML element and by assignment from another packet. One helper fills the
 * record, so the tests share the expected values, while each test builds its own records and
 * streams and passes no state on.
 */
#include "base/core/net/ErrorResult.h"

#include <gtest/gtest.h>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/records/XmlValues.h"

namespace {

void FillError(TError_Result& e) {
  e.SetID(4);
  e.Code = "-3";
  e.Msg = "用户未登陆\r\n请重新登录";
}

}  // namespace

TEST(ErrorResult, StreamFormRoundTrips) {
  TError_Result source;
  FillError(source);
  TMemoryStream stream;
  source.SaveToStream(stream);
  stream.SetPosition(0);
  TError_Result copy;
  copy.LoadFromStream(stream);
  EXPECT_EQ(copy.ID(), 4);
  EXPECT_EQ(copy.Code, "-3");
  EXPECT_EQ(copy.Msg, source.Msg);
  // Ending exactly at the end shows that loading consumed what saving wrote; reading less would
  // leave whatever follows in a stream misaligned.
  EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(ErrorResult, TruncatedStreamRaises) {
  TError_Result source;
  FillError(source);
  TMemoryStream stream;
  source.SaveToStream(stream);
  TMemoryStream cut;
  // Three bytes short, the data ends before the record does, so the load must raise rather than
  // report success.
  cut.WriteBuffer(stream.Memory(), stream.Size() - 3);
  cut.SetPosition(0);
  TError_Result copy;
  EXPECT_THROW(copy.LoadFromStream(cut), EReadError);
}

TEST(ErrorResult, XmlFormPutsCodeInAnAttributeAndMsgInAnElement) {
  TError_Result source;
  FillError(source);
  XmlDocument doc = NewXMLDocument();
  XmlNode element = doc.Node().AppendElement("Error_Result");
  source.XMLEnCode(element);
  EXPECT_EQ(element.AttributeValue("Code"), "-3");
  EXPECT_TRUE(element.FindChild("Msg"));
  TError_Result copy;
  copy.XMLDecode(element);
  EXPECT_EQ(copy.Code, "-3");
  EXPECT_EQ(copy.Msg, source.Msg);

  // Empty texts leave no trace in the XML: neither the attribute nor the element is written.
  TError_Result empty;
  XmlNode bare = doc.Node().AppendElement("Error_Result");
  empty.XMLEnCode(bare);
  EXPECT_FALSE(bare.HasAttribute("Code"));
  EXPECT_FALSE(bare.FindChild("Msg"));
}

TEST(ErrorResult, AssignFromCopiesItsFieldsOnlyFromItsOwnClass) {
  TError_Result source;
  FillError(source);
  TError_Result copy;
  copy.AssignFrom(&source);
  EXPECT_EQ(copy.Code, "-3");
  EXPECT_EQ(copy.Msg, source.Msg);
  EXPECT_EQ(copy.ID(), 4);

  // From a plain TDataPacket just the ID is taken over: it turns from 4 to 9, while Code stays
  // "-3".
  TDataPacket other;
  other.SetID(9);
  copy.AssignFrom(&other);
  EXPECT_EQ(copy.Code, "-3");
  EXPECT_EQ(copy.ID(), 9);

  copy.Clear();
  EXPECT_TRUE(copy.Code.empty() && copy.Msg.empty());
  EXPECT_EQ(copy.ID(), 0);
}
