// The caller's side of the document transfers, written once for the command
// line and the tests: saving a document to a file and loading it back,
// importing and exporting plain text, printing a line range. Every step goes
// through the native functions by name, as a script would call them, with
// the bytes moved in 4,096-byte chunks.
#ifndef BUREAU_DOCUMENT_TRANSFERS_H_
#define BUREAU_DOCUMENT_TRANSFERS_H_

#include <array>
#include <cstddef>
#include <iosfwd>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/chunks.h"
#include "document/printer_codes.h"
#include "document/streams.h"
#include "host/runtime.h"
#include "host/value.h"

namespace bureau::document {

// An editor context made by C_INIT on the runtime over a line array of
// `capacity` lines (empty texts, blank lines, until each is first stored),
// released by C_CLOSE when the session ends. One exists at
// a time on a runtime.
class EditorSession {
 public:
  // The editor's window on the screen: top, left, bottom, right.
  struct Window {
    int top = 0, left = 0, bottom = 24, right = 79;
  };
  EditorSession(host::Runtime& rt, int text_width, int capacity = kMaxDocumentLines);
  EditorSession(host::Runtime& rt, int text_width, int capacity, const Window& window);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // False, with error() set, when C_INIT failed.
  bool ok() const { return error_.empty(); }
  // Opens the editor (again) on room for `capacity` lines, with the text
  // width the session was made with; the elements the array gains are
  // empty texts. False, with error() set, when C_INIT failed.
  bool Reopen(int capacity);
  // Opens the editor again with another text width.
  bool Reopen(int capacity, int text_width) {
    text_width_ = text_width;
    return Reopen(capacity);
  }
  const std::string& error() const { return error_; }
  host::Value& lines() { return lines_; }

 private:
  host::Runtime& rt_;
  int text_width_;
  Window window_;
  host::Value lines_;
  std::string error_;
};

// Each transfer returns false and sets `error` on failure; a failed load
// leaves what was loaded in the line array and no transfer under way.

// Writes the header and the line records of the document.
bool SaveDocument(host::Runtime& rt, host::Value& lines, ByteSink& out, std::string& error);
// Reads a document file. A file of another text width changes the editor's
// text width to the file's.
bool LoadDocument(host::Runtime& rt, host::Value& lines, ByteSource& in, std::string& error);
// Reads a document file and writes it as plain text in one pass: the lines
// of each chunk go out as text as soon as they are loaded, and the next
// chunk's lines take their elements again, so the editor needs room for
// only kChunkLines lines. The bytes written are those of LoadDocument
// followed by ExportText; a document of more than `max_lines` lines is
// refused as LoadDocument refuses one beyond the editor's capacity. The
// editor holds no document afterwards. `loaded`, when given, sees each
// chunk's lines before they go out (SoftLineEnds, for instance).
bool LoadDocumentAsText(host::Runtime& rt, host::Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                        std::string& error,
                        const std::function<void(host::Value& lines)>& loaded = {});
// Writes the document as plain text.
bool ExportText(host::Runtime& rt, host::Value& lines, ByteSink& out, std::string& error);
// Which lines of the document continue their paragraph in the next line
// (the layout broke them, no hard line end): element k - 1 for line k.
std::vector<bool> SoftLineEnds(host::Runtime& rt, host::Value& lines);
// Reads plain text into the document.
bool ImportText(host::Runtime& rt, host::Value& lines, ByteSource& in, std::string& error);
// Reads plain text and writes it as a document file in one pass: the lines
// of each chunk go out as records as soon as they are made, and the next
// chunk's lines take their elements again, so the editor needs room for
// only kChunkLines lines. The bytes written are those of ImportText followed
// by SaveDocument; a text of more than `max_lines` lines is refused as
// ImportText refuses one beyond the editor's capacity. The editor holds no
// document afterwards.
// When a chunk makes more lines than the editor holds, `grow` (when given)
// may give it more: it returns true when it did, and the chunk goes in
// again.
bool ImportTextAsDocument(host::Runtime& rt, host::Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                          std::string& error, const std::function<bool()>& grow = {});

// Sends lines first to last to the printer stream.
bool PrintLines(host::Runtime& rt, host::Value& lines, const PrintSetup& setup, int first, int last, ByteSink& out,
                std::string& error);

// The editor's line count, or -1 when there is no way to ask.
int DocumentLineCount(host::Runtime& rt);

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_TRANSFERS_H_
