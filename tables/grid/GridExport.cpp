// The grid table's exports: an HTML page and delimited text of the visible columns.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>

#include "base/core/services/LogServer.h"
#include "base/core/streams/FileStream.h"
#include "base/core/text/TextHelpers.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/text/CodePage.h"
#include "tables/grid/GridTable.h"

void StreamWriteText(TStream& stream, std::string_view text) {
  const std::string ansi = platform::Utf8ToCp936(text);
  if (!ansi.empty()) stream.WriteBuffer(ansi.data(), ansi.size());
}

namespace {

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

void AppendHexColor(std::string& out, TColor color) {
  const TColor c = ColorToRGB(color);
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  out += buffer;
}

// Rows are collected and converted in blocks of about 64 KB: few writes, one pass.
void FlushWhenFull(TStream& stream, std::string& pending) {
  if (pending.size() < 65536) return;
  StreamWriteText(stream, pending);
  pending.clear();
}

const char* AlignAttribute(TDataAlign align) {
  switch (align) {
    case tdaMid: return " align=center>";
    case tdaRight: return " align=right>";
    default: return " align=left>";
  }
}

// Writes the export into a new file beside the target, named after the process
// (platform::CreateAsideFile), and renames it over the target only when it is complete and on
// the disk, so a failure never leaves a half-written file and what a killed export left is
// removed by the next export into the folder. A failure leaves the target as it was, is logged
// as "无法写入文件 <target>（<reason>）" and answered false.
bool ExportToFile(const std::string& fileName, const char* action,
                  const std::function<void(TStream&)>& write) {
  const std::string target = platform::ToLocalPath(fileName);
  platform::RemoveStaleAsideFiles(std::filesystem::path(target).parent_path().string());
  std::string aside;
  std::string reason;
  const int handle = platform::CreateAsideFile(target, aside);
  if (handle < 0) {
    reason = SystemReason(errno);
  } else {
    try {
      TFileStream file(handle, aside);
      write(file);
      file.Close();
      if (::rename(aside.c_str(), target.c_str()) == 0) return true;
      reason = SystemReason(errno);
    } catch (const std::exception& e) {
      reason = FailureReason(e);
    }
    std::error_code ec;
    std::filesystem::remove(aside, ec);
  }
  if (auto log = GetLogServer()) log->Error("", action, "无法写入文件 " + fileName + "（" + reason + "）");
  return false;
}

}  // namespace

// The page is written row by row, each row converted once, so a large table costs one pass.
void TGridTable::Contents2HTML(TStream& stream) {
  SaveColumnWidths();
  std::vector<TTableField*> shown;
  GetFields(shown, false);
  int64_t totalWidth = 0;
  for (const TTableField* f : shown) totalWidth += f->Width;
  const std::string W = std::to_string(totalWidth);
  std::string name;
  AppendEscaped(name, Head.Name);

  std::string out;
  out += "<html>\r\n<head>\r\n";
  out += "<title>" + name + "[墨岚衡筹]</title>\r\n";
  out += "<style type=\"text/css\">\r\n<!--\r\nbody,table {font-size: 9pt; font-family: 宋体}\r\n-->\r\n</style>\r\n";
  out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n</head>\r\n";
  out += "<body bgcolor=\"#FFFFFF\">\r\n";
  out += "<table width=\"" + W + "\">\r\n";
  out += "<tr><td><div align=\"center\"><b><font size=\"5\">" + name + "</font></b></div></td></tr>\r\n";
  out += "</table>\r\n";
  out += "<table border=\"1\" width=\"" + W +
         "\" bordercolorlight=\"#666666\" bordercolordark=\"#FFFFFF\" bgcolor=\"#FFFFFF\" cellspacing=\"0\">\r\n";
  StreamWriteText(stream, out);

  std::vector<std::string> widths;
  for (const TTableField* f : shown) widths.push_back("<td width=\"" + std::to_string(f->Width) + "\"");
  const int rows = RowCount();
  out.clear();
  for (int r = 0; r <= rows; ++r) {
    if (r == 0) {
      out += " <tr bgcolor=\"#CCCCFF\">\r\n";
    } else {
      TColor cf = clBlack, cb = clWhite;
      if (GetDisplayColorEx(r, 1, cf, cb) || GetDisplayColor(r, 1, cf, cb)) {
        out += " <tr bgcolor=#";
        AppendHexColor(out, cb);
        out += ">\r\n";
      } else {
        out += " <tr>\r\n";
      }
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      const int col = static_cast<int>(i);
      out += widths[i];
      out += AlignAttribute(GetFieldAlign(r, col));
      const std::string text = TrimStr(GetDisplayData(r, col));
      if (text.empty()) {
        out += "&nbsp;";
      } else {
        AppendEscaped(out, text);
      }
      out += "</td>\r\n";
    }
    out += " </tr>\r\n";
    FlushWhenFull(stream, out);
  }
  out += "</table>\r\n</body>\r\n</html>\r\n";
  StreamWriteText(stream, out);
}

bool TGridTable::ExportToHTML(const std::string& fileName) {
  return ExportToFile(fileName, "ExportToHTML", [this](TStream& s) { Contents2HTML(s); });
}

void TGridTable::Contents2CSV(TStream& stream, char separator) {
  const int cols = CountFields(false);
  const int rows = RowCount();
  std::string line;
  for (int r = 0; r <= rows; ++r) {
    for (int i = 0; i < cols; ++i) {
      const std::string text = GetDisplayData(r, i);
      if (text.find_first_of(std::string{separator, ',', '\r', '\n', '"'}) == std::string::npos) {
        line += text;
      } else {
        line += '"';
        for (char c : text) {
          if (c == '"') line += '"';
          line += c;
        }
        line += '"';
      }
      line += separator;
    }
    line += "\r\n";
    FlushWhenFull(stream, line);
  }
  StreamWriteText(stream, line);
}

bool TGridTable::ExportToCSV(const std::string& fileName, char separator) {
  return ExportToFile(fileName, "ExportToCSV", [this, separator](TStream& s) { Contents2CSV(s, separator); });
}
