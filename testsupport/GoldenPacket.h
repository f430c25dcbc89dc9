// The golden-file text of one packet: its stream form and XML text as written by default, and
// again without the version in the stream and with default values in the XML, each under a
// heading "== <name> <form>" (see GoldenFile.h).
#pragma once

#include <string>
#include <string_view>

#include "base/core/records/DataPacket.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/GoldenFile.h"

namespace testsupport {

inline std::string GoldenPacketForms(std::string_view name, const TDataPacket& packet) {
  auto stream = [&] {
    TMemoryStream s;
    packet.SaveToStream(s);
    return GoldenHex(s.View());
  };
  const std::string head = "== " + std::string(name);
  std::string text = head + " stream\n" + stream() + head + " xml\n" + GoldenLine(packet.XMLText());
  TPacketSwitchGuard switches;
  PacketSwitches.PacketVersionInStream = false;
  PacketSwitches.XmlNoDefault = true;
  text += head + " stream without version\n" + stream();
  text += head + " xml with defaults\n" + GoldenLine(packet.XMLText());
  return text;
}

}  // namespace testsupport
