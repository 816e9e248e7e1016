/*
 * Finds splash bitmaps in C source by walking its tokens. ReadSourceRuns looks for the token
 * sequence that opens an array, then has RunParser read the array and the structure that must
 * follow it. Both work on one shared current token: the parser holds a reference to the caller's
 * variable, so each continues where the other stopped. Lexer supplies the tokens and keeps the
 * line count for the messages. The first fault ends the reading, with the runs found before it
 * still in the vector.
 */
#include "readers/source_reader.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "exports/output_writers.h"

namespace zad::readers {
namespace {

// Punctuation is one character at a time, so an operator such as -> arrives as two tokens.
enum class TokenKind { End, Identifier, Number, Punctuation };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  size_t line = 1;
};

// A C tokenizer just sufficient to walk through any source file: comments, string and
// character literals are skipped, so that names inside them are not taken for code.
class Lexer {
 public:
  // Keeps a reference, so the text must outlive the lexer.
  explicit Lexer(const std::string& text) : text_(text) {}

  // The token's line is taken after the skipping, so it is the line where the token itself begins.
  // At the end of the text each further call returns an End token again.
  Token Next() {
    // Literals are skipped in a loop: a file of many thousand quotes must not take as
    // many calls deep.
    SkipSpaceAndComments();
    while (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
      SkipQuoted(text_[pos_]);
      SkipSpaceAndComments();
    }
    Token token;
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    const size_t begin = pos_;
    if (IsIdentifierStart(c)) {
      while (pos_ < text_.size() && IsIdentifierPart(text_[pos_])) ++pos_;
      token.kind = TokenKind::Identifier;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (pos_ < text_.size() && (IsIdentifierPart(text_[pos_]) || text_[pos_] == '.')) ++pos_;
      // Letters after the digits belong to the token, so 0x1F is one number. 12u is one too, and
      // ParseInteger refuses it for its suffix.
      token.kind = TokenKind::Number;
    } else {
      ++pos_;
      token.kind = TokenKind::Punctuation;
    }
    token.text = text_.substr(begin, pos_ - begin);
    return token;
  }

 private:
  static bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IsIdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // Steps over one character that must exist and counts line ends. Code that moves pos_ directly
  // does so only over characters that are not newlines.
  void Advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  void SkipSpaceAndComments() {
    while (pos_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
        Advance();
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') Advance();
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        pos_ += 2;
        while (pos_ < text_.size() && text_.compare(pos_, 2, "*/") != 0) Advance();
        // An unclosed comment runs to the end of the text; min keeps pos_ from going beyond it.
        pos_ = std::min(pos_ + 2, text_.size());
      } else {
        return;
      }
    }
  }

  // Stops at a newline as well as at the closing quote, so a lone apostrophe, as in the text of an
  // #error line, hides only the rest of its line.
  void SkipQuoted(char quote) {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != quote && text_[pos_] != '\n') {
      // A backslash takes the next character with it, so an escaped quote does not end the
      // literal. An escaped newline continues it, and Advance still counts the line.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) Advance();
      Advance();
    }
    if (pos_ < text_.size() && text_[pos_] == quote) ++pos_;
  }

  const std::string& text_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

// A C integer literal without suffix: hexadecimal, octal or decimal.
bool ParseInteger(const std::string& text, uint64_t limit, uint64_t& value) {
  size_t i = 0;
  unsigned base = 10;
  // A bare 0x is too short for this branch and fails in the octal one, where x is no digit. A
  // single 0 stays decimal.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    i = 1;
  }
  if (i >= text.size()) return false;
  value = 0;
  for (; i < text.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return false;
    }
    // Tests before multiplying, so value cannot overflow. With limit 255 and value 25, digit 5
    // passes as (255 - 5) / 10 is 25, while digit 6 gives 24 and 256 is refused. The limit must be
    // at least 15, or limit - digit could wrap.
    if (digit >= base || value > (limit - digit) / base) return false;
    value = value * base + digit;
  }
  return true;
}

