// The editor a test works with, opened by the routine C_INIT uses.
//
//   TestEditor ed({.capacity = 100, .width = 20});
//   MemoryLineStore lines(ed.ctx, 10);
//   EXPECT_EQ(FormText(ed.ctx, lines, 1), 0);
//
// A TestEditor opens the editor of the test runtime by default, so that the
// natives a test calls by name see its context. A test that needs a second
// context at the same time opens it in an EditorState of its own:
//
//   editor::EditorState spare;
//   TestEditor other(setup, spare);
#ifndef BUREAU_TESTS_SUPPORT_TEST_EDITOR_H_
#define BUREAU_TESTS_SUPPORT_TEST_EDITOR_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "editor/context.h"
#include "editor/line_store.h"
#include "host/value.h"
#include "support/test_runtime.h"

namespace bureau::testing {

// The window and text settings of C_INIT.
struct EditorSetup {
  int top = 0, left = 0, bottom = 9, right = 39;
  int capacity = 50;
  int width = 40;
  int visible = 0;  // 1 shows spaces, line ends, tabs and the end mark

  editor::EditorSettings Settings() const { return {top, left, bottom, right, capacity, width, visible}; }
};

// The lines of a host line array (element i is line i), as a line store: a
// test can run the routines on the arrays it passes to the natives.
class ArrayLines final : public editor::LineStore {
 public:
  explicit ArrayLines(host::Value& array) : items_(array.array()->items) {}

  int Elements() const override { return static_cast<int>(items_.size()); }
  editor::LineView View(int line) const override {
    if (!Has(line) || !items_[line - 1].IsText()) return {};
    return editor::LineView(std::string_view(items_[line - 1].text()));
  }
  std::span<std::uint8_t> Bytes(int line) override {
    if (!Has(line) || !items_[line - 1].IsText()) return {};
    std::string& text = items_[line - 1].text();
    return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
  }
  bool Put(int line, std::span<const std::uint8_t> bytes) override {
    if (!Has(line)) return false;
    items_[line - 1] = host::Value::Text(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
  }

 private:
  bool Has(int line) const { return line >= 1 && line <= static_cast<int>(items_.size()); }
  host::ValueList& items_;
};

// An editor opened with OpenEditor, as C_INIT opens it, in `state` (the test
// runtime's editor unless given). Closed again at the end of its life,
// unless another context has taken its place by then.
class TestEditor {
 public:
  explicit TestEditor(const EditorSetup& setup = {}, editor::EditorState& state = editor::Editor(TestRuntime()))
      : state(state), ctx(Open(setup, state)), generation_(ctx.generation) {}
  // Also starts the document in `doc` as C_INIT does: line 1 becomes the
  // new document's one line.
  TestEditor(const EditorSetup& setup, host::Value& doc,
             editor::EditorState& state = editor::Editor(TestRuntime()))
      : TestEditor(setup, state) {
    ArrayLines lines(doc);
    editor::StartDocument(ctx, lines);
  }
  ~TestEditor() {
    if (state.context != nullptr && state.context->generation == generation_) editor::CloseEditor(state);
  }
  TestEditor(const TestEditor&) = delete;
  TestEditor& operator=(const TestEditor&) = delete;

  editor::EditorState& state;
  editor::EditorContext& ctx;

 private:
  static editor::EditorContext& Open(const EditorSetup& setup, editor::EditorState& state) {
    editor::EditorContext* ctx = editor::OpenEditor(TestRuntime(), state, setup.Settings());
    if (ctx == nullptr) throw std::runtime_error("no memory for the test's editor");
    return *ctx;
  }

  std::uint64_t generation_;
};

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_TEST_EDITOR_H_
