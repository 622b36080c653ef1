-- The editor's first steps: a document is created, a sentence typed letter by
-- letter, the cursor moved and the window drawn; then the screen rows of the
-- window are printed.
--
-- Run with: bureau run examples/editor_demo.lua

local WIDTH = 60                              -- text width in columns
local CAPACITY = 20                           -- lines the array can hold
local TOP, LEFT, BOTTOM, RIGHT = 2, 5, 6, 64  -- the editor window on the screen

-- The line array. Every element past the text must be a blank line:
-- (WIDTH + 5) * 2 zero bytes, the length every line is stored with.
local doc = Array(CAPACITY + 1, string.rep("\0", (WIDTH + 5) * 2))

C_SCREEN()
assert(C_INIT(doc, TOP, LEFT, BOTTOM, RIGHT, CAPACITY, WIDTH, 1) == 1, "no memory for the editor")

for ch in ("Hallo Welt, hier schreibt der Editor."):gmatch(".") do
  C_INSERT(string.byte(ch), doc)  -- the letter goes in front of the cursor cell
  C_FIND_CUR(doc)                 -- and the cursor follows the character it was on
end

-- Line breaking, which keeps each line's display length (header byte 0) up to
-- date, comes with the paragraph layout. Until then the line just grows, and
-- the script tells it how many columns it takes: as many as it has cells.
local line = doc[1]
doc[1] = string.char(line:byte(2)) .. line:sub(2)

local function cursor_step(code)
  C_HIDE_CUR(doc)       -- the old cursor row without highlight
  C_MOVE_CUR(doc, code) -- 3 start of line, 6 one cell right, ...
  C_CHECK_CU()          -- scroll when the cursor left the window
  C_SHOW_TEX(doc)       -- draw the redraw range, the cursor row highlighted
end

C_SHOW_TEX(doc)
cursor_step(3)
for _ = 1, 6 do cursor_step(6) end

print(string.format("cursor at line %d, column %d", C_GET_GLOB(1), C_GET_GLOB(2)))
for row = TOP, BOTTOM do
  local text = screen_text(row):sub(LEFT + 1, RIGHT + 1):gsub("%z", " ")
  print(string.format("%2d |%s|", row, text))
end
C_CLOSE()
