// The document helper as a program: round trips through both Word formats,
// the reading rules of document.xml, and every kind of bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "tests/common/test_support.h"
#include "tests/text/document_fixtures.h"
#include "tests/text/text_fixtures.h"
#include "tools/build_3party/doc_writer.h"
#include "tools/build_3party/docx_reader.h"
#include "tools/build_3party/docx_writer.h"

namespace {

using vltest::NormaliseText;
using vltest::RunHelper;

// One encoding or layout to carry through both Word formats. The expected text is compared after
// NormaliseText, so trailing line breaks in it do not count, while blanks and tabs do.
struct RoundTripCase {
  const char* name;
  std::string fileBytes;  // the text file given to the helper
  std::string expected;   // its text as UTF-8
};

// SampleText repeats a block of seven lines: 14 lines make two whole blocks, and 10000 lines stop
// after the fourth line of the last one. The encoding cases all expect the same UTF-8 text, so
// they differ only in the bytes handed to the helper.
std::vector<RoundTripCase> RoundTripCases() {
  const std::string small = vltest::SampleText(14);
  const std::string big = vltest::SampleText(10000);
  return {
      {"utf8_10000_lines", big, big},
      {"utf8_mark", vltest::Utf8Mark(small), small},
      {"gbk", vltest::Gbk(small), small},
      {"utf16le", vltest::Utf16Le(small), small},
      {"utf16be", vltest::Utf16Be(small), small},
      {"crlf", "一\r\n二\r\n\r\nthree\r\n", "一\n二\n\nthree\n"},
      {"surrogate_pairs", "emoji 😀 and 𠀀\n", "emoji 😀 and 𠀀\n"},
      {"leading_and_trailing_blanks", "  indented\t\n\ttab first  \n", "  indented\t\n\ttab first  \n"},
      {"no_final_line_break", "one\ntwo", "one\ntwo"},
  };
}

// GoogleTest finds this overload through the type's namespace and prints the case name with a
// failure; without it the report would show the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class DocumentRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Runs the helper twice for each format: text to document, then document to text. The second run
// reads what the first one wrote, so an ASSERT stops the test as soon as one step fails.
TEST_P(DocumentRoundTrip, TextThroughDocxAndDocComesBackTheSame) {
  const RoundTripCase& c = GetParam();
  vltest::TempDir dir;
  const std::string in = dir.file("in.txt");
  vltest::WriteFile(in, c.fileBytes);
  // The input is the same in both passes, so only the ending of the output name tells the helper
  // which format to write.
  for (const char* ext : {"docx", "doc"}) {
    const std::string doc = dir.file(std::string("out.") + ext);
    const std::string back = dir.file(std::string("back_") + ext + ".txt");
    vltest::WriteFile(doc, "");  // reserved, as the jobs do
    vltest::WriteFile(back, "");
    vltest::RunResult w = RunHelper(in, doc);
    ASSERT_EQ(w.exitCode, 0) << ext << ": " << w.err;
    vltest::RunResult r = RunHelper(doc, back);
    ASSERT_EQ(r.exitCode, 0) << ext << ": " << r.err;
    std::string text = vltest::ReadFile(back);
    // The mark is expected whatever encoding the input had. It has to be checked on the raw bytes,
    // because NormaliseText drops it in the next comparison.
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << ext;
    EXPECT_EQ(NormaliseText(text), NormaliseText(c.expected)) << ext;
  }
}

// GoogleTest takes only letters, digits and underscores in a parameter name, and no name twice in
// a suite, so a new case has to follow that.
INSTANTIATE_TEST_SUITE_P(Texts, DocumentRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A body fragment and the exact text it must give, the line break that ends the last paragraph
// included.
struct XmlCase {
  const char* name;
  std::string body;  // inside <w:body>
  std::string text;
};

std::vector<XmlCase> XmlCases() {
  // Puts the text in a run as it stands, without escaping. A case that needs & or < has to pass
  // the entity itself, as escaped_text does.
  auto run = [](const std::string& t) { return "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>"; };
  // In tab_br_cr the tab, the break and the carriage return give one character each, and the
  // paragraph end adds its own: "a\tb\nc\n" and then "\n". In the nested field, "inner" is the
  // result of the inner field but still lies in the code part of the outer one, so only "result"
  // remains. In the table a second paragraph of a cell joins the first with a blank ("b1 more"),
  // and an empty first cell still leaves its tab ("\tb2").
  return {
      {"paragraphs_are_lines", "<w:p>" + run("a") + "</w:p><w:p/><w:p>" + run("b") + "</w:p>", "a\n\nb\n"},
      {"tab_br_cr", "<w:p>" + run("a") + "<w:r><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/></w:r></w:p>",
       "a\tb\nc\n\n"},
      {"deleted_text_left_out",
       "<w:p>" + run("keep") + "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:ins>" + run("+new") +
           "</w:ins></w:p>",
       "keep+new\n"},
      {"complex_field_result_kept",
       "<w:p>" + run("Page ") +
           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("7") +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + run(" end") + "</w:p>",
       "Page 7 end\n"},
      {"nested_field_codes_dropped",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>IF </w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:t>code</w:t></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>inner</w:t></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("result") +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       "result\n"},
      {"simple_field_and_hyperlink",
       "<w:p><w:fldSimple w:instr=\" DATE \">" + run("2024-01-01") + "</w:fldSimple><w:hyperlink>" +
           run(" link") + "</w:hyperlink></w:p>",
       "2024-01-01 link\n"},
      {"table_cells_tabs_rows_lines",
       "<w:tbl><w:tr><w:tc><w:p>" + run("a1") + "</w:p></w:tc><w:tc><w:p>" + run("b1") +
           "</w:p><w:p>" + run("more") + "</w:p></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc><w:tc><w:p>" +
           run("b2") + "</w:p></w:tc></w:tr></w:tbl><w:p>" + run("after") + "</w:p>",
       "a1\tb1 more\n\tb2\nafter\n"},
      {"notes_and_drawings_left_out",
       "<w:p>" + run("text") +
           "<w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:drawing><w:txbxContent><w:p>" + run("box") +
           "</w:p></w:txbxContent></w:drawing></w:r></w:p>",
       "text\n"},
      {"content_controls", "<w:sdt><w:sdtContent><w:p>" + run("inside") + "</w:p></w:sdtContent></w:sdt>",
       "inside\n"},
      {"escaped_text", "<w:p>" + run("&amp; &lt;x&gt; 中文") + "</w:p>", "& <x> 中文\n"},
      {"section_properties_ignored", "<w:p>" + run("x") + "</w:p><w:sectPr><w:pgSz/></w:sectPr>", "x\n"},
  };
}

void PrintTo(const XmlCase& c, std::ostream* os) { *os << c.name; }

class DocumentXml : public ::testing::TestWithParam<XmlCase> {};

// Calls the reader directly, with no package and no process in between, so a failure here points
// at the XML rules alone.
TEST_P(DocumentXml, ReadsTheBodyText) {
  const XmlCase& c = GetParam();
  std::string xml =
      "<?xml version=\"1.0\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
      c.body + "</w:body></w:document>";
  std::string text, why;
  ASSERT_TRUE(b3p::DocumentXmlToText(xml.data(), xml.size(), text, why)) << why;
  // Compared without NormaliseText: the number of line breaks at the end is part of what is
  // checked.
  EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Bodies, DocumentXml, ::testing::ValuesIn(XmlCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The prefix x is bound to the same namespace address as the usual w. A reader that looked for the
// literal "w:p" would find no text here.
TEST(DocumentXml, AnyPrefixNamesTheSameElements) {
  const std::string xml =
      "<x:document xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<x:body><x:p><x:r><x:t>ok</x:t></x:r></x:p></x:body></x:document>";
  std::string text, why;
  ASSERT_TRUE(b3p::DocumentXmlToText(xml.data(), xml.size(), text, why));
  EXPECT_EQ(text, "ok\n");
}

// The input literal is split after the \x escapes because b and c are hex digits and would be read
// as part of the escape. The explicit length of 8 counts a, b, c, three control characters, CR and
// LF.
TEST(DocChars, ControlCharactersNeverReachTheDocument) {
  // A stray field mark or cell mark would change the document's structure.
  std::u16string chars = b3p::TextToDocChars(std::string("a\x13" "b\x07" "c\x15\r\n", 8));
  // The three control characters vanish without a blank in their place, and the CR LF pair becomes
  // the single CR that ends a paragraph.
  EXPECT_EQ(chars, u"abc\r");
}

TEST(DocxXml, OnlyCharactersXmlAllowsReachTheDocument) {
  // U+FFFE and U+FFFF are valid UTF-8 but no XML characters: Word refuses
  // the whole file for one of them (found by fuzzing the round trip).
  const std::string xml = b3p::TextToDocumentXml("a\xEF\xBF\xBE" "b\x01\xEF\xBF\xBF" "c\xEF\xBF\xBD\tz");
  EXPECT_EQ(xml.find("\xEF\xBF\xBE"), std::string::npos);
  EXPECT_EQ(xml.find("\xEF\xBF\xBF"), std::string::npos);
  EXPECT_EQ(xml.find('\x01'), std::string::npos);
  // U+FFFD is allowed in XML and stays, right next to the U+FFFE and U+FFFF that go. The tab ends
  // the text element and becomes an element of its own, so z starts a new one.
  EXPECT_NE(xml.find(">abc\xEF\xBF\xBD</w:t><w:tab/><w:t xml:space=\"preserve\">z<"), std::string::npos) << xml;
}

// Stores a 32-bit value low byte first, so 0x40000800 becomes 00 08 00 40. The four bytes must
// already exist: indexing does not grow the string, which is why callers resize it first. The
// place need not be a multiple of four.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Lets the helper make the document, so its layout is the one the patch offsets below rely on. It
// writes the same two file names in the folder on each call; callers that change the document copy
// it to a name of their own first.
std::string ValidDoc(const vltest::TempDir& dir) {
  std::string in = dir.file("src.txt"), doc = dir.file("valid.doc");
  vltest::WriteFile(in, "一段文字\nsome text\n");
  // An EXPECT, because a GoogleTest ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(RunHelper(in, doc).exitCode, 0);
  return doc;
}

// Word keeps text that fits cp1252 in "compressed" pieces of one byte per
// character; a document may mix them with UTF-16 pieces, and fields may sit
// in either. The pieces are laid over a valid document's streams.
TEST(Build3PartyDocReader, CompressedAndUtf16PiecesWithFields) {
  vltest::TempDir dir;
  std::string path = dir.file("pieces.doc");
  vltest::WriteFile(path, vltest::ReadFile(ValidDoc(dir)));
  std::string wd = vltest::ReadOleStream(path, "WordDocument");
  std::string table = vltest::ReadOleStream(path, "1Table");
  // The writes below go to fixed places, the last of them to 0xC00 plus 34 bytes, and indexing
  // past the end would not be caught. The test stops here if the stream is too short for them.
  ASSERT_GE(wd.size(), 0x1000u);

  const std::string compressed = "caf\xE9 \x93q\x94 \x13 REF x \x14\x80\x15!";  // 18 bytes
  const std::u16string wide = u"\u4E2D\x13 PAGE \x14" u"7\x15\x07 end\r";
  // Replaces as many bytes as it puts in, so nothing behind the text moves.
  wd.replace(0x400, compressed.size(), compressed);
  // This piece is UTF-16 with the low byte first: U+4E2D is stored as 2D 4E.
  for (size_t i = 0; i < wide.size(); ++i) {
    wd[0xC00 + 2 * i] = static_cast<char>(wide[i] & 0xFF);
    wd[0xC00 + 2 * i + 1] = static_cast<char>(wide[i] >> 8);
  }
  const uint32_t a = static_cast<uint32_t>(compressed.size());
  const uint32_t b = static_cast<uint32_t>(wide.size());
  // The piece table starts with the byte 2 and a length of four bytes. Two pieces need three
  // boundaries of 4 bytes and two descriptors of 8, so the whole is 5 + 12 + 16 = 33 bytes and the
  // length field says 28.
  std::string clx(1, '\x02');
  clx.resize(5 + 4 * 3 + 8 * 2, '\0');
  Put32(clx, 1, static_cast<uint32_t>(clx.size() - 5));
  // Boundaries count characters, not bytes: 0, 21 and 38 for pieces of 21 and 17 characters. The
  // same numbers serve a piece of one byte per character and one of two.
  Put32(clx, 5, 0);
  Put32(clx, 9, a);
  Put32(clx, 13, a + b);
  // The first descriptor starts at 17, after the three boundaries, and its text offset sits two
  // bytes into it. The value stored is 0x40000800, which a reader turns back into 0x400 by
  // clearing bit 30 and halving.
  Put32(clx, 17 + 2, (0x400 * 2) | 0x40000000u);  // compressed: fc doubled, bit 30
  // Bit 30 is clear here, so the offset is taken as it is and the text is read as UTF-16.
  Put32(clx, 25 + 2, 0xC00);
  // The table the helper wrote for its single piece fills the last 21 bytes of the stream. The new
  // one starts at the same place, so the offset kept in WordDocument stays right and only the
  // length has to change.
  const uint32_t fcClx = static_cast<uint32_t>(table.size()) - 21;
  table.replace(fcClx, std::string::npos, clx);
  // The entries of 8 bytes start at 0x9A, and number 33 holds the offset of the piece table
  // followed by its length. The length is therefore at 0x1A2 + 4 = 0x1A6.
  Put32(wd, 0x9A + 33 * 8 + 4, static_cast<uint32_t>(clx.size()));
  // The character count in the header has to agree with the last boundary of the table, 38.
  Put32(wd, 0x40 + 3 * 4, a + b);
  // Each call reads the file again and writes it whole, so the second one keeps the table stream
  // that the first one put in.
  ASSERT_TRUE(vltest::RewriteOleStream(path, "1Table", table));
  ASSERT_TRUE(vltest::RewriteOleStream(path, "WordDocument", wd));

  std::string out = dir.file("out.txt");
  vltest::RunResult r = RunHelper(path, out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The cell mark outside a table row end reads as a tab.
  EXPECT_EQ(NormaliseText(vltest::ReadFile(out)), "café “q” €!中7\t end");
}

// --- bad input --------------------------------------------------------------

std::string ValidDocx(const vltest::TempDir& dir) {
  std::string in = dir.file("src.txt"), docx = dir.file("valid.docx");
  vltest::WriteFile(in, "一段文字\nsome text\n");
  EXPECT_EQ(RunHelper(in, docx).exitCode, 0);
  return docx;
}

// Changes bytes of the WordDocument or table stream of a copy of a valid doc.
std::string PatchedDoc(const vltest::TempDir& dir, const std::string& name, const std::string& stream,
                       size_t at, const std::string& bytes) {
  std::string path = dir.file(name);
  // Works on a copy under its own name, so the file from ValidDoc stays as the helper wrote it.
  vltest::WriteFile(path, vltest::ReadFile(ValidDoc(dir)));
  std::string data = vltest::ReadOleStream(path, stream);
  // Makes a patch that does not fit show up as a failure: a replace that starts in range but runs
  // over the end would lengthen the stream.
  EXPECT_GE(data.size(), at + bytes.size());
  // The patch covers exactly as many bytes as it brings, so offsets elsewhere in the document
  // still point where they did.
  data.replace(at, bytes.size(), bytes);
  EXPECT_TRUE(vltest::RewriteOleStream(path, stream, data));
  return path;
}

// A doc whose piece table maps the same text again and again: a few KiB
// that would otherwise unfold into a text far larger than the file.
std::string RepeatingPiecesDoc(const vltest::TempDir& dir) {
  std::string path = dir.file("repeat.doc");
  vltest::WriteFile(path, vltest::ReadFile(ValidDoc(dir)));
  std::string wd = vltest::ReadOleStream(path, "WordDocument");
  std::string table = vltest::ReadOleStream(path, "1Table");
  const size_t fcClxAt = 0x9A + 33 * 8;
  const uint32_t fcClx = static_cast<uint32_t>(table.size()) - 21;  // one piece: 1 + 4 + 16 bytes
  // 4000 pieces of 16 characters claim 64000 characters, though they all point at the same 32
  // bytes.
  const uint32_t pieceLength = 16, pieces = 4000;
  std::string clx(1, '\x02');
  clx.resize(5 + 4 * (pieces + 1) + 8 * pieces, '\0');
  Put32(clx, 1, static_cast<uint32_t>(clx.size() - 5));
  // Runs up to and including the number of pieces, because n pieces have n + 1 boundaries. They go
  // 0, 16, 32 and so on up to 64000, in order and without gaps.
  for (uint32_t i = 0; i <= pieces; ++i) Put32(clx, 5 + 4 * i, i * pieceLength);
  // The descriptors follow the 4001 boundaries, so the first one starts at 5 + 16004 = 16009. The
  // offset has bit 30 clear, which makes the pieces UTF-16.
  for (uint32_t i = 0; i < pieces; ++i) Put32(clx, 5 + 4 * (pieces + 1) + 8 * i + 2, 0x400);
  table.replace(fcClx, std::string::npos, clx);
  Put32(wd, fcClxAt + 4, static_cast<uint32_t>(clx.size()));
  // Set to the last boundary, 64000, so the totals agree with each other and the repetition itself
  // is what is left to refuse.
  Put32(wd, 0x40 + 3 * 4, pieces * pieceLength);  // ccpText
  vltest::RewriteOleStream(path, "1Table", table);
  vltest::RewriteOleStream(path, "WordDocument", wd);
  return path;
}

// One input the helper has to refuse. The function makes the file in the folder of the running
// test, and the reason is looked for as a part of the error line, so it may be shorter than the
// full message.
struct BadInput {
  const char* name;
  std::function<std::string(const vltest::TempDir&)> make;  // returns the input path
  const char* reason;  // a word the one-line reason holds
};

// The files are made by functions because this list is built while GoogleTest registers the tests,
// before a test has its temporary folder. The reason word tells the kinds of failure apart: a
// sound container without Word content is "not a Word" file, while a broken one is "damaged".
std::vector<BadInput> BadInputs() {
  return {
      {"empty_doc", [](const vltest::TempDir& d) { vltest::WriteFile(d.file("e.doc"), ""); return d.file("e.doc"); }, "empty"},
      {"empty_docx", [](const vltest::TempDir& d) { vltest::WriteFile(d.file("e.docx"), ""); return d.file("e.docx"); }, "empty"},
      {"text_named_doc", [](const vltest::TempDir& d) { vltest::WriteFile(d.file("t.doc"), "just text\n"); return d.file("t.doc"); }, "not a Word"},
      {"image_named_docx", [](const vltest::TempDir& d) { vltest::WriteFile(d.file("i.docx"), "\x89PNG\r\n\x1a\n0000"); return d.file("i.docx"); }, "not a Word"},
      {"missing_file", [](const vltest::TempDir& d) { return d.file("missing.docx"); }, "cannot be opened"},
      {"truncated_doc", [](const vltest::TempDir& d) {
         std::string doc = vltest::ReadFile(ValidDoc(d));
         vltest::WriteFile(d.file("t.doc"), doc.substr(0, doc.size() / 2));
         return d.file("t.doc"); }, "damaged"},
      {"truncated_docx", [](const vltest::TempDir& d) {
         std::string docx = vltest::ReadFile(ValidDocx(d));
         // A zip archive keeps its directory at the end. The first half still begins like a
         // package, but the directory is gone.
         vltest::WriteFile(d.file("t.docx"), docx.substr(0, docx.size() / 2));
         return d.file("t.docx"); }, "damaged"},
      {"docx_without_document_part", [](const vltest::TempDir& d) {
         vltest::WriteZip(d.file("n.docx"), {{"word/other.xml", "<x/>"}});
         return d.file("n.docx"); }, "not a Word"},
      {"docx_broken_xml", [](const vltest::TempDir& d) {
         // The archive is sound here and only the XML inside stops with its elements still open,
         // so this reaches the parser where truncated_docx does not.
         vltest::WriteZip(d.file("b.docx"), {{"word/document.xml", "<w:document><w:body><w:p>"}});
         return d.file("b.docx"); }, "damaged"},
      {"docx_encrypted_entry", [](const vltest::TempDir& d) {
         vltest::WriteZip(d.file("x.docx"), {{"word/document.xml", "<w:document/>", true}});
         return d.file("x.docx"); }, "encrypted"},
      {"password_protected_docx", [](const vltest::TempDir& d) {
         // Office keeps a password-protected package in a compound file.
         vltest::WriteOle(d.file("p.docx"), {{"EncryptionInfo", std::string(64, '\x04')},
                                              {"EncryptedPackage", std::string(4096, '\x5A')}});
         return d.file("p.docx"); }, "encrypted"},
      {"compound_file_without_word_stream", [](const vltest::TempDir& d) {
         vltest::WriteOle(d.file("w.doc"), {{"Workbook", std::string(5000, '\0')}});
         return d.file("w.doc"); }, "not a Word"},
      {"doc_encrypted_flag", [](const vltest::TempDir& d) {
         // The length is given because the first byte is zero: built from the bare literal, the
         // string would be empty and patch nothing. The two bytes read as 0x1300, low byte first.
         return PatchedDoc(d, "enc.doc", "WordDocument", 0x0A, std::string("\x00\x13", 2)); }, "encrypted"},
      {"doc_word95", [](const vltest::TempDir& d) {
         return PatchedDoc(d, "old.doc", "WordDocument", 0x02, std::string("\x65\x00", 2)); }, "older"},
      {"doc_piece_table_outside_stream", [](const vltest::TempDir& d) {
         // fcClx far beyond the table stream.
         return PatchedDoc(d, "clx.doc", "WordDocument", 0x9A + 33 * 8, std::string("\x00\x00\x00\x70", 4)); }, "piece table"},
      {"doc_piece_text_outside_stream", [](const vltest::TempDir& d) {
         // The piece's text offset (in the CLX at the end of the table stream).
         std::string path = d.file("pcd.doc");
         vltest::WriteFile(path, vltest::ReadFile(ValidDoc(d)));
         std::string table = vltest::ReadOleStream(path, "1Table");
         // The last descriptor takes the final 8 bytes of the stream and its offset begins two
         // bytes in, so it lies 6 bytes before the end. The new value is 0x30000000: bit 30 stays
         // clear, so it is read as a plain offset, far behind the text.
         table.replace(table.size() - 6, 4, std::string("\x00\x00\x00\x30", 4));
         vltest::RewriteOleStream(path, "1Table", table);
         return path; }, "truncated"},
      {"doc_pieces_repeat_the_text", RepeatingPiecesDoc, "piece table"},
      {"docx_nested_too_deeply", [](const vltest::TempDir& d) {
         std::string xml = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                           "<w:body><w:p>";
         // The elements are closed again, so the XML is well formed and only its depth can be the
         // reason. A reader that called itself once per element could run out of stack here.
         for (int i = 0; i < 100000; ++i) xml += "<w:r>";
         for (int i = 0; i < 100000; ++i) xml += "</w:r>";
         xml += "</w:p></w:body></w:document>";
         vltest::WriteZip(d.file("deep.docx"), {{"word/document.xml", xml}});
         return d.file("deep.docx"); }, "nested"},
      {"doc_fib_claims_more_than_it_has", [](const vltest::TempDir& d) {
         // The two bytes in front of the 8-byte entries at 0x9A hold their number. 65535 entries
         // would take 524280 bytes.
         return PatchedDoc(d, "fib.doc", "WordDocument", 0x98, std::string("\xFF\xFF", 2)); }, "truncated"},
  };
}

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class Build3PartyBadInputTable : public ::testing::TestWithParam<BadInput> {};

// Each bad input must give the same picture: exit code 1, one line on stderr with the reason, and
// an output emptied of what it held.
TEST_P(Build3PartyBadInputTable, FailsWithOneLineAndEmptyOutput) {
  const BadInput& c = GetParam();
  vltest::TempDir dir;
  std::string in = c.make(dir);
  std::string out = dir.file("out.txt");
  // The old content shows that a failure really empties the output; a file that started empty
  // would pass even if the helper never touched it.
  vltest::WriteFile(out, "stale content from before");
  vltest::RunResult r = RunHelper(in, out);
  EXPECT_EQ(r.exitCode, 1);
  // Needed for the line after it: with an empty text, find gives npos and size() - 1 wraps round
  // to the same value, so the comparison would hold.
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  EXPECT_EQ(vltest::ReadFile(out), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, Build3PartyBadInputTable, ::testing::ValuesIn(BadInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// A small package whose document part inflates far beyond the cap: refused
// before it is read whole, with little memory.
TEST(Build3PartyBadInput, ZipBombIsRefusedWithBoundedMemory) {
  ASSERT_TRUE(access("/usr/bin/time", X_OK) == 0) << "GNU time is needed";
  vltest::TempDir dir;
  const std::string bomb = dir.file("bomb.docx");
  // The block is 6 * 174763 = 1048578 bytes, and 200 of them make about 200 MiB. They are written
  // one at a time, so the script does not hold the whole part either. The part has no root
  // element, so finding "limit" in the message shows that the size was refused and not the XML.
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('[Content_Types].xml', '<Types/>')\n"
      "    with z.open('word/document.xml', 'w', force_zip64=True) as f:\n"
      "        block = b'<w:p/>' * 174763\n"
      "        for _ in range(200): f.write(block)\n";
  ASSERT_EQ(vltest::RunTool({"/usr/bin/python3", "-c", script, bomb}), 0);
  // Makes sure the package itself is small, under 4 MiB, so its size on disk gives little hint of
  // what it unfolds into.
  ASSERT_LT(vltest::ReadFile(bomb).size(), 4u << 20);
  const std::string out = dir.file("out.txt"), mem = dir.file("mem.txt");
  vltest::WriteFile(out, "");
  // GNU time starts the helper, passes on its exit code and reports the peak resident memory in
  // KiB. The report goes to a file of its own, which keeps it out of the stderr text checked
  // below.
  vltest::RunResult r = vltest::RunCaptured(
      {"/usr/bin/time", "-f", "%M", "-o", mem, vltest::HelperPath(), bomb, out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("limit"), std::string::npos) << r.err;
  EXPECT_EQ(vltest::ReadFile(out), "");
  // GNU time puts "Command exited with non-zero status 1" before the figure.
  std::string report = vltest::NormaliseText(vltest::ReadFile(mem));
  // Takes what follows the last line break. If there is only one line, npos + 1 wraps to 0 and the
  // whole text is read.
  long maxRssKb = std::atol(report.substr(report.find_last_of('\n') + 1).c_str());
  // atol gives 0 for text that is no number, so a report in another form fails here and does not
  // pass as low memory.
  EXPECT_GT(maxRssKb, 0);
  EXPECT_LT(maxRssKb, 256 * 1024) << "peak memory in KiB";
}

TEST(Build3PartyCommandLine, WrongArgumentsAndUnknownDirection) {
  vltest::TempDir dir;
  std::string in = dir.file("a.txt");
  vltest::WriteFile(in, "x");
  // Exit code 2 is for a wrong number of arguments: none, one and three are tried. With two
  // arguments a failure is code 1, as the .pdf output below shows.
  EXPECT_EQ(vltest::RunCaptured({vltest::HelperPath()}).exitCode, 2);
  EXPECT_EQ(vltest::RunCaptured({vltest::HelperPath(), in}).exitCode, 2);
  EXPECT_EQ(vltest::RunCaptured({vltest::HelperPath(), in, dir.file("b"), "c"}).exitCode, 2);
  vltest::RunResult r = RunHelper(in, dir.file("b.pdf"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("direction"), std::string::npos);
  // A document renamed: the helper reads what the file is, not its name.
  std::string docx = ValidDocx(dir);
  std::string renamed = dir.file("really_docx.doc");
  vltest::WriteFile(renamed, vltest::ReadFile(docx));
  std::string out = dir.file("out.txt");
  ASSERT_EQ(RunHelper(renamed, out).exitCode, 0);
  EXPECT_EQ(NormaliseText(vltest::ReadFile(out)), "一段文字\nsome text");
}

// A failure empties the output; when the output is the input (same path,
// or a link to it) the document must survive.
TEST(Build3PartyCommandLine, OutputThatIsTheInputIsLeftAlone) {
  vltest::TempDir dir;
  const std::string docx = ValidDocx(dir);
  const std::string original = vltest::ReadFile(docx);
  const std::string link = dir.file("link.txt");
  // The link has a .txt name, which is a direction the helper takes, so it has to find out that
  // both names lead to one file. Comparing the path texts would not show it.
  ASSERT_EQ(symlink(docx.c_str(), link.c_str()), 0);
  for (const std::string& out : {docx, link}) {
    vltest::RunResult r = RunHelper(docx, out);
    EXPECT_EQ(r.exitCode, 1) << out;
    EXPECT_NE(r.err.find("same file"), std::string::npos) << r.err;
    EXPECT_EQ(vltest::ReadFile(docx), original) << out;
  }
}

// Any name the file system takes is a name the helper can write: its work
// files never need more room than the output's own name. Reserved outputs
// (made empty beforehand) keep their mode; nothing else stays behind.
TEST(Build3PartyLongNames, EveryValidOutputNameIsWritten) {
  // 255 bytes is the longest file name on common Linux file systems. A work name made by adding
  // seven characters would still fit at 244 (251) but no longer at 249 (256), so the lengths try
  // suffixes of several sizes.
  vltest::TempDir dir;
  const std::string in = dir.file("in.txt");
  vltest::WriteFile(in, "long names\n");
  for (const char* ext : {".docx", ".doc"}) {
    for (size_t total : {236u, 244u, 249u, 251u, 255u}) {
      for (bool reserved : {false, true}) {
        // The total includes the ending: for 255 and ".docx" that is 250 letters and 5 more
        // characters.
        const std::string name = std::string(total - std::strlen(ext), 'n') + ext;
        const std::string out = dir.file(name);
        SCOPED_TRACE(name.size());
        SCOPED_TRACE(ext);
        if (reserved) {
          vltest::WriteFile(out, "");
          // 0640 is neither the 0600 of a private temporary file nor the usual 0644, so an output
          // replaced by a new file without its mode carried over is noticed.
          chmod(out.c_str(), 0640);
        }
        vltest::RunResult w = RunHelper(in, out);
        ASSERT_EQ(w.exitCode, 0) << w.err;
        struct stat st {};
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        if (reserved) {
          EXPECT_EQ(st.st_mode & 0777, 0640u);
        }
        const std::string back = dir.file("back.txt");
        ASSERT_EQ(RunHelper(out, back).exitCode, 0);
        EXPECT_EQ(NormaliseText(vltest::ReadFile(back)), "long names");
        // Removed so that the next pass without a reserved output really starts with no file
        // there, and so that the listing at the end shows only what the helper left.
        unlink(out.c_str());
        unlink(back.c_str());
      }
    }
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  // Work files of the 20 round trips would turn up here beside the input.
  EXPECT_EQ(left, std::vector<std::string>{"in.txt"});
}

TEST(Build3PartyTextInput, UnreadableOrTooLargeTextFails) {
  vltest::TempDir dir;
  std::string out = dir.file("o.docx");
  vltest::WriteFile(out, "");
  vltest::RunResult r = RunHelper(dir.file("missing.txt"), out);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(vltest::ReadFile(out), "");
  std::string big = dir.file("big.txt");
  {
    // The stream lives in a block of its own: it has to be flushed and closed before the helper
    // reads the file.
    std::ofstream f(big, std::ios::binary);
    std::string line(1023, 'a');
    line += '\n';
    // 66560 lines of 1024 bytes make 65 MiB.
    for (int i = 0; i < 65 * 1024; ++i) f << line;
  }
  r = RunHelper(big, out);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("too large"), std::string::npos) << r.err;
  EXPECT_EQ(vltest::ReadFile(out), "");
}

}  // namespace
