-- Writes German-like business prose in code page 437 for the comparison
-- runs of bench/compare.sh, the same bytes on every machine and every run.
--
--   lua5.4 bench/make_prose.lua FOLDER [MEGABYTES]
--
-- FOLDER gets part1.txt, part2.txt, ... (each small enough for one
-- document of 30,000 lines at 76 columns, cut at paragraph ends) and
-- prose.txt, the parts back to back (MEGABYTES, default 8, in all).
-- Paragraphs end with CR LF; some are followed by an empty line. The text
-- holds umlauts and sharp s, compounds written with a hyphen, and now and
-- then a word longer than a line. The word "Stundenlohn" (the search
-- benchmark's pattern) occurs nowhere, in any case, nor split by a hyphen.

local folder = assert(arg[1], "usage: make_prose.lua FOLDER [MEGABYTES]")
local megabytes = tonumber(arg[2] or "8")

-- A linear congruential generator: its own numbers, whatever Lua's are.
local seed = 20261216
local function Next(n)  -- 1 .. n
  seed = (seed * 1103515245 + 12345) % 2147483648
  return (seed >> 8) % n + 1
end
local function Pick(list) return list[Next(#list)] end

-- Code page 437 letters.
local ae, oe, ue, Ae, Oe, Ue, ss = "\132", "\148", "\129", "\142", "\153", "\154", "\225"

local nouns = {
  "Rechnung", "Auftrag", "Kunde", "Lieferung", "Termin", "Vertrag", "Angebot", "Bestellung",
  "Abteilung", "Mitarbeiter", "Urlaub", "Anschrift", "Zahlung", "Mahnung", "Unterlagen",
  "Besprechung", "Vorgang", "Konto", "Betrag", "Frist", "Woche", "Monat", "Jahr", "Firma",
  "Gesch" .. ae .. "ftsf" .. ue .. "hrung", Ae .. "nderung", Ue .. "berweisung", "B" .. ue .. "ro",
  "Gr" .. oe .. ss .. "e", Oe .. "ffnungszeit", "Stra" .. ss .. "e", "Ma" .. ss .. "nahme",
  "Pr" .. ue .. "fung", "Erkl" .. ae .. "rung", "Verf" .. ue .. "gung", "Schreiben", "Antrag",
  "Lager", "Ware", "Preis", "Menge", "Versand", "Personal", "Planung", "Feiertag", "Gespr" .. ae .. "ch",
}
local parts = {  -- first halves of compounds
  "Kunden", "Auftrags", "Liefer", "Vertrags", "Zahlungs", "Arbeits", "Urlaubs", "Personal",
  "Termin", "Rechnungs", "Waren", "Lager", "Versand", "Gesch" .. ae .. "fts", "Jahres",
  "Monats", "Wochen", "Preis", "Haupt", "Neben", "Sonder", "Gro" .. ss,
}
local verbs = {
  "senden", "erhalten", "pr" .. ue .. "fen", "best" .. ae .. "tigen", "vereinbaren", "liefern",
  "bezahlen", "verschieben", "bearbeiten", "mitteilen", "beachten", "erg" .. ae .. "nzen",
  "abschlie" .. ss .. "en", "w" .. ue .. "nschen", "k" .. oe .. "nnen", "m" .. oe .. "chten",
}
local finite = {
  "ist", "wird", "bleibt", "war", "kann", "soll", "muss", "darf", "hat", "bitten", "senden",
  "erhalten", "danken", "liegt", "geht", "kommt", "fehlt", "gilt", "steht", "f" .. ae .. "llt",
}
local adjectives = {
  "neue", "offene", "fristgerechte", "vollst" .. ae .. "ndige", "gew" .. ue .. "nschte",
  "schriftliche", "vereinbarte", "n" .. ae .. "chste", "letzte", "gro" .. ss .. "e", "kleine",
  "j" .. ae .. "hrliche", "monatliche", "dringende", "sp" .. ae .. "tere", "fr" .. ue .. "here",
  Ue .. "bliche", "g" .. ue .. "ltige",
}
local small = {
  "der", "die", "das", "den", "dem", "des", "ein", "eine", "einen", "und", "oder", "aber",
  "mit", "f" .. ue .. "r", "von", "zum", "zur", "im", "am", "auf", "bei", "nach", "vor", "wie",
  "auch", "noch", "bereits", "leider", "gerne", "bitte", "sowie", "bis", "ab", "ohne",
  "Ihre", "Ihren", "unsere", "unseren", "wir", "Sie", "es", "nicht", "nur", "schon",
}
local openers = {
  "Sehr geehrte Damen und Herren,", "Mit freundlichen Gr" .. ue .. ss .. "en", "Betreff:",
  "Anlagen:", "Sehr geehrter Herr M" .. ue .. "ller,", "Sehr geehrte Frau Sch" .. ae .. "fer,",
}

local function Lower(word)
  local first = word:sub(1, 1)
  local map = { [Ae] = ae, [Oe] = oe, [Ue] = ue }
  return (map[first] or first:lower()) .. word:sub(2)
end

-- A compound: a first half and a noun, now and then with a hyphen.
local function Compound()
  local noun = Pick(nouns)
  if Next(4) == 1 then return Pick(parts) .. "-" .. noun end
  return Pick(parts) .. Lower(noun)
end

-- A word far longer than a line: a chain of compound halves.
local function OverLong()
  local w = { Pick(parts) }
  while #table.concat(w) < 80 + Next(60) do w[#w + 1] = Lower(Pick(parts)) end
  w[#w + 1] = Lower(Pick(nouns))
  return table.concat(w)
end

local function Word()
  local k = Next(20)
  if k <= 8 then return Pick(small) end
  if k <= 11 then return Pick(nouns) end
  if k <= 13 then return Compound() end
  if k <= 15 then return Pick(adjectives) end
  if k <= 17 then return Pick(verbs) end
  if k <= 19 then return Pick(finite) end
  if Next(300) == 1 then return OverLong() end
  return tostring(Next(99999))
end

local function Sentence()
  local words = { Pick(nouns) }
  if Next(2) == 1 then words[1] = Pick({ "Die", "Der", "Das", "Eine", "Unsere", "Ihre" }) end
  local n = 5 + Next(12)
  for k = 1, n do
    local w = Word()
    if k < n and Next(12) == 1 then w = w .. "," end
    words[#words + 1] = w
  end
  return table.concat(words, " ") .. Pick({ ".", ".", ".", "!", "?", ":" })
end

local function Paragraph()
  if Next(12) == 1 then return Pick(openers) end
  local s = {}
  for _ = 1, 1 + Next(7) do s[#s + 1] = Sentence() end
  return table.concat(s, " ")
end

-- Lines a paragraph takes at most at 76 columns: broken greedily at 72
-- columns after a space or a hyphen, or anywhere in a word longer than that.
local function LinesAtMost(paragraph)
  local lines, from = 0, 1
  while true do
    lines = lines + 1
    if #paragraph - from + 1 <= 72 then return lines end
    local span = paragraph:sub(from, from + 71)
    local cut = span:match("^.*()[ %-]")
    from = from + (cut or 72)
  end
end

local target = math.floor(megabytes * 1024 * 1024)
local line_budget = 30000 - 2
local all = assert(io.open(folder .. "/prose.txt", "wb"))
local written, part, part_lines, pieces = 0, 0, line_budget + 1, {}
local out
while written < target do
  local p = Paragraph()
  assert(not p:lower():find("stundenlohn", 1, true))
  local text = p .. "\r\n"
  local lines = LinesAtMost(p)
  if Next(4) == 1 then
    text = text .. "\r\n"
    lines = lines + 1
  end
  if part_lines + lines > line_budget then
    if out then out:close() end
    part = part + 1
    out = assert(io.open(folder .. "/part" .. part .. ".txt", "wb"))
    part_lines = 0
  end
  out:write(text)
  all:write(text)
  part_lines = part_lines + lines
  written = written + #text
end
out:close()
all:close()
print(part)
