// Reading and writing the stored lines of the line array.
#include <algorithm>
#include <cstring>

#include "editor/context.h"
#include "host/host.h"

namespace bureau::editor {
namespace {

EditorContext* editor_context = nullptr;

}  // namespace

EditorContext* CurrentEditor() { return editor_context; }
void SetCurrentEditor(EditorContext* context) { editor_context = context; }

std::size_t LineStringSize(const EditorContext& ctx) {
  // A text width of 255 would ask for 520 bytes; the work buffer holds 518.
  return std::min<std::size_t>((static_cast<std::size_t>(ctx.text_width) + 5) * 2, kLineBufferBytes);
}

bool LoadLine(int line, LineBuffer& out, int param) {
  const char* text = host::HostParamText(param, line);
  const std::size_t len = std::min(host::HostParamTextLength(param, line), kLineBufferBytes);
  out.bytes.fill(0);
  if (text == nullptr) return false;
  std::memcpy(out.bytes.data(), text, len);
  return true;
}

bool StoreLine(const EditorContext& ctx, int line, const LineBuffer& line_buffer, int param) {
  return host::HostStoreText(line_buffer.bytes.data(), LineStringSize(ctx), param, line);
}

TextCell PeekCell(int line, int k, int param) {
  const char* text = host::HostParamText(param, line);
  const std::size_t len = host::HostParamTextLength(param, line);
  if (text == nullptr || k < 1) return {};
  const std::size_t at = LineBuffer::CellOffset(k);
  if (at + 1 >= len) return {};
  return {static_cast<std::uint8_t>(text[at]), static_cast<std::uint8_t>(text[at + 1])};
}

std::uint8_t PeekCellCount(int line, int param) {
  const char* text = host::HostParamText(param, line);
  return text != nullptr && host::HostParamTextLength(param, line) > 1 ? static_cast<std::uint8_t>(text[1]) : 0;
}

std::uint8_t PeekLastChar(int line, int param) {
  const std::uint8_t n = PeekCellCount(line, param);
  return n > 0 ? PeekCell(line, n, param).ch : 0;
}

std::uint8_t* AttrInPlace(int line, int k, int param) {
  char* text = host::HostParamText(param, line);
  const std::size_t len = host::HostParamTextLength(param, line);
  if (text == nullptr || k < 1) return nullptr;
  const std::size_t at = LineBuffer::CellOffset(k) + 1;
  return at < len ? reinterpret_cast<std::uint8_t*>(text + at) : nullptr;
}

}  // namespace bureau::editor
