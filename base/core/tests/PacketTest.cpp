/*
 * Packs small files into a packet file, opens it again and checks what comes back, how the bytes
 * are laid out and how failures are reported. The fixture writes the source files into a temporary
 * folder and PackThree packs them; a test then calls SetPacketFile, SetActive(true) and only after
 * that looks members up by name. The parameterized tests run with plain and with scrambled
 * members. The damage tests patch single bytes at offsets that the layout test pins, so a change
 * of layout has to be carried through both.
 */
#include "base/core/crypto/Packet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport/ExceptionText.h"
#include "base/core/streams/FileStream.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ReadTextFile;
using testing_support::WriteTextFile;

// The cast is unchecked and the result is used at once, so the stream must really be a
// TMemoryStream and must not be null.
std::string StreamText(TStream* s) {
  auto* m = static_cast<TMemoryStream*>(s);
  return std::string(m->View());
}

// Runs `action` and returns the message of the Exception it raises ("" when none).

class PacketTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(FDir / "src");
    // The length is given because the data holds a zero byte, where a plain C string would end: 2
    // + 2 + 7 = 11 bytes.
    WriteTextFile(Src("Logo.BMP"), std::string("BM\0\x01picture", 11));
    WriteTextFile(Src("Title.Txt"), "墨岚软件\r\n5.0\r\n");
    WriteTextFile(Src("empty.ico"), "");
  }
  std::string Src(const std::string& name) const { return Dir() + "src/" + name; }
  std::string Pak() const { return Dir() + "OEM.PAK"; }
  std::string Dir() const { return FDir.Path() + "/"; }
  testing_support::TempFolder FDir;

  // Packs the three files into OEM.PAK with the given form and closes the packet.
  void PackThree(bool encode, bool storePath = false) {
    TPacket p;
    p.SetPacketFile(Pak());
    p.SetEnCode(encode);
    p.SetStorePath(storePath);
    // CreatePacket returns one message for each file it could not read, so an empty result means
    // that all three were packed. It also leaves the packet active on the new file.
    EXPECT_TRUE(p.CreatePacket({Src("Logo.BMP"), Src("Title.Txt"), Src("empty.ico")}).empty());
    EXPECT_TRUE(p.Active());
  }
};

}  // namespace

// The parameter is the encode flag.
class PacketFormTest : public PacketTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PacketFormTest, PacksThreeFilesAndReadsThemBackIgnoringCase) {
  const bool encode = GetParam();
  PackThree(encode);

  TPacket p;
  p.SetPacketFile(Pak());
  p.SetActive(true);
  // p was never told the form: both flags are taken from the file when it is opened.
  EXPECT_EQ(p.EnCode(), encode);
  EXPECT_FALSE(p.StorePath());
  ASSERT_EQ(p.Entries().size(), 3u);
  EXPECT_TRUE(p.FileExists("logo.bmp"));
  EXPECT_TRUE(p.FileExists("C:\\X\\LOGO.bmp"));  // the folder is dropped before matching
  EXPECT_TRUE(p.FileExists("TITLE.TXT"));
  // A name has to match as a whole; a leading part of it is not enough.
  EXPECT_FALSE(p.FileExists("logo.bm"));
  EXPECT_EQ(StreamText(p.GetFileStream("LOGO.BMP")), std::string("BM\0\x01picture", 11));
  TMemoryStream* title = p.GetFileStream("title.txt");
  EXPECT_EQ(title->Position(), 0);
  EXPECT_EQ(StreamText(title), "墨岚软件\r\n5.0\r\n");
  EXPECT_EQ(StreamText(p.GetFileStream("Empty.ICO")), "");
  // An unknown name gives null, which keeps it apart from an empty member, whose stream exists but
  // holds no bytes.
  EXPECT_EQ(p.GetFileStream("missing.txt"), nullptr);
}

