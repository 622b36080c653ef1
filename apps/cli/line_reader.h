// Reading the lines of the interactive prompt: with line editing and
// history on a terminal, plainly from any other input.
#ifndef BUREAU_APP_LINE_READER_H_
#define BUREAU_APP_LINE_READER_H_

#include <optional>
#include <string>

struct editline;
struct history;

namespace bureau::app {

class LineReader {
 public:
  // Edits lines on standard input and output when both are terminals.
  LineReader();
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Shows the prompt and returns the next line without its line end;
  // nullopt at the end of the input.
  std::optional<std::string> Read(const char* prompt);
  // Adds a line to the history that the arrow keys walk through.
  void Remember(const std::string& line);
  // Whether the lines are edited on a terminal.
  bool terminal() const { return editor_ != nullptr; }

 private:
  ::editline* editor_ = nullptr;
  ::history* history_ = nullptr;
  std::string prompt_;
};

}  // namespace bureau::app

#endif  // BUREAU_APP_LINE_READER_H_