// Recursive descent over the two declarations of one run; every failure names the
// line and what was expected there.
class RunParser {
 public:
  // The token is the caller's own variable: what the caller assigns to it, the parser sees, and
  // the other way round.
  explicit RunParser(Lexer& lexer, Token& token, std::string& error)
      : lexer_(lexer), token_(token), error_(error) {}

  // After "ROMDATA PEGUBYTE NAME_BitmapData": "[size] = { values };".
  bool ParseArray(std::vector<uint8_t>& data) {
    uint64_t size = 0;
    if (!Expect("[") || !Number(std::numeric_limits<uint32_t>::max(), size, "the array size") || !Expect("]") ||
        !Expect("=") || !Expect("{")) {
      return false;
    }
    data.clear();
    // A comma before the closing brace is accepted, because the loop looks for the brace again
    // after each comma.
    while (!Is("}")) {
      uint64_t value = 0;
      if (!Number(255, value, "a byte value or '}'")) return false;
      // Checked before the value is stored, so the data never grows past the declared size. Memory
      // follows the values present, not the number declared.
      if (data.size() == size) return Fail("more values than the declared " + std::to_string(size));
      data.push_back(static_cast<uint8_t>(value));
      if (!Is("}") && !Expect(",")) return false;
    }
    Take();
    if (data.size() != size) {
      return Fail(std::to_string(data.size()) + " values where the declaration promises " + std::to_string(size));
    }
    return Expect(";");
  }

  // After "ZadBitmap NAME_Bitmap":
  // "={flags, bits, width, height, transparent, (PEGUBYTE *)NAME_BitmapData};".
  bool ParseBitmap(const std::string& arrayName, SplashRecord& record) {
    uint64_t flags = 0;
    uint64_t bits = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t transparent = 0;
    // The chain stops at the first mismatch, so error describes that one and nothing after it is
    // read.
    const bool fields = Expect("=") && Expect("{") && Number(0xFF, flags, "the flags") && Expect(",") &&
                        Number(0xFF, bits, "the bits per pixel") && Expect(",") &&
                        Number(0xFFFF, width, "the width") && Expect(",") &&
                        Number(0xFFFF, height, "the height") && Expect(",") &&
                        Number(0xFFFFFFFF, transparent, "the transparent value") && Expect(",");
    // Requiring arrayName here ties the structure to the array just parsed; a pointer to another
    // array is an error.
    if (!fields || !Expect("(") || !Expect("PEGUBYTE") || !Expect("*") || !Expect(")") || !Expect(arrayName.c_str()) ||
        !Expect("}") || !Expect(";")) {
      return false;
    }
    // The limits given to Number above match these field widths, so the casts lose nothing.
    record.flags = static_cast<uint8_t>(flags);
    record.bitsPerPixel = static_cast<uint8_t>(bits);
    record.width = static_cast<uint16_t>(width);
    record.height = static_cast<uint16_t>(height);
    record.transparentValue = static_cast<uint32_t>(transparent);
    return true;
  }

 private:
  bool Is(const char* text) const { return token_.kind != TokenKind::End && token_.text == text; }
  void Take() { token_ = lexer_.Next(); }

  // Returns false so that callers can return its result directly. The line is that of the current
  // token, which a failed check leaves in place.
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(token_.line) + ": " + what;
    return false;
  }

  std::string Found() const { return token_.kind == TokenKind::End ? "the end of the file" : "'" + token_.text + "'"; }

  bool Expect(const char* text) {
    if (!Is(text)) return Fail(std::string("expected '") + text + "', found " + Found());
    Take();
    return true;
  }

  bool Number(uint64_t limit, uint64_t& value, const char* what) {
    if (token_.kind != TokenKind::Number) return Fail(std::string("expected ") + what + ", found " + Found());
    if (!ParseInteger(token_.text, limit, value)) {
      return Fail("'" + token_.text + "' is not a number from 0 to " + std::to_string(limit));
    }
    Take();
    return true;
  }

  Lexer& lexer_;
  Token& token_;
  std::string& error_;
};