TEST_P(PacketFormTest, WritesTheDocumentedLayout) {
  const bool encode = GetParam();
  PackThree(encode);
  std::string bytes = ReadTextFile(Pak());
  TReadOnlyMemoryStream s(bytes);
  // Both flags start as the opposite of what is expected, so a read that left them untouched would
  // fail the test.
  bool storePath = true, encoded = !encode;
  int32_t count = 0;
  StreamReadBool(s, storePath);
  StreamReadBool(s, encoded);
  StreamReadInt(s, count);
  EXPECT_FALSE(storePath);
  EXPECT_EQ(encoded, encode);
  ASSERT_EQ(count, 3);
  const char* names[] = {"Logo.BMP", "Title.Txt", "empty.ico"};
  std::string plain[] = {ReadTextFile(Src("Logo.BMP")), ReadTextFile(Src("Title.Txt")), ""};
  // Two flag bytes and a 4-byte count come first. Each entry then takes its name plus 3 bytes, and
  // 8 bytes for position and length: 19 for Logo.BMP and 20 for each of the 9-letter names. The
  // data therefore starts at 6 + 19 + 20 + 20 = 65.
  int32_t expectedPos = 2 + 4 + (2 + 8 + 1 + 8) + (2 + 9 + 1 + 8) + (2 + 9 + 1 + 8);
  for (int i = 0; i < 3; ++i) {
    std::string name;
    int32_t pos = 0, len = 0;
    StreamReadStr(s, name);
    StreamReadInt(s, pos);
    StreamReadInt(s, len);
    EXPECT_EQ(name, names[i]);
    EXPECT_EQ(pos, expectedPos);
    EXPECT_EQ(len, static_cast<int32_t>(plain[i].size()));
    // The position of the empty last member equals the file size; substr accepts that and returns
    // an empty string.
    std::string stored = bytes.substr(static_cast<size_t>(pos), static_cast<size_t>(len));
    std::string expected = plain[i];
    // Members are scrambled one by one, each keyed by its own length, so a member can be decoded
    // without reading the others.
    if (encode)
      TPacket::Scramble(reinterpret_cast<uint8_t*>(expected.data()), expected.size(),
                        TPacket::kDefaultEnCodeSeed);
    EXPECT_EQ(stored, expected);
    // An empty member has no bytes to change and would equal its plain form even when scrambled.
    if (encode && len > 0) {
      EXPECT_NE(stored, plain[i]);
    }
    // Members lie back to back in the order of the list: with 11 and 19 bytes they start at 65, 76
    // and 95, and the file ends at 95 because the last one is empty.
    expectedPos += len;
  }
  EXPECT_EQ(static_cast<size_t>(expectedPos), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, PacketFormTest, ::testing::Bool());

TEST(PacketScramble, IsItsOwnInverseAndKeyedByLength) {
  // Scrambling zeros shows the key stream itself: each result is the low byte of k at that step.
  uint8_t two[2] = {0, 0};
  TPacket::Scramble(two, 2, 0x5A3C);  // k = 0x5A3C xor 2 = 0x5A3E, then rotated right: 0x2D1F
  EXPECT_EQ(two[0], 0x3E);
  EXPECT_EQ(two[1], 0x1F);

  std::string a(40, 'a'), b(40, 'b');
  std::string ka = a, kb = b;
  TPacket::Scramble(reinterpret_cast<uint8_t*>(ka.data()), ka.size(), 7);
  TPacket::Scramble(reinterpret_cast<uint8_t*>(kb.data()), kb.size(), 7);
  for (size_t i = 0; i < 40; ++i)  // same length: the same key stream
    EXPECT_EQ(ka[i] ^ a[i], kb[i] ^ b[i]);
  std::string c(41, 'a');
  TPacket::Scramble(reinterpret_cast<uint8_t*>(c.data()), c.size(), 7);
  EXPECT_NE(c.substr(0, 40), ka);  // another length: another key stream
  TPacket::Scramble(reinterpret_cast<uint8_t*>(ka.data()), ka.size(), 7);
  EXPECT_EQ(ka, a);
}

// With stored paths an entry is named by its full source path and is compared with the folder
// included, though still ignoring case. The bare name, which is enough in a packet without paths,
// finds nothing here.
TEST_F(PacketTest, StoredPathsNeedTheFolderToMatch) {
  PackThree(false, true);
  TPacket p;
  p.SetPacketFile(Pak());
  p.SetActive(true);
  EXPECT_TRUE(p.StorePath());
  EXPECT_EQ(p.Entries()[0].FileName, Src("Logo.BMP"));
  EXPECT_TRUE(p.FileExists(Src("LOGO.bmp")));
  EXPECT_FALSE(p.FileExists("Logo.BMP"));
}

TEST_F(PacketTest, ReportsAClosedPacketAndPackingWhileActive) {
  PackThree(false);
  TPacket p;
  p.SetPacketFile(Pak());
  EXPECT_EQ(MessageOf([&] { p.FileExists("logo.bmp"); }), "不能在关闭的Packet上执行该操作");
  EXPECT_EQ(MessageOf([&] { p.GetFileStream("logo.bmp"); }), "不能在关闭的Packet上执行该操作");
  p.SetActive(true);
  EXPECT_EQ(MessageOf([&] { (void)p.CreatePacket({Src("Logo.BMP")}); }),
            "不能在活动的Packet上执行该操作");
  p.SetActive(false);
  EXPECT_EQ(p.Entries().size(), 3u);  // closing keeps the entries
  // The entries left in memory do not make lookups legal; it is the active state that decides.
  EXPECT_EQ(MessageOf([&] { p.FileExists("logo.bmp"); }), "不能在关闭的Packet上执行该操作");
}

TEST_F(PacketTest, ReportsAFileThatCannotBeOpened) {
  TPacket p;
  p.SetPacketFile(Dir() + "missing.pak");
  EXPECT_EQ(MessageOf([&] { p.SetActive(true); }), "不能打开文件" + Dir() + "missing.pak");
  EXPECT_FALSE(p.Active());

  // Another program holding the file exclusively keeps it closed too.
  PackThree(false);
  TFileStream holder(Pak(), fmOpenReadWrite);
  // The lock lasts as long as holder, so holder has to outlive the SetActive call below.
  ASSERT_TRUE(holder.TryLock(true));
  p.SetPacketFile(Pak());
  EXPECT_EQ(MessageOf([&] { p.SetActive(true); }), "不能打开文件" + Pak());
  EXPECT_FALSE(p.Active());
}

// The permission bits do not stop root, so the child gives up root's rights first and exits with
// 3, failing the test, when it cannot. The packet was written as OEM.PAK and is opened as oem.pak,
// so its own name is matched ignoring case too. std::_Exit ends the child without running
// destructors, which leaves the cleaning up to the parent. The last chmod restores write
// permission, without which an ordinary user could not remove the folder's files.
TEST_F(PacketTest, OpensInAReadOnlyFolderAndFindsTheFileIgnoringCase) {
  PackThree(true);
  ::chmod(Pak().c_str(), 0444);
  ::chmod(Dir().c_str(), 0555);
  // In a child process without root's rights, so the file really cannot be written.
  EXPECT_EXIT(
      {
        if (::getuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
        TPacket p;
        p.SetPacketFile(Dir() + "oem.pak");
        p.SetActive(true);
        TPacket second;  // two readers at once
        second.SetPacketFile(Pak());
        second.SetActive(true);
        bool ok = StreamText(p.GetFileStream("title.txt")) == "墨岚软件\r\n5.0\r\n" &&
                  second.FileExists("LOGO.BMP");
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(Dir().c_str(), 0755);
}

// The writer shows nothing itself (the core never opens a dialog): it hands the message back.
TEST_F(PacketTest, PacksAnUnreadableFileEmptyAndReturnsItsMessage) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TPacket p;
  p.SetPacketFile(Pak());
  std::vector<std::string> unread = p.CreatePacket({Src("Logo.BMP"), Src("nothing.bmp")});
  // One unreadable file does not stop the packing: the packet is still written and left open, with
  // that file as a member of length 0.
  EXPECT_EQ(unread, std::vector<std::string>{"不能读入文件" + Src("nothing.bmp")});
  EXPECT_TRUE(box->Calls().empty());
  EXPECT_TRUE(p.FileExists("nothing.bmp"));
  EXPECT_EQ(StreamText(p.GetFileStream("nothing.bmp")), "");
  EXPECT_EQ(StreamText(p.GetFileStream("logo.bmp")), std::string("BM\0\x01picture", 11));
}

TEST_F(PacketTest, EntriesOfAnEarlierOpeningArePackedAgain) {
  PackThree(false, true);
  TPacket p;
  p.SetPacketFile(Pak());
  p.SetActive(true);
  p.SetActive(false);
  WriteTextFile(Src("new.txt"), "new");
  p.SetPacketFile(Dir() + "second.pak");
  EXPECT_TRUE(p.CreatePacket({Src("new.txt")}).empty());
  // The three entries kept from the first opening are packed along with the new file: 3 + 1 = 4.
  ASSERT_EQ(p.Entries().size(), 4u);
  EXPECT_EQ(StreamText(p.GetFileStream(Src("logo.bmp"))), std::string("BM\0\x01picture", 11));
  EXPECT_EQ(StreamText(p.GetFileStream(Src("NEW.txt"))), "new");
}

TEST_F(PacketTest, RefusesADamagedMemberListAndKeepsItsState) {
  PackThree(false);
  const std::string good = ReadTextFile(Pak());
  TPacket p;
  p.SetPacketFile(Pak());
  p.SetActive(true);
  p.SetActive(false);
  // The member list ends at byte 65. Each shorter file, from 0 to 64 bytes, must be refused while
  // the three entries of the earlier good opening stay, so a new list may replace the old one only
  // after it was read whole.
  const size_t headerEnd = 2 + 4 + 19 + 20 + 20;
  for (size_t n = 0; n < headerEnd; ++n) {
    SCOPED_TRACE(n);
    WriteTextFile(Pak(), good.substr(0, n));
    EXPECT_THROW(p.SetActive(true), EReadError);
    EXPECT_FALSE(p.Active());
    EXPECT_EQ(p.Entries().size(), 3u);
  }
  // A count far beyond what the file holds fails before anything is allocated for it.
  std::string huge = good;
  // Bytes 2 to 5 hold the count, low byte first, so these four make it 0x7FFFFFFF, or 2147483647.
  huge[2] = '\xFF';
  huge[3] = '\xFF';
  huge[4] = '\xFF';
  huge[5] = '\x7F';
  WriteTextFile(Pak(), huge);
  EXPECT_THROW(p.SetActive(true), EReadError);
  std::string negative = good;
  // Setting the top bit of the count's last byte turns 3 into -2147483645.
  negative[5] = '\x80';
  WriteTextFile(Pak(), negative);
  EXPECT_THROW(p.SetActive(true), EReadError);

  // A member that lies outside the file.
  std::string outside = good;
  // This is offset 21, the low byte of the length, which goes from 11 to 127. From position 65 the
  // member would reach 192 in a file of 95 bytes. The list itself is still readable, so opening
  // succeeds; only reading this member fails, and its neighbours stay usable.
  outside[2 + 4 + 2 + 8 + 1 + 4] = '\x7F';  // Len of the first member
  WriteTextFile(Pak(), outside);
  p.SetActive(true);
  EXPECT_THROW(p.GetFileStream("logo.bmp"), EReadError);
  EXPECT_EQ(StreamText(p.GetFileStream("title.txt")), "墨岚软件\r\n5.0\r\n");
}

TEST_F(PacketTest, AFailedPackLeavesTheOldFile) {
  PackThree(false);
  const std::string before = ReadTextFile(Pak());
  TPacket p;
  p.SetPacketFile(Dir() + "no-such-folder/OEM.PAK");
  EXPECT_THROW((void)p.CreatePacket({Src("Logo.BMP")}), EFOpenError);
  EXPECT_FALSE(p.Active());
  EXPECT_EQ(ReadTextFile(Pak()), before);
}
