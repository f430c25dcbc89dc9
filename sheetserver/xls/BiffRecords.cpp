/*
 * Builds the records of a binary workbook format in a byte buffer and codes the texts, packed
 * numbers and shared strings they carry. A record is opened with its length still unset, filled by
 * appends, then closed, which writes the length in. A text is turned into UTF-16 units once and
 * notes whether one byte per unit will do. The shared strings writer needs its exact count in
 * advance, then that many Add calls, then Finish; it cuts its table into records and hands
 * finished bytes to a sink.
 */
#include "sheetserver/xls/BiffRecords_p.h"

#include <algorithm>
#include <cstring>

#include "platform/Exception.h"

#include "platform/text/CodePage.h"
#include "sheetserver/book/SheetTypes.h"

namespace sheetserver {

size_t TBiffBuffer::BeginRecord(uint16_t id) {
  const size_t start = Bytes.size();
  char* p = Extend(4);
  Store16(p, id);
  return start;
}

void TBiffBuffer::EndRecord(size_t start) {
  const size_t length = Bytes.size() - start - 4;
  if (length > kMaxRecordData) throw ESheetError("Internal error: a record of the binary format is too long");
  Store16(Bytes.data() + start + 2, static_cast<uint16_t>(length));
}

void TBiffBuffer::Record(uint16_t id, std::string_view data) {
  const size_t start = BeginRecord(id);
  Append(data);
  EndRecord(start);
}

void TBiffBuffer::ContinuedRecord(uint16_t id, std::string_view data) {
  do {
    const size_t n = std::min(data.size(), kMaxRecordData);
    Record(id, data.substr(0, n));
    data.remove_prefix(n);
    id = biff::rtContinue;
  } while (!data.empty());
}

// ---- texts ------------------------------------------------------------------------------------

TXlsText::TXlsText(std::string_view utf8) : Units(platform::Utf8ToUtf16(utf8)) {
  Compressed = std::all_of(Units.begin(), Units.end(), [](char16_t u) { return u < 0x100; });
}

void TXlsText::AppendBody(TBiffBuffer& out) const {
  out.U8(Compressed ? 0 : 1);
  AppendUnits(out, 0, Units.size());
}

void TXlsText::AppendUnits(TBiffBuffer& out, size_t from, size_t count) const {
  if (Compressed) {
    char* p = out.Extend(count);
    for (size_t i = 0; i < count; ++i) p[i] = static_cast<char>(Units[from + i]);
  } else {
    char* p = out.Extend(2 * count);
    for (size_t i = 0; i < count; ++i) Store16(p + 2 * i, Units[from + i]);
  }
}

// Bit 1 marks an integer in the upper 30 bits, otherwise these are the top bits of a double; bit 0
// divides by 100. 5003 is 1250 * 4 + 3, so it decodes to 1250 / 100 = 12.5.
double DecodeRk(uint32_t rk) noexcept {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, 8);
  }
  return (rk & 1) ? value / 100 : value;
}

void AppendShortText(TBiffBuffer& out, const TXlsText& text) {
  out.U8(static_cast<uint8_t>(text.Length()));
  text.AppendBody(out);
}

void AppendText(TBiffBuffer& out, const TXlsText& text) {
  out.U16(static_cast<uint16_t>(text.Length()));
  text.AppendBody(out);
}

// ---- shared strings ---------------------------------------------------------------------------

void AppendSstEntry(std::string& out, const TXlsText& text) {
  TBiffBuffer entry;
  entry.U32(static_cast<uint32_t>(text.Length()));
  entry.U8(text.Compressed ? 0 : 1);
  text.AppendUnits(entry, 0, text.Length());
  entry.U16(static_cast<uint16_t>(text.Runs.size()));
  for (const TXlsRun& run : text.Runs) {
    entry.U16(run.Char);
    entry.U16(run.Font);
  }
  out += entry.Bytes;
}

// Takes apart one entry as AppendSstEntry writes it, and returns its size so that a caller can
// step to the next.
size_t ReadSstEntry(std::string_view in, TXlsText& text) {
  auto fail = [] { throw EReadError(); };
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) | static_cast<uint8_t>(in[at + 1]) << 8); };
  if (in.size() < 5) fail();
  const uint32_t length = u16(0) | static_cast<uint32_t>(u16(2)) << 16;
  text.Compressed = in[4] == 0;
  const size_t charSize = text.Compressed ? 1 : 2;
  // Dividing the space instead of multiplying the length avoids overflow on huge lengths. Two
  // bytes must remain for the run count: with 10 bytes in all and 4 one-byte characters only 1 is
  // left, so it fails.
  if (length > (in.size() - 5) / charSize || in.size() - 5 - length * charSize < 2) fail();
  text.Units.resize(length);
  size_t at = 5;
  for (uint32_t i = 0; i < length; ++i, at += charSize)
    text.Units[i] = text.Compressed ? static_cast<uint8_t>(in[at]) : u16(at);
  const uint16_t runs = u16(at);
  at += 2;
  if (in.size() - at < size_t{runs} * 4) fail();
  text.Runs.resize(runs);
  for (TXlsRun& run : text.Runs) {
    run.Char = u16(at);
    run.Font = u16(at + 2);
    at += 4;
  }
  return at;
}

