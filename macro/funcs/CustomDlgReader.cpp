// The dialog file reader: header, then the binary component stream of one form.
//
// Component stream grammar (all integers little-endian):
//   stream    := "TPF0" component
//   component := [prefix] shortstr(class) shortstr(name) { property } 0 { component } 0
//   prefix    := byte 0xF0|flags, and when flags has 2 (child position) an integer value
//   property  := shortstr(name) value
//   value     := type byte, then by type: list (values up to a Null), integers of 1, 2, 4 or 8
//                bytes, floats of 4, 8 or 10 bytes, strings (byte, or int32 count), identifier,
//                binary (int32 count), set (short strings up to an empty one), collection
//                (items up to a Null, each an optional integer, a List byte, properties, 0).
#include "macro/funcs/CustomDlgReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/text/CodePage.h"

namespace {

// The value type bytes of the stream.
enum TValueType : uint8_t {
  vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
  vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
  vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
  vaUTF8String = 20, vaDouble = 21
};
constexpr uint8_t kPrefixMask = 0xF0;
constexpr uint8_t kChildPosFlag = 0x02;

using TDlgKind = TDlgValue::TKind;

// Reads the component stream from a bounded buffer; every read checks the bytes left.
class TDlgStreamReader {
public:
  TDlgStreamReader(std::string_view bytes, size_t base) : FBytes(bytes), FBase(base) {}

  TDlgComponent ReadForm() {
    if (Take(kDlgStreamSignature.size()) != kDlgStreamSignature) Fail("缺少组件流标志");
    TDlgComponent form;
    ReadComponent(form, 0);
    return form;
  }

private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw Exception("对话框文件错误: " + what + "，位置 " + std::to_string(FBase + FPos));
  }

