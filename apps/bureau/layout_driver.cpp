// The caller's side of the paragraph layout.
#include "layout_driver.h"

#include <string>

#include "editor/context.h"

namespace bureau::app {
namespace {

host::NativeFunction Lookup(const char* name) {
  const host::NativeEntry* entry = host::FindNative(name);
  return entry != nullptr ? entry->function : nullptr;
}

editor::EditorContext& Editor() { return *editor::CurrentEditor(); }

}  // namespace

LayoutDriver::LayoutDriver(host::Value lines)
    : lines_(std::move(lines)),
      form_lot_(Lookup("C_FORM_LOT")),
      form_tex_(Lookup("C_FORM_TEX")),
      form_start_(Lookup("C_FORM_L_S")),
      form_first_(Lookup("C_FORM_L_F")),
      form_next_(Lookup("C_FORM_L_N")),
      form_last_(Lookup("C_FORM_L_L")),
      new_forf_(Lookup("C_NEW_FORF")),
      new_forn_(Lookup("C_NEW_FORN")) {}

int LayoutDriver::Call(host::NativeFunction function, std::initializer_list<int> numbers) {
  frame_.Clear();
  frame_.AddReference(&lines_);
  for (int n : numbers) frame_.AddValue(host::Value::Integer(n));
  const host::Value result = host::CallNative(function, frame_);
  return result.IsNumber() ? static_cast<int>(result.number().AsReal()) : 0;
}

void LayoutDriver::AfterTyping() {
  const int cursor = Editor().cursor_line;
  if (Call(form_start_, {}) < 0) {
    // The start of the cursor line moved up; its rest waits in the carry.
    RemoveLine(cursor);
    PushCarry(cursor);
    return;
  }
  const int result = Call(form_first_, {});
  if (result > 0) {
    PushCarry(result);  // the cut-off cells go on into the next line
  } else if (result < 0) {
    RemoveLine(cursor);  // narrower: the whole line waits in the carry
    PushCarry(cursor);
  }
}

void LayoutDriver::PushCarry(int k) {
  while (true) {
    // Past the last line (a text without its end-of-text mark) the carry is
    // placed as at the end of a paragraph rather than in blank elements.
    const int result = k > Editor().line_count ? 1 : Call(form_next_, {k});
    if (result == -2) {
      ++k;
    } else if (result == 1) {
      PlaceCarry(k);
      return;
    } else {
      return;
    }
  }
}

void LayoutDriver::PlaceCarry(int k) {
  // The carry becomes a line of its own, or several when more than one
  // line's worth waits.
  InsertLine(k);
  while (Call(form_last_, {k}) == 1) InsertLine(++k);
}

void LayoutDriver::AfterDeletion(int line) {
  const int first = line > 1 && !EndsParagraph(line - 1) ? line - 1 : line;
  LayOutRange(first, line);
}

void LayoutDriver::AfterBlockInsertion(int first, int last) {
  const int from = first > 1 && !EndsParagraph(first - 1) ? first - 1 : first;
  LayOutRange(from, last);
}

int LayoutDriver::ChangeFormat(int first, int last, int alignment) {
  Call(new_forf_, {});
  for (int line = first; line <= last; ++line) Call(new_forn_, {alignment, line});
  const int change = CountNewLines(first, last);
  LayOutRange(first, last);
  return change;
}

void LayoutDriver::LayOutRange(int first, int last) {
  int k = first;
  int left = last - first + 1;  // lines of the range not read yet
  bool inserted = false;        // line k is an empty line the driver inserted
  bool pending = false;         // the carry goes on into the next line
  while (left > 0 || pending) {
    if (!inserted && k > Editor().line_count) {
      // The text ran out (it lacks its end-of-text mark): whatever waits
      // becomes the last lines.
      if (Editor().carry_count > 0) PlaceCarry(k);
      return;
    }
    if (!inserted) --left;
    const int result = Call(form_tex_, {k});
    if (result == -1) {
      // An inserted line that comes straight back ends the paragraph; an
      // absorbed line of the text leaves its cells waiting in the carry.
      RemoveLine(k);
      pending = !inserted;
      inserted = false;
    } else if (result == 0) {
      ++k;
      pending = true;
      inserted = false;
    } else {
      InsertLine(++k);
      pending = true;
      inserted = true;
    }
  }
}

int LayoutDriver::CountNewLines(int first, int last) { return Call(form_lot_, {first, last}); }

void LayoutDriver::InsertLine(int at) {
  const editor::EditorContext& ctx = Editor();
  auto& items = lines_.array()->items;
  const std::string blank(editor::LineStringSize(ctx), '\0');
  // Keep the array no longer than it must be: a blank element past the
  // capacity makes room for the new one.
  if (items.size() > static_cast<std::size_t>(ctx.line_capacity) + 1 &&
      static_cast<int>(items.size()) > ctx.line_count + 1) {
    items.pop_back();
  }
  items.insert(items.begin() + (at - 1), host::Value::Text(blank));
  AdjustLineCount(1);
}

void LayoutDriver::RemoveLine(int at) {
  auto& items = lines_.array()->items;
  items.erase(items.begin() + (at - 1));
  items.push_back(host::Value::Text(std::string(editor::LineStringSize(Editor()), '\0')));
  AdjustLineCount(-1);
}

void LayoutDriver::AdjustLineCount(int delta) {
  // Stands for C_SET_TEXT with the delta.
  Editor().line_count = static_cast<std::int16_t>(Editor().line_count + delta);
}

bool LayoutDriver::EndsParagraph(int line) {
  const auto& items = lines_.array()->items;
  const std::string& bytes = items.at(static_cast<std::size_t>(line - 1)).text();
  const std::size_t count = bytes.size() > 1 ? static_cast<std::uint8_t>(bytes[1]) : 0;
  const std::size_t at = editor::LineBuffer::CellOffset(static_cast<int>(count));
  return count > 0 && at < bytes.size() && editor::IsParagraphEnd(static_cast<std::uint8_t>(bytes[at]));
}

}  // namespace bureau::app
