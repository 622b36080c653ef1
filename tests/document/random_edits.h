// Random editing sessions for the Document's tests: operations as a user
// gives them (typing, deleting, moving, blocks, attributes, alignment,
// ruler, search and replace, insert mode, drawing), made from a seed, and
// the Document carrying them out.
#ifndef BUREAU_TESTS_DOCUMENT_RANDOM_EDITS_H_
#define BUREAU_TESTS_DOCUMENT_RANDOM_EDITS_H_

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "document/document.h"

namespace bureau::document::edits {

// Turns a seed into a stream of editing operations and plays them on a Document. OpMaker::Next
// draws an Op, given the current size from CellsOf, and Apply translates it into Document calls.
// The clipboard lives with the caller as a string passed to every Apply, so one string has to
// follow a session from copy or cut to paste. Describe, Picture and Show render operations and
// document lines as printable text.
enum class Kind {
  kType, kTypeText, kBackspace, kDelete, kMove, kWordLeft, kWordRight, kExtend, kSelect, kToggleMarking,
  kDropBlock, kCopy, kCut, kPaste, kDeleteBlock, kToggleAttribute, kSetAttribute, kAlign, kRuler, kFind,
  kReplace, kInsertMode, kDraw,
};

// Which fields count depends on `kind`. `n` holds a character code, an attribute number or the
// numeric value of a CursorMove, BlockUnit or Alignment; for kExtend it is an arrow number from 2
// to 5. `text` is what is typed or searched for, `with` the replacement.
struct Op {
  Kind kind = Kind::kType;
  int n = 0;
  std::string text, with;
  FindOptions find;
  bool again = false;
  Ruler ruler;
};

inline std::string Show(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<std::uint8_t>(c);
    // Bytes outside printable ASCII become a backslash and their decimal code, so 0x84 shows as
    // \132. A backslash in the text is not doubled, so the result cannot be turned back into bytes
    // unambiguously.
    out += u == 13 ? std::string("\\r") : u == 9 ? std::string("\\t") : u < 32 || u > 126 ? "\\" + std::to_string(u) : std::string(1, c);
  }
  return out;
}

inline std::string Describe(const Op& op) {
  std::ostringstream out;
  switch (op.kind) {
    case Kind::kType: out << "type " << Show(std::string(1, char(op.n))); break;
    case Kind::kTypeText: out << "type text '" << Show(op.text) << "'"; break;
    case Kind::kBackspace: out << "backspace"; break;
    case Kind::kDelete: out << "delete"; break;
    case Kind::kMove: out << "move " << op.n; break;
    case Kind::kWordLeft: out << "word left"; break;
    case Kind::kWordRight: out << "word right"; break;
    case Kind::kExtend: out << "extend " << op.n; break;
    case Kind::kSelect: out << "select " << op.n; break;
    case Kind::kToggleMarking: out << "toggle marking"; break;
    case Kind::kDropBlock: out << "drop block"; break;
    case Kind::kCopy: out << "copy"; break;
    case Kind::kCut: out << "cut"; break;
    case Kind::kPaste: out << "paste"; break;
    case Kind::kDeleteBlock: out << "delete block"; break;
    case Kind::kToggleAttribute: out << "toggle attribute " << op.n; break;
    case Kind::kSetAttribute: out << "set attribute " << op.n; break;
    case Kind::kAlign: out << "align " << op.n; break;
    case Kind::kRuler: {
      out << "ruler width " << op.ruler.text_width << " tab " << op.ruler.tab_width << " stops";
      for (const int s : op.ruler.stops) out << " " << s;
      break;
    }
    case Kind::kFind:
    case Kind::kReplace:
      out << (op.kind == Kind::kFind ? "find '" : "replace '") << Show(op.text) << "'";
      if (op.kind == Kind::kReplace) out << " by '" << Show(op.with) << "'";
      out << (op.find.backwards ? " backwards" : "") << (op.find.match_case ? " case" : "")
          << (op.find.whole_words ? " words" : "") << (op.again ? " again" : "");
      break;
    case Kind::kInsertMode: out << "insert mode"; break;
    case Kind::kDraw: out << "draw"; break;
  }
  return out.str();
}

