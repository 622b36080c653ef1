#include "cli/line_reader.h"

#include <histedit.h>
#include <unistd.h>

#include <cstdio>

namespace bureau::app {
namespace {

// The prompt the editor shows: the reader keeps it, the editor asks for it.
char* Prompt(EditLine* editor) {
  void* data = nullptr;
  el_get(editor, EL_CLIENTDATA, &data);
  return static_cast<std::string*>(data)->data();
}

}  // namespace

LineReader::LineReader() {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) return;
  editor_ = el_init("bureau", stdin, stdout, stderr);
  history_ = history_init();
  if (editor_ == nullptr || history_ == nullptr) {
    // No editor to be had: plain lines still work.
    if (editor_ != nullptr) el_end(editor_);
    if (history_ != nullptr) history_end(history_);
    editor_ = nullptr;
    history_ = nullptr;
    return;
  }
  HistEvent event;
  history(history_, &event, H_SETSIZE, 1000);
  history(history_, &event, H_SETUNIQUE, 1);
  el_set(editor_, EL_EDITOR, "emacs");
  // The line editor takes a NUL for "insert the next key as it is", so a NUL
  // made the Ctrl-D after it a character of the line. A NUL is what the
  // terminal hands on for a Ctrl-D typed while the line before still runs
  // (the terminal is then in its own line mode), and every Ctrl-D after it
  // was lost: here it sets the mark, as in emacs, and does nothing else.
  el_set(editor_, EL_BIND, "^@", "em-set-mark", nullptr);
  el_set(editor_, EL_HIST, history, history_);
  el_set(editor_, EL_CLIENTDATA, &prompt_);
  el_set(editor_, EL_PROMPT, Prompt);
  el_source(editor_, nullptr);  // the user's ~/.editrc, as every libedit program reads it
}

LineReader::~LineReader() {
  if (editor_ != nullptr) el_end(editor_);
  if (history_ != nullptr) history_end(history_);
}

std::optional<std::string> LineReader::Read(const char* prompt) {
  std::string line;
  if (editor_ != nullptr) {
    prompt_ = prompt;
    int count = 0;
    const char* got = el_gets(editor_, &count);
    if (got == nullptr || count <= 0) return std::nullopt;
    line.assign(got, static_cast<std::size_t>(count));
  } else {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    // Lines end at a line feed only: a NUL is a byte of the line (fgets
    // would end the text there and glue the next line on).
    for (int c; (c = std::getc(stdin)) != EOF;) {
      line.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    if (line.empty()) return std::nullopt;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void LineReader::Remember(const std::string& line) {
  if (history_ == nullptr || line.empty()) return;
  HistEvent event;
  history(history_, &event, H_ENTER, line.c_str());
}

}  // namespace bureau::app
