// Feeds arbitrary bytes to a Document's loader and its plain-text import:
// damaged records, cut files and any counts must stay inside every buffer.
// The first byte picks the text width and which way the bytes go in.
#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/streams.h"
#include "host/runtime.h"
#include "natives/natives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  namespace document = bureau::document;
  document::DocumentOptions options;
  options.text_width = 1 + data[0] % 254;
  options.capacity = 400;
  const bool plain = (data[0] & 0x80) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  bureau::host::Runtime rt(bureau::natives::AllNatives());
  document::Document doc(rt, options);
  if (!doc.ok()) return 0;
  document::StringSource source(bytes);
  if (plain) {
    // Detection reads the text as UTF-8 or as code page 437: both decoders.
    document::ImportOptions detect;
    detect.encoding = document::ImportOptions::Encoding::kDetect;
    doc.Import(source, detect);
  } else {
    doc.Load(source);
  }
  // Whatever arrived must save and export without harm.
  document::StringSink sink;
  doc.Write(sink);
  document::ExportOptions text;
  doc.Export(sink, text);
  text.utf8 = true;
  text.paragraphs = true;
  doc.Export(sink, text);
  return 0;
}