// Indexed by an Op's `n` minus 2, so the order matters: 2 is left, 3 right, 4 up and 5 down.
inline constexpr CursorMove kArrows[] = {CursorMove::kLeft, CursorMove::kRight, CursorMove::kUp, CursorMove::kDown};

// Runs `op` on the Document; `clip` is its clipboard.
inline void Apply(Document& doc, const Op& op, std::string& clip) {
  // The casts of `n` are unchecked, so a hand-made Op must keep to the ranges OpMaker::Next draws;
  // an `n` outside 2 to 5 for kExtend would index past kArrows.
  switch (op.kind) {
    case Kind::kType: doc.Type(static_cast<std::uint8_t>(op.n)); break;
    case Kind::kTypeText: doc.TypeText(op.text); break;
    case Kind::kBackspace: doc.Backspace(); break;
    case Kind::kDelete: doc.Delete(); break;
    case Kind::kMove: doc.Move(static_cast<CursorMove>(op.n)); break;
    case Kind::kWordLeft: doc.Move(CursorMove::kWordLeft); break;
    case Kind::kWordRight: doc.Move(CursorMove::kWordRight); break;
    case Kind::kExtend: doc.ExtendBlock(kArrows[op.n - 2]); break;
    case Kind::kSelect: doc.SelectUnit(static_cast<BlockUnit>(op.n)); break;
    case Kind::kToggleMarking: doc.ToggleMarking(); break;
    case Kind::kDropBlock: doc.DropBlock(); break;
    case Kind::kCopy:
      // Without a block the clipboard keeps its earlier contents, which a later paste still
      // inserts.
      if (doc.has_block()) clip = doc.CopyBlock();
      break;
    case Kind::kCut:
      if (doc.has_block()) clip = doc.CutBlock();
      break;
    case Kind::kPaste: doc.Paste(clip); break;
    case Kind::kDeleteBlock: doc.DeleteBlock(); break;
    case Kind::kToggleAttribute: doc.ToggleAttribute(op.n); break;
    case Kind::kSetAttribute: doc.SetAttribute(op.n); break;
    case Kind::kAlign: doc.Align(static_cast<Alignment>(op.n)); break;
    case Kind::kRuler: doc.SetRuler(op.ruler); break;
    case Kind::kFind: doc.Find(op.text, op.find, op.again); break;
    case Kind::kReplace:
      // One operation replaces at most one match, and the document stays unreplaced when the
      // search fails.
      if (doc.Find(op.text, op.find, op.again)) doc.ReplaceMatch(op.with, op.find);
      break;
    case Kind::kInsertMode: doc.ToggleInsertMode(); break;
    case Kind::kDraw: doc.Draw(); break;
  }
}
// Random operations, a German-looking alphabet so that searches find
// something.
class OpMaker {
 public:
  // The same seed repeats a session only if the calls and the `cells` passed to Next repeat too,
  // and with the same standard library, since the standard leaves the distribution's algorithm
  // open.
  explicit OpMaker(unsigned seed) : rng_(seed) {}
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  char Letter() {
    // Repeating a letter raises its odds: `e` fills 3 of the 31 places, `t` only one.
    static constexpr std::string_view kLetters = "eeennnrrriisstadhulgEDSW\x84\x94\x81\xe1-.,";
    return kLetters[static_cast<std::size_t>(Pick(0, static_cast<int>(kLetters.size()) - 1))];
  }

  std::string Word(int lo, int hi) {
    std::string w;
    for (int i = Pick(lo, hi); i > 0; --i) w += Letter();
    return w;
  }

