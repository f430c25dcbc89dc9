#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/core/records/XmlValues.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/storage/RFSService.h"
#include "doc/storage/RemoteFileRecs.h"

namespace {

std::string StreamBytes(TDataPacket& packet) {
  TMemoryStream s;
  packet.SaveToStream(s);
  return std::string(s.View());
}

template <class T>
void LoadBytes(T& packet, const std::string& bytes) {
  TReadOnlyMemoryStream s(bytes);
  packet.LoadFromStream(s);
}

std::string XmlOf(TDataPacket& packet) { return packet.GetXMLText(); }

}  // namespace

TEST(RemoteFileRecs, FileRecordsRoundTripInBothForms) {
  TFileRec rec;
  rec.DataVer = 3;
  rec.DataTag = 4;
  rec.LastModi = "2024-1-2 03:04:05";
  rec.LastLock = "张三";
  rec.ModiDate = 45000.5;
  rec.RightMask = 2;
  rec.Name = "\x05MainDoc00000001";
  rec.LastName = "old";
  rec.Size = 10;
  rec.Deep = 1;
  rec.HashCode = "ABC";
  rec.SetLocked(true);
  rec.SetRenamed(true);
  EXPECT_EQ(rec.DataStatus(), (1 << 3) | (1 << 5));

  TFileRec copy;
  LoadBytes(copy, StreamBytes(rec));
  EXPECT_EQ(StreamBytes(copy), StreamBytes(rec));
  EXPECT_EQ(copy.LastLock, "张三");
  EXPECT_TRUE(copy.Locked());

  TFileRec fromXml;
  rec.Name = "Doc";
  fromXml.SetXMLText(XmlOf(rec));
  EXPECT_EQ(fromXml.Name, "Doc");
  EXPECT_EQ(fromXml.ModiDate, 45000.5);
  EXPECT_EQ(fromXml.HashCode, "ABC");

  // Attributes copy from a file record, not the other way round.
  TFileAttribRec attrib;
  attrib.AssignFrom(&rec);
  EXPECT_EQ(attrib.DataVer, 3);
  TFileRec target;
  target.Name = "kept";
  target.AssignFrom(&attrib);
  EXPECT_EQ(target.Name, "kept");
  EXPECT_EQ(target.DataVer, 3);
}

TEST(RemoteFileRecs, FolderListOperations) {
  TFileRecList list;
  TFileRec* a = list.GetFile("A");
  EXPECT_EQ(list.GetFile("a"), a);
  EXPECT_TRUE(list.MarkDeleteElement("A"));
  EXPECT_TRUE(a->Deleted() && a->Modified());
  EXPECT_FALSE(list.Find("A"));
  EXPECT_TRUE(list.DeleteMarkElement("a"));
  TFileRec* second = list.GetFile("A");  // a name only a deleted entry carries gets a live one
  EXPECT_NE(second, a);
  std::vector<std::string> names;
  EXPECT_EQ(list.GetFileList(names), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "A"}));
  list.RenameElement("missing", "x");
  list.RenameElement("a", "B");
  EXPECT_EQ(second->Name, "B");
  EXPECT_TRUE(list.DeleteElement("b"));
  EXPECT_FALSE(list.DeleteElement("b"));
  list.UpdateDirVer(5);
  list.UpdateDirVer(3);
  EXPECT_EQ(list.DataVer, 5);

  list.LastLock = "owner";
  list.RightMask = 2;
  TFileRecList copy;
  LoadBytes(copy, StreamBytes(list));
  EXPECT_EQ(copy.DataVer, 5);
  EXPECT_EQ(copy.LastLock, "owner");
  EXPECT_EQ(copy.RightMask, 2);
  EXPECT_EQ(copy.Count(), 1);
  TFileRecList fromXml;
  fromXml.SetXMLText(XmlOf(list));
  EXPECT_EQ(fromXml.DataVer, 5);
  EXPECT_EQ(fromXml.RightMask, 2);
  EXPECT_EQ(fromXml.Count(), 1);
  fromXml.Clear();
  EXPECT_EQ(fromXml.DataVer, 0);
  EXPECT_EQ(fromXml.LastLock, "");
}

