// A letter from C++: open a document, type a few lines, lay the text out at
// another width, save it, export it as UTF-8, and list the legal holidays of
// a state, all through the installed library.
//
//   c++ -std=c++20 letter.cpp $(pkg-config --cflags --libs bureau) -o letter
//   ./letter [FOLDER]        # writes FOLDER/brief.doc and FOLDER/brief.txt
#include <cstdio>
#include <string>

#include "calendar/day_numbers.h"
#include "calendar/legal_holidays.h"
#include "document/codepage.h"
#include "document/document.h"
#include "host/runtime.h"
#include "natives/natives.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  bureau::host::Runtime rt(bureau::natives::AllNatives());

  // The text is code page 437: the umlauts come from UTF-8 through the codec.
  bureau::document::Document doc(rt);
  if (!doc.ok()) return std::fprintf(stderr, "%s\n", doc.error().c_str()), 1;
  const auto text = bureau::document::Cp437FromUtf8(
      "Sehr geehrte Frau Müller,\rwir danken Ihnen für Ihre Anfrage und senden Ihnen gern unser Angebot.\r");
  doc.TypeText(*text);

  // A narrower text width lays every paragraph out again.
  bureau::document::Ruler ruler = doc.ruler();
  ruler.text_width = 40;
  doc.SetRuler(ruler);
  std::printf("lines %d\n", doc.line_count());

  bureau::document::ExportOptions utf8;
  utf8.utf8 = true;
  if (!doc.SaveAs(folder + "/brief.doc") || !doc.ExportTo(folder + "/brief.txt", utf8)) {
    std::fprintf(stderr, "%s\n", doc.error().c_str());
    return 1;
  }
  std::printf("saved\n");

  // The legal holidays of Bavaria in 2027.
  const auto state = bureau::calendar::ParseStateCode("BY");
  for (const bureau::calendar::NamedDay& day : bureau::calendar::NamedDaysOfYear(2027)) {
    if (!day.legal_in.Contains(*state)) continue;
    std::printf("%04d-%02d-%02d %s\n", day.date.year, day.date.month, day.date.day,
                bureau::document::Utf8FromCp437(day.name).c_str());
  }
  return 0;
}