  // `cells`: how many the document holds, to keep it from growing without
  // end.
  Op Next(int cells) {
    Op op;
    // Steers growth but sets no hard limit: single characters are still typed at 2500 cells and
    // above. The two refused branches fall through to the next one, so 38 to 40 become backspaces
    // and 77 to 79 block deletions.
    const bool room = cells < 2500;
    // One percentile roll picks the kind; each branch's share is its bound minus the one before,
    // so moves (50 to 58) get 9 percent.
    const int r = Pick(1, 100);
    if (r <= 28) {
      op.kind = Kind::kType;
      // The cast keeps `n` within 0 to 255 where char is signed; byte 0x84 is stored as 132, not
      // -124.
      op.n = static_cast<std::uint8_t>(Letter());
    } else if (r <= 34) {
      op.kind = Kind::kType;
      op.n = ' ';
    } else if (r <= 37) {
      op.kind = Kind::kType;
      op.n = Chance(75) ? 13 : 9;
    } else if (r <= 40 && room) {
      op.kind = Kind::kTypeText;
      // At most 8 words of 9 letters, each with one separator: 80 characters.
      for (int i = Pick(1, 8); i > 0; --i) op.text += Word(1, 9) + (Chance(10) ? "\r" : Chance(5) ? "\t" : " ");
    } else if (r <= 45) {
      op.kind = Kind::kBackspace;
    } else if (r <= 49) {
      op.kind = Kind::kDelete;
    } else if (r <= 58) {
      op.kind = Kind::kMove;
      op.n = Pick(1, 10);
    } else if (r <= 60) {
      op.kind = Chance(50) ? Kind::kWordLeft : Kind::kWordRight;
    } else if (r <= 66) {
      op.kind = Kind::kExtend;
      op.n = Pick(2, 5);
    } else if (r <= 68) {
      op.kind = Kind::kSelect;
      op.n = Pick(11, 14);
    } else if (r <= 70) {
      op.kind = Kind::kToggleMarking;
    } else if (r <= 71) {
      op.kind = Kind::kDropBlock;
    } else if (r <= 74) {
      op.kind = Kind::kCopy;
    } else if (r <= 76) {
      op.kind = Kind::kCut;
    } else if (r <= 79 && room) {
      op.kind = Kind::kPaste;
    } else if (r <= 81) {
      op.kind = Kind::kDeleteBlock;
    } else if (r <= 83) {
      op.kind = Kind::kToggleAttribute;
      op.n = Chance(70) ? Pick(1, 2) : 4;
    } else if (r <= 84) {
      op.kind = Kind::kSetAttribute;
      op.n = Pick(0, 3);
    } else if (r <= 87) {
      op.kind = Kind::kAlign;
      op.n = Pick(1, 4);
    } else if (r <= 88) {
      op.kind = Kind::kRuler;
      op.ruler.text_width = Chance(10) ? Pick(1, 200) : Pick(10, 70);
      op.ruler.tab_width = Pick(0, 12);
      // Stops rise strictly and stay below 90, for instance 5, 17, 20. The 85 percent chance is
      // also asked before the first, so the list can be empty.
      for (int stop = Pick(1, 9); stop < 90 && Chance(85); stop += Pick(1, 12)) op.ruler.stops.push_back(stop);
    } else if (r <= 92) {
      op.kind = r <= 90 ? Kind::kFind : Kind::kReplace;
      op.text = Word(1, 3);
      // Can be empty by either path, as Word(0, 5) may draw no letters; the replacement then
      // deletes the match.
      op.with = Chance(20) ? std::string() : Word(0, 5) + (Chance(15) ? "\r" : "");
      // Braced initializers are evaluated left to right, which fixes the order of these three
      // draws.
      op.find = {.backwards = Chance(40), .match_case = Chance(40), .whole_words = Chance(25)};
      op.again = Chance(50);
    } else if (r <= 93) {
      op.kind = Kind::kInsertMode;
    } else {
      op.kind = Kind::kDraw;
    }
    return op;
  }

 private:
  std::mt19937 rng_;
};
inline std::string Picture(Document& doc) {
  std::ostringstream out;
  for (int line = 1; line <= doc.line_count(); ++line) out << "  " << line << " " << Show(doc.LineText(line)) << "\n";
  return out.str();
}

// Reads every line on each call, so its cost grows with the document.
inline int CellsOf(Document& doc) {
  int cells = 0;
  for (int line = 1; line <= doc.line_count(); ++line) cells += static_cast<int>(doc.LineText(line).size());
  return cells;
}

}  // namespace bureau::document::edits

#endif  // BUREAU_TESTS_DOCUMENT_RANDOM_EDITS_H_
