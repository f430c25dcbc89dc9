#include "sheetserver/xls/BiffRecords_p.h"

#include <algorithm>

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

// A string's head (count and option byte) and its first character stay in one record; when
// the characters run past the record, a CONTINUE record takes the rest, opened by the option
// byte again. The index notes every perBucket-th string: its position in the stream and its
// offset from the start of the record that holds its head.
void AppendSharedStrings(TBiffBuffer& out, size_t base, const std::vector<TXlsText>& texts, uint32_t total) {
  const size_t count = texts.size();
  const size_t perBucket = std::max<size_t>(8, count / 128 + 1);
  struct TBucket {
    uint32_t Position;
    uint16_t Offset;
  };
  std::vector<TBucket> buckets;
  buckets.reserve(count / perBucket + 1);

  size_t record = out.BeginRecord(biff::rtSst);
  out.U32(total);
  out.U32(static_cast<uint32_t>(count));
  auto room = [&] { return kMaxRecordData - (out.Size() - record - 4); };
  auto nextRecord = [&] {
    out.EndRecord(record);
    record = out.BeginRecord(biff::rtContinue);
  };
  for (size_t i = 0; i < count; ++i) {
    const TXlsText& text = texts[i];
    const size_t charSize = text.CharSize();
    const bool rich = !text.Runs.empty();
    if (room() < (rich ? 5 : 3) + (text.Length() > 0 ? charSize : 0)) nextRecord();
    if (i % perBucket == 0)
      buckets.push_back({static_cast<uint32_t>(base + out.Size()), static_cast<uint16_t>(out.Size() - record)});
    out.U16(static_cast<uint16_t>(text.Length()));
    out.U8(static_cast<uint8_t>((text.Compressed ? 0 : 1) | (rich ? 0x08 : 0)));
    if (rich) out.U16(static_cast<uint16_t>(text.Runs.size()));
    for (size_t done = 0;;) {
      const size_t take = std::min(room() / charSize, text.Length() - done);
      text.AppendUnits(out, done, take);
      done += take;
      if (done == text.Length()) break;
      nextRecord();
      out.U8(text.Compressed ? 0 : 1);
    }
    for (const TXlsRun& run : text.Runs) {
      if (room() < 4) nextRecord();
      out.U16(run.Char);
      out.U16(run.Font);
    }
  }
  out.EndRecord(record);

  const size_t ext = out.BeginRecord(biff::rtExtSst);
  out.U16(static_cast<uint16_t>(perBucket));
  for (const TBucket& b : buckets) {
    out.U32(b.Position);
    out.U16(b.Offset);
    out.U16(0);
  }
  out.EndRecord(ext);
}

}  // namespace sheetserver