TEST(RemoteFileRecs, AnEntryLockDoesNotBlockTheListForOthers) {
  TFileRecList list;
  TFileRec* entry = list.LockFile("X");
  EXPECT_TRUE(entry->Locked());
  std::atomic<bool> waiting{false}, got{false};
  // Another thread waits for the entry; meanwhile the holder still reaches the list.
  std::thread other([&] {
    waiting = true;
    TFileRec* again = list.LockFile("X");
    got = true;
    list.UnlockFile(again);
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(list.Find("X"));  // would deadlock if the waiter held the list's lock
  EXPECT_FALSE(got);
  list.UnlockFile(entry);
  other.join();
  EXPECT_TRUE(got);
  EXPECT_FALSE(entry->Locked());
}

TEST(RemoteFileRecs, FileDataAndPutCode) {
  TFileData data;
  EXPECT_EQ(StreamBytes(data).substr(StreamBytes(data).size() - 4), std::string(4, '\0'));
  EXPECT_EQ(XmlOf(data).find("<Data"), std::string::npos);
  data.Code = 1;
  data.Version = 2;
  data.Tag = 3;
  data.Data = {0xFB, 0xEF, 0x00};
  std::string xml = XmlOf(data);
  EXPECT_NE(xml.find("Code=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Data>++8A</Data>"), std::string::npos) << xml;
  TFileData back;
  back.SetXMLText(xml);
  EXPECT_EQ(back.Data, data.Data);
  EXPECT_EQ(back.Tag, 3);
  TFileData streamed;
  LoadBytes(streamed, StreamBytes(data));
  EXPECT_EQ(streamed.Data, data.Data);
  streamed.SetDataCount(1);
  EXPECT_EQ(streamed.DataCount(), 1);

  TFilePutCode put;
  put.DataVer = 7;
  EXPECT_NE(XmlOf(put).find("DataVer=\"7\""), std::string::npos);
  EXPECT_EQ(XmlOf(put).find("Code="), std::string::npos);
}

TEST(RemoteFileRecs, ParameterPackets) {
  TParGetFile get;
  get.Path = "P\\X";
  get.Start = 1;
  get.Size = -1;
  get.DataVar = 3;
  EXPECT_EQ(get.ToString(), "P\\X, 1, -1, 3");
  TParGetFile getBack;
  LoadBytes(getBack, StreamBytes(get));
  EXPECT_EQ(getBack.ToString(), get.ToString());

  TParPutFile put;
  put.Path = "P\\Y";
  put.Force = true;
  put.Data = {1, 2, 3};
  EXPECT_EQ(put.ToString(), "P\\Y, 3");
  std::string xml = XmlOf(put);
  EXPECT_NE(xml.find("Force=\"TRUE\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("Data=\"AQID\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Tag="), std::string::npos) << xml;
  TParPutFile putBack;
  putBack.SetXMLText(xml);
  EXPECT_TRUE(putBack.Force);
  EXPECT_EQ(putBack.Data, put.Data);

  TParGetFileList list;
  list.Path = "P";
  list.DataVar = 2;
  EXPECT_EQ(list.ToString(), "P, 2");
  TParRenFile ren;
  ren.OldName = "a";
  ren.NewName = "b";
  EXPECT_EQ(ren.ToString(), "a, b");
  TParRenFile renBack;
  renBack.AssignFrom(&ren);
  EXPECT_EQ(renBack.NewName, "b");
  renBack.AssignFrom(&list);  // another class: nothing of its own is copied
  EXPECT_EQ(renBack.NewName, "b");
  TParDelFile del;
  del.Path = "P\\Z";
  EXPECT_EQ(del.ToString(), "P\\Z");
  EXPECT_EQ(RFSParamPacketClasses().size(), 5u);
}