bool IsIdentifier(const Token& token, const char* text) {
  return token.kind == TokenKind::Identifier && token.text == text;
}

// The prefix of an identifier PREFIX + suffix, or empty when it is not one.
std::string SymbolPrefix(const Token& token, const std::string& suffix) {
  // A name that is nothing but the suffix is refused too, so an empty result has one meaning. The
  // size test also keeps the subtraction from wrapping.
  if (token.kind != TokenKind::Identifier || token.text.size() <= suffix.size() ||
      token.text.compare(token.text.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return "";
  }
  return token.text.substr(0, token.text.size() - suffix.size());
}

}  // namespace

bool ReadSourceRuns(const std::string& text, std::vector<SourceRun>& runs, std::string& error) {
  runs.clear();
  Lexer lexer(text);
  Token token = lexer.Next();
  RunParser parser(lexer, token, error);
  // The last two tokens before the current one: a run's array is the name that follows
  // "ROMDATA PEGUBYTE".
  Token before;
  Token beforeThat;
  while (token.kind != TokenKind::End) {
    const std::string arrayPrefix = SymbolPrefix(token, SymbolArraySuffix);
    if (!arrayPrefix.empty() && IsIdentifier(beforeThat, "ROMDATA") && IsIdentifier(before, "PEGUBYTE")) {
      SourceRun run;
      run.line = beforeThat.line;
      run.name = arrayPrefix;
      // Copied before the token is replaced, since ParseBitmap needs the full name later.
      const std::string arrayName = token.text;
      const std::string bitmapName = arrayPrefix + SymbolBitmapSuffix;
      token = lexer.Next();
      if (!parser.ParseArray(run.record.data)) return false;
      if (!IsIdentifier(token, "ZadBitmap")) {
        // Names the line of the array, not of the token found in place of the structure.
        error = "line " + std::to_string(run.line) + ": the array is not followed by its ZadBitmap structure";
        return false;
      }
      token = lexer.Next();
      if (!IsIdentifier(token, bitmapName.c_str())) {
        error = "line " + std::to_string(token.line) + ": expected '" + bitmapName + "' after 'ZadBitmap'";
        return false;
      }
      token = lexer.Next();
      if (!parser.ParseBitmap(arrayName, run.record)) return false;
      runs.push_back(std::move(run));
      // Clears the two remembered tokens, which date from before the run. The current token
      // already is the one after the closing semicolon, so the loop must examine it without
      // reading another.
      before = beforeThat = Token{};
      continue;
    }
    // Reached only for a structure with no array before it, since the branch above consumes
    // complete pairs. One token of lookahead decides: '=' makes it a definition, ';' leaves it a
    // declaration.
    if (!SymbolPrefix(token, SymbolBitmapSuffix).empty() && IsIdentifier(before, "ZadBitmap")) {
      // A declaration ("extern ZadBitmap ...;") is fine; a definition needs its array.
      Token next = lexer.Next();
      if (next.kind == TokenKind::Punctuation && next.text == "=") {
        error = "line " + std::to_string(token.line) + ": a ZadBitmap structure without its array";
        return false;
      }
      // The lookahead token has already been read, so it becomes the current one here. Calling
      // Next again would lose it.
      beforeThat = std::move(before);
      before = std::move(token);
      token = std::move(next);
      continue;
    }
    beforeThat = std::move(before);
    before = std::move(token);
    token = lexer.Next();
  }
  if (runs.empty()) {
    error = "holds no splash bitmap (no array NAME_BitmapData with its ZadBitmap structure NAME_Bitmap)";
    return false;
  }
  return true;
}

}  // namespace zad::readers
