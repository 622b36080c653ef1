-- The editor at work: a document is created, two paragraphs are typed letter
-- by letter and wrap as they grow, a word is made bold, the cursor is moved
-- and the window drawn; then the screen rows of the window are printed.
--
-- Run with: bureau run examples/editor_demo.lua

local WIDTH = 40                              -- text width in columns
local CAPACITY = 50                           -- lines the array can hold
local TOP, LEFT, BOTTOM, RIGHT = 2, 5, 10, 46 -- the editor window on the screen
local BLANK = string.rep("\0", (WIDTH + 5) * 2)

-- The line array. Every element past the text must be a blank line: the
-- length every line is stored with, in zero bytes.
local doc = Array(CAPACITY + 1, BLANK)

-- The script's side of the layout: the library re-breaks lines and says,
-- through its results, which array elements to insert or remove.
local function insert_line(at) doc:insert(at, BLANK); C_SET_TEXT(1) end
local function remove_line(at) doc:remove(at); doc:insert(#doc + 1, BLANK); C_SET_TEXT(-1) end

local function place_carry(k)          -- the carry becomes lines of its own
  insert_line(k)
  while C_FORM_L_L(doc, k) == 1 do k = k + 1; insert_line(k) end
end

local function push_carry(k)           -- the carry flows on into line k
  while true do
    local r = C_FORM_L_N(doc, k)
    if r == -2 then k = k + 1
    elseif r == 1 then place_carry(k); return
    else return end
  end
end

local function after_typing()
  local line = C_GET_GLOB(1)
  if C_FORM_L_S(doc) < 0 then remove_line(line); push_carry(line); return end
  local r = C_FORM_L_F(doc)
  if r > 0 then push_carry(r)
  elseif r < 0 then remove_line(line); push_carry(line) end
end

local function type_text(text)
  for ch in text:gmatch(".") do
    C_INSERT(string.byte(ch), doc)  -- the letter goes in front of the cursor cell
    after_typing()                  -- the paragraph wraps around it
    C_FIND_CUR(doc)                 -- the cursor follows the character it was on
  end
end

local function redraw()
  C_CHECK_CU()
  C_SET_OUTV(1); C_SET_OUTB(CAPACITY)   -- the whole window
  C_SHOW_TEX(doc)
end

C_SCREEN()
assert(C_INIT(doc, TOP, LEFT, BOTTOM, RIGHT, CAPACITY, WIDTH, 1) == 1, "no memory for the editor")
C_SET_COLO(7, 15, 113, 14, 11, 13)

type_text("Sehr geehrte Damen und Herren, hiermit best\132tigen wir Ihren Termin am " ..
          "Montag, den 15. M\132rz, um 10 Uhr.\r")
type_text("Mit freundlichen Gr\129\225en")

-- Make the second word bold (attribute bit 0) and put the cursor on it.
C_MOVE_CUR(doc, 1)                    -- start of text
C_MOVE_CUR(doc, 6); C_MOVE_CUR(doc, 6); C_MOVE_CUR(doc, 6); C_MOVE_CUR(doc, 6); C_MOVE_CUR(doc, 6)
C_NEW_ATTR(doc, 1, 1, 6, 12)           -- cells 6 to 12 of line 1 bold
redraw()

print(string.format("%d lines, cursor at line %d, column %d",
                    C_GET_GLOB(4), C_GET_GLOB(1), C_GET_GLOB(2)))
for row = TOP, BOTTOM do
  local text = screen_text(row):sub(LEFT + 1, RIGHT + 1):gsub("%z", " ")
  print(string.format("%2d |%s|", row, to_utf8(text)))
end
C_CLOSE()
