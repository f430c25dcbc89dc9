// Reading written .xls files back: python3-xlrd for what it reads, and a small record reader
// over python3-olefile for what it does not (page setup, drawings, the split of the shared
// texts). Prepend kBiffReader to a script; it defines:
//   substreams(path) -> the Workbook stream's substreams (globals first), each a list of
//                       (record id, data, stream position)
//   first(sub, rid)  -> the data of the first record `rid` of a substream, or None
//   xls_text(data, pos, count_bytes) -> (text, next position) of an XLUnicodeString
//   drawing_group(globals) -> the drawing group's data, its CONTINUE records joined
//   children(data, pos, end) -> (position, record type) of the drawing records from pos to end
//                       (the end of the data when not given)
#pragma once

namespace sheetserver_test {

inline constexpr const char* kBiffReader = R"PY(
import struct, olefile

def substreams(path):
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    subs, pos = [], 0
    while pos + 4 <= len(data):
        rid, length = struct.unpack_from('<HH', data, pos)
        if rid == 0 and length == 0:
            break  # padding after the last substream
        if rid == 0x0809:
            subs.append([])
        subs[-1].append((rid, data[pos + 4:pos + 4 + length], pos))
        pos += 4 + length
    return subs

def first(sub, rid):
    for r, d, p in sub:
        if r == rid:
            return d
    return None

def xls_text(data, pos, count_bytes=2):
    count = struct.unpack_from('<H' if count_bytes == 2 else '<B', data, pos)[0]
    pos += count_bytes
    wide = data[pos] & 1
    pos += 1
    size = count * (2 if wide else 1)
    raw = data[pos:pos + size]
    return (raw.decode('utf-16-le') if wide else raw.decode('latin-1')), pos + size

def drawing_group(globals_sub):
    data, inside = b"", False
    for r, d, p in globals_sub:
        if r == 0xEB or (inside and r == 0x3C):
            data += d
            inside = True
        else:
            inside = False
    return data

def children(data, pos, end=None):
    end = len(data) if end is None else end
    while pos + 8 <= end:
        rtype, length = struct.unpack_from('<HI', data, pos + 2)
        yield pos, rtype
        pos += 8 + length
)PY";

}  // namespace sheetserver_test
