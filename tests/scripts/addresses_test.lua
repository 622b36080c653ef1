-- The address store from Lua: records with German field names through
-- add, get, search, change and delete; a change over someone else's fails;
-- bad arguments raise, a bad file gives nil and the reason.
local path = os.tmpname()
os.remove(path)
local book = assert(Addresses(path))
local rec = {Anrede = "Frau", Titel = "Dr.", Vorname = "Änne", Name = "Müller", Firma = "Öl AG",
             Abteilung = "Süd", ["Straße"] = "Große Straße 5", PLZ = 50667, Ort = "Köln", Land = "DE",
             Telefon = "1", Mobil = "2", Fax = "3", ["E-Mail"] = "a@b.de", Geburtstag = "29.02.1980",
             Gruppen = {"Kunden", "Weihnachtskarte"}, Notiz = "zwei\nZeilen"}
local id = assert(book:add(rec))
assert(rec.id == id and rec.version == 1 and #rec["Geändert"] == 20)
local got = assert(book:get(id))
for k, v in pairs(rec) do
  if k == "Gruppen" then
    assert(got.Gruppen[1] == "Kunden" and got.Gruppen[2] == "Weihnachtskarte" and #got.Gruppen == 2)
  elseif k == "PLZ" then
    assert(got.PLZ == "50667")
  elseif k == "Geburtstag" then
    assert(got.Geburtstag == "1980-02-29")
  else
    assert(got[k] == v, k)
  end
end

assert(book:add{Name = "Mueller", Ort = "Bonn"})
assert(book:add{Name = "Schmidt", Ort = "Münster", Gruppen = {"Kunden"}})
local function names(list)
  local t = {}
  for _, a in ipairs(list) do t[#t + 1] = a.Name end
  return table.concat(t, ",")
end
assert(names(book:search("MÜ")) == "Mueller,Müller,Schmidt")  -- no Vorname first
assert(names(book:search("mü", {gruppe = "Kunden", sort = "ort"})) == "Müller,Schmidt")
assert(names(book:search(nil, {limit = 1, offset = 1})) == "Müller")
assert(#book:groups() == 2)

-- A second store on the file changes the address first.
local other = assert(Addresses(path))
local theirs = other:get(id)
theirs.Ort = "Bonn"
assert(other:change(theirs))
got.Ort = "Düren"
local ok, why = book:change(got)
assert(ok == false and why:find("changed by someone else"), why)
other:close()

assert(select(2, book:add{Name = "X", Geburtstag = "31.02.1990"}):find("no date"))
assert(not pcall(book.add, book, {Name = {}}))
assert(not pcall(book.search, book, "x", {sort = "plz2"}))
assert(book:delete(id))
local none, reason = book:get(id)
assert(none == nil and reason:find("no address"))
book:close()
assert(not pcall(book.get, book, 1))

local bad, message = Addresses("/")
assert(bad == nil and message:find("folder"), message)
os.remove(path)
os.remove(path .. "-wal")
os.remove(path .. "-shm")
print("ok")
