// Writes dialog files (".Dlg") for tests: the counted header, then a form in the binary
// component stream ("TPF0"), built component by component:
//   TDlgFileWriter w;
//   w.Begin("TForm", "Form1").Str("Caption", "Ask");
//   w.Begin("TEdit", "Edit1").Str("Text", "x").End();
//   w.End();
//   std::string bytes = w.Bytes();
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class TDlgFileWriter {
public:
  // Starts the file with `header` (the counted string form: u16 length, bytes, zero byte) and
  // the stream signature.
  explicit TDlgFileWriter(std::string_view header = "Vermolan MiniMacro-Dialog V1.0") {
    Word(static_cast<uint16_t>(header.size()));
    FBytes += header;
    FBytes += '\0';
    FBytes += "TPF0";
  }

  // Opens a component inside the open one (the first is the form).
  TDlgFileWriter& Begin(std::string_view className, std::string_view name) {
    CloseProperties();
    Short(className);
    Short(name);
    FOpen.push_back(false);
    return *this;
  }
  // Closes the open component.
  TDlgFileWriter& End() {
    CloseProperties();
    FBytes += '\0';
    FOpen.pop_back();
    return *this;
  }

  // Properties of the open component.
  TDlgFileWriter& Int(std::string_view prop, int32_t value) {
    Short(prop);
    if (value >= -128 && value <= 127) {
      FBytes += '\x02';
      FBytes += static_cast<char>(value);
    } else if (value >= -32768 && value <= 32767) {
      FBytes += '\x03';
      Word(static_cast<uint16_t>(value));
    } else {
      FBytes += '\x04';
      Raw(&value, 4);
    }
    return *this;
  }
  // A short string value (bytes as given, code page 936 in real files).
  TDlgFileWriter& Str(std::string_view prop, std::string_view value) {
    Short(prop);
    FBytes += '\x06';
    Short(value);
    return *this;
  }
  // A wide string value (UTF-16LE).
  TDlgFileWriter& WStr(std::string_view prop, std::u16string_view value) {
    Short(prop);
    FBytes += '\x12';
    int32_t count = static_cast<int32_t>(value.size());
    Raw(&count, 4);
    Raw(value.data(), value.size() * 2);
    return *this;
  }
  TDlgFileWriter& Bool(std::string_view prop, bool value) {
    Short(prop);
    FBytes += value ? '\x09' : '\x08';
    return *this;
  }
  TDlgFileWriter& Ident(std::string_view prop, std::string_view value) {
    Short(prop);
    FBytes += '\x07';
    Short(value);
    return *this;
  }
  // A list of short strings, e.g. "Items.Strings".
  TDlgFileWriter& Strings(std::string_view prop, const std::vector<std::string>& items) {
    Short(prop);
    FBytes += '\x01';
    for (const auto& item : items) {
      FBytes += '\x06';
      Short(item);
    }
    FBytes += '\0';
    return *this;
  }
  TDlgFileWriter& Binary(std::string_view prop, std::string_view data) {
    Short(prop);
    FBytes += '\x0A';
    int32_t count = static_cast<int32_t>(data.size());
    Raw(&count, 4);
    FBytes += data;
    return *this;
  }
  // Any bytes, for broken files.
  TDlgFileWriter& Raw(const void* data, size_t size) {
    FBytes.append(static_cast<const char*>(data), size);
    return *this;
  }
  TDlgFileWriter& Raw(std::string_view bytes) { return Raw(bytes.data(), bytes.size()); }
  // A property name alone (its value follows through Raw).
  TDlgFileWriter& Name(std::string_view prop) {
    Short(prop);
    return *this;
  }

  const std::string& Bytes() const { return FBytes; }

private:
  void Word(uint16_t value) { Raw(&value, 2); }
  void Short(std::string_view text) {
    FBytes += static_cast<char>(text.size());
    FBytes += text;
  }
  void CloseProperties() {
    if (!FOpen.empty() && !FOpen.back()) {
      FBytes += '\0';
      FOpen.back() = true;
    }
  }
  std::string FBytes;
  std::vector<bool> FOpen;  // per open component: its property list is closed
};

// The dialog of the examples: a form with an OK button OkBtn, an edit Edit1 and a list box
// List1 of three items.
inline std::string SampleDlgBytes() {
  TDlgFileWriter w;
  w.Begin("TMyDlg", "MyDlg").Str("Caption", "Sample").Int("ClientWidth", 260).Int("ClientHeight", 170);
  w.Begin("TButton", "OkBtn").Int("Left", 170).Int("Top", 130).Int("Width", 75).Int("Height", 25)
      .Str("Caption", "OK").Int("ModalResult", 1).Bool("Default", true).End();
  w.Begin("TEdit", "Edit1").Int("Left", 10).Int("Top", 10).Int("Width", 150).Int("Height", 21)
      .Str("Text", "Edit1").End();
  w.Begin("TListBox", "List1").Int("Left", 10).Int("Top", 40).Int("Width", 150).Int("Height", 80)
      .Strings("Items.Strings", {"one", "two", "three"}).End();
  w.End();
  return w.Bytes();
}
