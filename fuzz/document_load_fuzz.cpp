// Feeds arbitrary bytes to the document loader and the plain-text import:
// damaged records, cut files and any counts must stay inside every buffer.
// The first byte picks the text width and which loader runs.
#include <cstdint>
#include <sstream>
#include <string>

#include "document/transfers.h"
#include "host/runtime.h"
#include "natives/natives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int width = 1 + data[0] % 254;
  const bool plain = (data[0] & 0x80) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  bureau::host::Runtime rt(bureau::natives::AllNatives());
  bureau::document::EditorSession session(rt, width, 400);
  if (!session.ok()) return 0;
  std::istringstream in(bytes);
  bureau::document::StreamSource source(in);
  std::string error;
  if (plain) {
    bureau::document::ImportText(rt, session.lines(), source, error);
  } else {
    bureau::document::LoadDocument(rt, session.lines(), source, error);
  }
  // Whatever arrived must save and export without harm.
  std::ostringstream out;
  bureau::document::StreamSink sink(out);
  bureau::document::SaveDocument(rt, session.lines(), sink, error);
  bureau::document::ExportText(rt, session.lines(), sink, error);
  return 0;
}