// A string's head (count and option byte) and its first character stay in one record; when
// the characters run past the record, a CONTINUE record takes the rest, opened by the option
// byte again. The index notes every perBucket-th string: its position in the stream and its
// offset from the start of the record that holds its head.
TSharedStringsWriter::TSharedStringsWriter(std::function<void(std::string_view)> sink, uint64_t base, uint32_t total,
                                           uint32_t count)
    : FSink(std::move(sink)), FBase(base), FCount(count), FPerBucket(std::max<size_t>(8, count / 128 + 1)) {
  // A bucket holds at least 8 strings and grows with the count, which bounds the index at 128
  // entries: 10,000 strings give 79 per bucket and 127 entries.
  FBuckets.reserve(count / FPerBucket + 1);
  FRecord = FOut.BeginRecord(biff::rtSst);
  FOut.U32(total);
  FOut.U32(count);
}

size_t TSharedStringsWriter::Room() const { return kMaxRecordData - (FOut.Size() - FRecord - 4); }

void TSharedStringsWriter::NextRecord() {
  FOut.EndRecord(FRecord);
  // Finished records go to the sink once they fill a piece.
  if (FOut.Size() >= kPiece) {
    // Draining happens only between records, as an open one still needs its length written.
    // FDrained keeps later stream positions right once the buffer is emptied.
    FSink(FOut.Bytes);
    FDrained += FOut.Size();
    FOut.Bytes.clear();
  }
  FRecord = FOut.BeginRecord(biff::rtContinue);
}

void TSharedStringsWriter::Add(const TXlsText& text) {
  if (FAdded++ >= FCount) throw ESheetError("Internal error: more shared strings than counted");
  const size_t charSize = text.CharSize();
  const bool rich = !text.Runs.empty();
  // The head takes 3 bytes, or 5 with runs; a rich text of two-byte characters thus needs 7 free
  // bytes or moves to a new record.
  if (Room() < (rich ? 5 : 3) + (text.Length() > 0 ? charSize : 0)) NextRecord();
  // Must follow the possible NextRecord, or the index would point into the wrong record.
  if ((FAdded - 1) % FPerBucket == 0)
    FBuckets.push_back({static_cast<uint32_t>(FBase + FDrained + FOut.Size()), static_cast<uint16_t>(FOut.Size() - FRecord)});
  FOut.U16(static_cast<uint16_t>(text.Length()));
  FOut.U8(static_cast<uint8_t>((text.Compressed ? 0 : 1) | (rich ? 0x08 : 0)));
  if (rich) FOut.U16(static_cast<uint16_t>(text.Runs.size()));
  for (size_t done = 0;;) {
    // Whole characters only: with 5 bytes left, two two-byte characters go in and one byte stays
    // unused.
    const size_t take = std::min(Room() / charSize, text.Length() - done);
    text.AppendUnits(FOut, done, take);
    done += take;
    if (done == text.Length()) break;
    NextRecord();
    FOut.U8(text.Compressed ? 0 : 1);
  }
  for (const TXlsRun& run : text.Runs) {
    // A run's 4 bytes stay together, and here the new record gets no option byte.
    if (Room() < 4) NextRecord();
    FOut.U16(run.Char);
    FOut.U16(run.Font);
  }
}

uint64_t TSharedStringsWriter::Finish() {
  if (FAdded != FCount) throw ESheetError("Internal error: fewer shared strings than counted");
  FOut.EndRecord(FRecord);
  const size_t ext = FOut.BeginRecord(biff::rtExtSst);
  FOut.U16(static_cast<uint16_t>(FPerBucket));
  for (const TBucket& b : FBuckets) {
    FOut.U32(b.Position);
    FOut.U16(b.Offset);
    FOut.U16(0);
  }
  FOut.EndRecord(ext);
  FSink(FOut.Bytes);
  FDrained += FOut.Size();
  FOut.Bytes.clear();
  return FDrained;
}

void AppendSharedStrings(TBiffBuffer& out, size_t base, const std::vector<TXlsText>& texts, uint32_t total) {
  // The writer fills a buffer of its own, and its base counts the size of `out` before the sink
  // first appends to it.
  TSharedStringsWriter table([&](std::string_view bytes) { out.Append(bytes); }, base + out.Size(), total,
                             static_cast<uint32_t>(texts.size()));
  for (const TXlsText& text : texts) table.Add(text);
  table.Finish();
}

}  // namespace sheetserver
