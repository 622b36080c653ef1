// The caller's side of the paragraph layout.
#include "document/layout_driver.h"

#include <algorithm>
#include <string>

#include "editor/context.h"
#include "editor/layout.h"
#include "editor/line_store.h"

namespace bureau::document {
namespace {

// The function of that name in the runtime's table; null (calls to it then
// answer 0) when there is none.
host::NativeFunction Lookup(host::Runtime& rt, const char* name) {
  const host::NativeEntry* entry = rt.functions().Find(name);
  return entry != nullptr ? entry->function : nullptr;
}

}  // namespace

LayoutDriver::LayoutDriver(host::Runtime& rt, host::Value lines)
    : rt_(rt),
      lines_(std::move(lines)),
      form_lot_(Lookup(rt, "C_FORM_LOT")),
      form_tex_(Lookup(rt, "C_FORM_TEX")),
      form_start_(Lookup(rt, "C_FORM_L_S")),
      form_first_(Lookup(rt, "C_FORM_L_F")),
      form_next_(Lookup(rt, "C_FORM_L_N")),
      form_last_(Lookup(rt, "C_FORM_L_L")),
      new_forf_(Lookup(rt, "C_NEW_FORF")),
      new_forn_(Lookup(rt, "C_NEW_FORN")),
      set_text_(Lookup(rt, "C_SET_TEXT")),
      copy_blo_(Lookup(rt, "C_COPY_BLO")),
      move_b_f_(Lookup(rt, "C_MOVE_B_F")),
      move_b_n_(Lookup(rt, "C_MOVE_B_N")),
      delete_(Lookup(rt, "C_DELETE")),
      copy_ins_(Lookup(rt, "C_COPY_INS")),
      copy_exc_(Lookup(rt, "C_COPY_EXC")) {}

void LayoutDriver::Begin() {
  frame_.Clear();
  frame_.AddReference(&lines_);
}

editor::EditorContext& LayoutDriver::Editor() { return *editor::CurrentEditor(rt_); }

int LayoutDriver::Finish(host::NativeFunction function) {
  if (function == nullptr) return 0;
  const host::Value& result = host::CallNativeInPlace(rt_, function, frame_);
  return result.IsNumber() ? static_cast<int>(result.number().AsReal()) : 0;
}

int LayoutDriver::Call(host::NativeFunction function, std::initializer_list<int> numbers) {
  Begin();
  for (int n : numbers) frame_.AddSlot().SetInteger(n);
  return Finish(function);
}

void LayoutDriver::AfterTyping() {
  const int cursor = Editor().cursor_line;
  if (cursor > 1 && !EndsParagraph(cursor - 1) && !HasBreak(cursor - 1)) {
    // The line before holds one word, cut hard or in front of a tab. A
    // character typed here can give that word a break character after
    // which it fits further up, beyond the steps below.
    AfterDeletion(cursor);
    return;
  }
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

void LayoutDriver::AfterOverstrike() { AfterDeletion(Editor().cursor_line); }

void LayoutDriver::AfterDeletion(int line) { LayOutRange(FirstAffectedLine(line), line); }

void LayoutDriver::AfterBlockInsertion(int first, int last) { LayOutRange(FirstAffectedLine(first), last); }

int LayoutDriver::FirstAffectedLine(int line) {
  // Whether a line keeps its end depends on the first word of the next line
  // with the break character after it. A line without any break character
  // (a word cut hard, or cut in front of a tab) carries that word on into
  // the line after it, so a change there reaches one line further up.
  int first = line;
  while (first > 1 && !EndsParagraph(first - 1) && (first == line || !HasBreak(first))) --first;
  return first;
}

bool LayoutDriver::HasBreak(int line) {
  const editor::LineView view = View(line);
  for (int k = 1; k <= view.cell_count(); ++k) {
    if (editor::IsBreakChar(view.ch(k))) return true;
  }
  return false;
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

host::Value LayoutDriver::CopyBlock(int l1, int c1, int l2, int c2) {
  // The block holds no more cells than its lines.
  std::size_t cells = 0;
  for (int line = l1; line <= l2; ++line) cells += CellCount(line);
  host::Value copy = host::Value::Text(std::string(2 * cells, '\0'));
  Begin();
  frame_.AddReference(&copy);
  for (int n : {l1, c1, l2, c2}) frame_.AddSlot().SetInteger(n);
  Finish(copy_blo_);
  const std::size_t width = Editor().text_width;
  const std::size_t length = static_cast<std::size_t>(std::max<int>(Editor().block_length, 0));
  std::string transfer(2 * (3 * width + 1 + length), '\0');
  transfer.replace(4 * width, 2 * length, copy.text(), 0, 2 * length);
  return host::Value::Text(std::move(transfer));
}

int LayoutDriver::InsertBlock(int line, int col, host::Value& transfer) {
  Begin();
  frame_.AddSlot().SetInteger(line);
  frame_.AddSlot().SetInteger(col);
  frame_.AddReference(&transfer);
  const int before = Finish(move_b_f_);
  if (before >= 0) FillBlock(line, transfer);
  return before;
}

int LayoutDriver::FillBlock(int line, host::Value& transfer) {
  const int first = line > 1 ? line - 1 : line;
  int k = first;
  while (FillLine(k, transfer) == 1) {
    // The first two calls refill lines line - 1 and line; every further
    // line is a new element.
    if (++k > line) InsertLine(k);
  }
  if (k < line) RemoveLine(line);  // its cells all went into line - 1
  AfterBlockInsertion(first, k);
  return k;
}

int LayoutDriver::DeleteBlock(int l1, int c1, int l2, int c2) {
  if (Call(delete_, {l1, c1, l2, c2}) != 1) return 0;
  for (int line = l1 + 1; line < l2; ++line) RemoveLine(l1 + 1);
  AfterDeletion(l1);
  return 1;
}

int LayoutDriver::InsertText(int line, int col, std::string_view text) {
  host::Value cells = host::Value::Text(std::string());
  frame_.Clear();
  frame_.AddValue(host::Value::Text(text));
  frame_.AddReference(&cells);
  Finish(copy_ins_);
  InsertLine(line + 1);
  Begin();
  frame_.AddValue(cells);
  frame_.AddSlot().SetInteger(line);
  frame_.AddSlot().SetInteger(col);
  const int over = Finish(copy_exc_);
  if (over <= 0) RemoveLine(line + 1);
  if (over >= 0) AfterBlockInsertion(line, over > 0 ? line + 1 : line);
  return over;
}

int LayoutDriver::FillLine(int line, host::Value& transfer) {
  Begin();
  frame_.AddSlot().SetInteger(line);
  frame_.AddReference(&transfer);
  return Finish(move_b_n_);
}

int LayoutDriver::CountNewLines(int first, int last) { return Call(form_lot_, {first, last}); }

void LayoutDriver::InsertLine(int at) {
  const editor::EditorContext& ctx = Editor();
  auto& items = lines_.array()->items;
  const std::size_t size = editor::LineStringSize(ctx);
  // Keep the array no longer than it must be: a blank element past the
  // capacity makes room for the new one, and lends it its buffer.
  host::Value line;
  if (items.size() > static_cast<std::size_t>(ctx.line_capacity) + 1 &&
      static_cast<int>(items.size()) > ctx.line_count + 1) {
    line = std::move(items.back());
    items.pop_back();
  }
  if (line.IsText()) line.text().assign(size, '\0');
  else line = host::Value::Text(std::string(size, '\0'));
  items.insert(items.begin() + (at - 1), std::move(line));
  AdjustLineCount(1);
}

void LayoutDriver::RemoveLine(int at) {
  auto& items = lines_.array()->items;
  // The line leaves as a blank element at the end, in its own buffer.
  host::Value line = std::move(items[static_cast<std::size_t>(at - 1)]);
  items.erase(items.begin() + (at - 1));
  if (line.IsText()) line.text().assign(editor::LineStringSize(Editor()), '\0');
  else line = host::Value::Text(std::string(editor::LineStringSize(Editor()), '\0'));
  items.push_back(std::move(line));
  AdjustLineCount(-1);
}

void LayoutDriver::AdjustLineCount(int delta) {
  frame_.Clear();
  frame_.AddSlot().SetInteger(delta);
  Finish(set_text_);
}

editor::LineView LayoutDriver::View(int line) const {
  const auto& items = lines_.array()->items;
  if (line < 1 || static_cast<std::size_t>(line) > items.size() || !items[line - 1].IsText()) return {};
  return editor::LineView(std::string_view(items[line - 1].text()));
}

int LayoutDriver::CellCount(int line) { return View(line).cell_count(); }

bool LayoutDriver::EndsParagraph(int line) {
  const editor::LineView view = View(line);
  const int count = view.cell_count();
  return count > 0 && editor::IsParagraphEnd(view.ch(count));
}

}  // namespace bureau::document