  std::string_view Take(size_t count) {
    if (count > FBytes.size() - FPos) Fail("数据不完整");
    std::string_view part = FBytes.substr(FPos, count);
    FPos += count;
    return part;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Take(1)[0]); }
  uint8_t PeekByte() {
    if (FPos >= FBytes.size()) Fail("数据不完整");
    return static_cast<uint8_t>(FBytes[FPos]);
  }
  template <class T>
  T Number() {
    T value;
    std::memcpy(&value, Take(sizeof value).data(), sizeof value);
    return value;
  }
  // An int32 length that must fit in the bytes left (times the unit size).
  size_t Length(size_t unit) {
    int32_t count = Number<int32_t>();
    if (count < 0 || static_cast<size_t>(count) > (FBytes.size() - FPos) / unit) Fail("长度超出文件");
    return static_cast<size_t>(count) * unit;
  }
  std::string ShortString() { return std::string(Take(Byte())); }

  void CountValue() {
    if (++FValues > kMaxDlgValues) Fail("属性值过多");
  }

  // The 80-bit extended float: 64-bit mantissa with explicit integer bit, 15-bit exponent.
  double Extended() {
    uint64_t mantissa = Number<uint64_t>();
    uint16_t signExp = Number<uint16_t>();
    int exponent = signExp & 0x7FFF;
    double value = exponent == 0 && mantissa == 0
                       ? 0.0
                       : std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (signExp & 0x8000) ? -value : value;
  }

  void ReadValue(TDlgValue& value, int depth) {
    if (depth > kMaxDlgValueDepth) Fail("属性值嵌套过深");
    CountValue();
    uint8_t type = Byte();
    switch (type) {
      case vaNull: value.Kind = TDlgKind::Null; return;
      case vaNil: value.Kind = TDlgKind::Nil; return;
      case vaFalse: value.Kind = TDlgKind::False; return;
      case vaTrue: value.Kind = TDlgKind::True; return;
      case vaList:
        value.Kind = TDlgKind::List;
        while (PeekByte() != vaNull) ReadValue(value.Items.emplace_back(), depth + 1);
        Byte();
        return;
      case vaInt8: SetInt(value, Number<int8_t>()); return;
      case vaInt16: SetInt(value, Number<int16_t>()); return;
      case vaInt32: SetInt(value, Number<int32_t>()); return;
      case vaInt64: SetInt(value, Number<int64_t>()); return;
      case vaSingle: SetFloat(value, Number<float>()); return;
      case vaDouble:
      case vaDate: SetFloat(value, Number<double>()); return;
      case vaCurrency: SetFloat(value, static_cast<double>(Number<int64_t>()) / 10000.0); return;
      case vaExtended: SetFloat(value, Extended()); return;
      case vaString: SetText(value, platform::Cp936ToUtf8(Take(Byte()))); return;
      case vaLString: SetText(value, platform::Cp936ToUtf8(Take(Length(1)))); return;
      case vaUTF8String: SetText(value, std::string(Take(Length(1)))); return;
      case vaWString: SetText(value, WideText(Take(Length(2)))); return;
      case vaIdent:
        value.Kind = TDlgKind::Ident;
        value.Text = ShortString();
        return;
      case vaBinary:
        value.Kind = TDlgKind::Binary;
        value.Text = std::string(Take(Length(1)));
        return;
      case vaSet:
        value.Kind = TDlgKind::Set;
        for (std::string name = ShortString(); !name.empty(); name = ShortString()) {
          CountValue();
          value.Names.push_back(std::move(name));
        }
        return;
      case vaCollection: ReadCollection(value, depth); return;
      default: Fail("未知的属性值类型 " + std::to_string(type));
    }
  }

  static void SetInt(TDlgValue& value, int64_t number) {
    value.Kind = TDlgKind::Int;
    value.Int = number;
  }
  static void SetFloat(TDlgValue& value, double number) {
    value.Kind = TDlgKind::Float;
    value.Float = number;
  }
  static void SetText(TDlgValue& value, std::string text) {
    value.Kind = TDlgKind::String;
    value.Text = std::move(text);
  }
  static std::string WideText(std::string_view bytes) {
    std::u16string wide(bytes.size() / 2, u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    return platform::Utf16ToUtf8(wide);
  }

  void ReadCollection(TDlgValue& value, int depth) {
    value.Kind = TDlgKind::Collection;
    while (PeekByte() != vaNull) {
      CountValue();
      uint8_t next = PeekByte();
      if (next == vaInt8 || next == vaInt16 || next == vaInt32) {
        TDlgValue order;
        ReadValue(order, depth + 1);
      }
      if (Byte() != vaList) Fail("集合项格式错误");
      auto& item = value.CollectionItems.emplace_back();
      ReadProperties(item, depth + 1);
    }
    Byte();
  }

  // Properties up to the empty name that ends them.
  void ReadProperties(std::vector<TDlgProperty>& properties, int depth) {
    for (std::string name = ShortString(); !name.empty(); name = ShortString()) {
      TDlgProperty& p = properties.emplace_back();
      p.Name = std::move(name);
      ReadValue(p.Value, depth);
    }
  }

  void ReadComponent(TDlgComponent& component, int depth) {
    if (depth > kMaxDlgComponentDepth) Fail("组件嵌套过深");
    if (++FComponents > kMaxDlgComponents) Fail("组件过多");
    uint8_t first = PeekByte();
    if ((first & kPrefixMask) == kPrefixMask) {
      Byte();
      if (first & kChildPosFlag) {
        TDlgValue position;
        ReadValue(position, 0);
        if (!position.IsInt()) Fail("组件位置格式错误");
      }
    }
    component.ClassName = ShortString();
    component.Name = ShortString();
    // The form itself is read into a plain form of the program; below it only the
    // registered control classes may stand.
    if (depth > 0 && !DlgClassOf(component.ClassName)) Fail("未注册的类 " + component.ClassName);
    ReadProperties(component.Properties, 0);
    while (PeekByte() != vaNull) ReadComponent(component.Children.emplace_back(), depth + 1);
    Byte();
  }

  std::string_view FBytes;
  size_t FBase;  // where FBytes starts in the file, for messages
  size_t FPos = 0;
  size_t FValues = 0;
  size_t FComponents = 0;
};

}  // namespace

TDlgComponent ReadDlgBytes(std::string_view bytes) {
  TReadOnlyMemoryStream stream(bytes);
  std::string header;
  StreamReadAnsiStr(stream, header);
  if (header != kDlgHeader) throw Exception("对话框文件头错误");
  size_t base = static_cast<size_t>(stream.Position());
  return TDlgStreamReader(bytes.substr(base), base).ReadForm();
}

TDlgComponent ReadDlgFile(const std::string& fileName) {
  std::string path = platform::ResolvePathNoCase(fileName).string();
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) throw Exception("文件[" + fileName + "]不存在！");
  if (size > kMaxDlgFileSize) throw Exception("对话框文件过大");
  std::optional<std::string> bytes = platform::ReadWholeFile(path);
  if (!bytes) throw Exception("文件[" + fileName + "]不能读取");
  return ReadDlgBytes(*bytes);
}
