// Documents checked against other programs: what we write must read the same
// in LibreOffice, python-docx, antiword and catdoc; what LibreOffice and
// python-docx write must read the same in our helper.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/common/test_support.h"
#include "tests/text/document_fixtures.h"

namespace {

using vltest::ContentLines;
using vltest::NormaliseText;
using vltest::RunCaptured;
using vltest::RunHelper;

// An absolute path, so the import check in SetUp and the scripts in the tests run the same
// interpreter, whatever PATH lists first.
const char kPython[] = "/usr/bin/python3";

// Each test chains three steps: MakeOurs turns the sample text into a document, Soffice converts
// files from one format to another, and HelperText turns a document back into text. The result is
// then compared with the text that went in.
class DocumentOracles : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps googletest from running the test body, so a missing program
  // shows up as a failed test with a hint and not as a skipped one.
  void SetUp() override {
    for (const char* tool : {"soffice", "antiword", "catdoc"}) {
      ASSERT_TRUE(vltest::HaveTool(tool)) << tool << " is needed (scripts/install-deps.sh)";
    }
    // The interpreter alone is not enough: the exit code of a bare import shows that the module is
    // installed for it.
    ASSERT_EQ(vltest::RunTool({kPython, "-c", "import docx"}), 0) << "python3-docx is needed";
    text_ = vltest::SampleText(70);
  }

  // One LibreOffice run over several files; its own profile, so parallel
  // test processes never share one.
  void Soffice(const std::vector<std::string>& args, const std::vector<std::string>& files,
               const std::string& outDir) {
    std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + dir_.file("profile"),
                                     "--headless", "--norestore"};
    // The caller's options come first, then the output directory with its value, and the input
    // files last.
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--outdir");
    argv.push_back(outDir);
    argv.insert(argv.end(), files.begin(), files.end());
    vltest::RunResult r = RunCaptured(argv);
    // An ASSERT leaves only the function it stands in. The calling test goes on after a failed
    // conversion and then also reports the missing output in its comparisons.
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // The ".txt" is appended and does not replace the extension, so lotext.doc and lotext.docx give
  // lotext.doc.txt and lotext.docx.txt and cannot overwrite each other. Failures use EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  std::string HelperText(const std::string& document) {
    std::string out = document + ".txt";
    vltest::RunResult r = RunHelper(document, out);
    EXPECT_EQ(r.exitCode, 0) << document << ": " << r.err;
    return vltest::ReadFile(out);
  }

  // The extension is also part of the base name: "doc" gives ours_doc.doc and "docx" gives
  // ours_docx.docx. LibreOffice names its output after the base name, so both can be converted to
  // text in one run and one directory without the second replacing the first.
  std::string MakeOurs(const std::string& ext) {
    std::string in = dir_.file("ours.txt");
    // A test that calls this twice writes the same source again with the same content, so the
    // order of the calls does not matter.
    vltest::WriteFile(in, text_);
    std::string doc = dir_.file("ours_" + ext + "." + ext);
    vltest::RunResult r = RunHelper(in, doc);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return doc;
  }

  // Googletest builds a new fixture object for each test, so the fixed file names used below never
  // meet those of another test.
  vltest::TempDir dir_;
  std::string text_;
};

TEST_F(DocumentOracles, LibreOfficeReadsOurDocAndDocx) {
  std::string doc = MakeOurs("doc"), docx = MakeOurs("docx");
  std::string out = dir_.file("lo");
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  // The part after "txt:" names the export filter and its encoding, so the output is UTF-8
  // whatever the locale of the machine.
  Soffice({"--convert-to", "txt:Text (encoded):UTF8"}, {doc, docx}, out);
  // Both sides pass through NormaliseText, so differences that it evens out do not count as errors
  // here.
  EXPECT_EQ(NormaliseText(vltest::ReadFile(out + "/ours_doc.txt")), NormaliseText(text_));
  EXPECT_EQ(NormaliseText(vltest::ReadFile(out + "/ours_docx.txt")), NormaliseText(text_));
}

TEST_F(DocumentOracles, PythonDocxReadsOurDocx) {
  std::string docx = MakeOurs("docx");
  std::string printed;
  // The script joins the paragraphs with line feeds and writes encoded bytes to the underlying
  // buffer, so Python's own choice of console encoding plays no part.
  ASSERT_EQ(vltest::RunTool({kPython, "-c",
                             "import sys, docx\n"
                             "d = docx.Document(sys.argv[1])\n"
                             "sys.stdout.buffer.write('\\n'.join(p.text for p in d.paragraphs).encode())\n",
                             docx},
                            &printed),
            0);
  EXPECT_EQ(NormaliseText(printed), NormaliseText(text_));
}

TEST_F(DocumentOracles, AntiwordAndCatdocReadOurDoc) {
  std::string doc = MakeOurs("doc");
  // Width 0 turns off antiword's line wrapping and the mapping file selects UTF-8 output. With
  // wrapping on, long paragraphs would be broken into several lines and the comparison by lines
  // would fail.
  vltest::RunResult anti = RunCaptured({"antiword", "-w", "0", "-m", "UTF-8.txt", doc});
  ASSERT_EQ(anti.exitCode, 0) << anti.err;
  EXPECT_EQ(ContentLines(anti.out), ContentLines(text_));
  // For catdoc, -w likewise turns wrapping off and -d sets the output character set.
  vltest::RunResult cat = RunCaptured({"catdoc", "-w", "-d", "utf-8", doc});
  ASSERT_EQ(cat.exitCode, 0) << cat.err;
  EXPECT_EQ(ContentLines(cat.out), ContentLines(text_));
}

TEST_F(DocumentOracles, WeReadWhatLibreOfficeWritesFromText) {
  std::string in = dir_.file("lotext.txt");
  vltest::WriteFile(in, text_);
  std::string out = dir_.file("lo");
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  for (const char* format : {"doc", "docx"}) {
    // The import filter is told the encoding and the line ending, so LibreOffice does not have to
    // guess them from the content. Each format takes its own run, and the results, lotext.doc and
    // lotext.docx, lie side by side.
    Soffice({"--infilter=Text (encoded):UTF8,LF,,,", "--convert-to", format}, {in}, out);
    EXPECT_EQ(NormaliseText(HelperText(out + "/lotext." + format)), NormaliseText(text_)) << format;
  }
}

// python-docx builds a document with a table, tabs, a line break, a header
// and a footer (both left out of the text); we read
// it directly, and again after LibreOffice has saved it as a Word 97 file
// (table rows end in row marks there, found through paragraph properties).
// A hand-made package adds fields whose codes must vanish.
TEST_F(DocumentOracles, TablesBreaksAndFieldsFromOtherWriters) {
  const std::string tableDocx = dir_.file("table.docx");
  // Backslashes are doubled where Python has to see the escape: '\\t' here reaches the script as
  // \t. The middle cell of the second row is left empty on purpose.
  ASSERT_EQ(vltest::RunTool({kPython, "-c",
                             "import sys, docx\n"
                             "d = docx.Document()\n"
                             "d.add_paragraph('标题 Title')\n"
                             "t = d.add_table(rows=2, cols=3)\n"
                             "vals = [['a1', 'b1', 'c1'], ['a2', '', 'c2']]\n"
                             "for r in range(2):\n"
                             "    for c in range(3):\n"
                             "        t.cell(r, c).text = vals[r][c]\n"
                             "p = d.add_paragraph('tab\\there')\n"
                             "p.add_run().add_break()\n"
                             "p.add_run('after break')\n"
                             "d.add_paragraph('最后')\n"
                             "d.sections[0].header.paragraphs[0].text = '页眉 header'\n"
                             "d.sections[0].footer.paragraphs[0].text = '页脚 footer'\n"
                             "d.save(sys.argv[1])\n",
                             tableDocx}),
            0);
  // Cells are joined by tabs and each row is a line, so the empty cell shows as two tabs in a row
  // in "a2\t\tc2". The break inside the paragraph becomes a line feed just like the end of a
  // paragraph.
  const std::string tableText = "标题 Title\na1\tb1\tc1\na2\t\tc2\ntab\there\nafter break\n最后";

  const std::string fieldDocx = dir_.file("fields.docx");
  // A complex field is a run of marks: begin, the instruction, separate, the shown result, end.
  // Only what stands between separate and end belongs to the text, so "link text" stays while the
  // HYPERLINK instruction goes. The last paragraph holds a page break inside a run, expected as a
  // line feed between "page" and "two".
  const std::string body =
      "<w:p><w:r><w:t xml:space=\"preserve\">see </w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"http://127.0.0.1/\" </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>link text</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> here</w:t></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">author: </w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> AUTHOR </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>Somebody</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
      "<w:p><w:r><w:t>page</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>two</w:t></w:r></w:p>";
  // The package has just three parts: the content types, the root relationship that points to the
  // main document, and the document itself.
  ASSERT_TRUE(vltest::WriteZip(
      fieldDocx,
      {{"[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
       {"_rels/.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
       {"word/document.xml",
        "<?xml version=\"1.0\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
            body + "</w:body></w:document>"}}));
  const std::string fieldText = "see link text here\nauthor: Somebody\npage\ntwo";

  // The expected strings are compared as they stand, so they have to be written in the form
  // NormaliseText produces.
  EXPECT_EQ(NormaliseText(HelperText(tableDocx)), tableText);
  EXPECT_EQ(NormaliseText(HelperText(fieldDocx)), fieldText);

  std::string out = dir_.file("lo");
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  // The results go to a directory of their own as table.doc and fields.doc. They are held against
  // the same expected strings as the direct reads, so both formats must give identical text.
  Soffice({"--convert-to", "doc"}, {tableDocx, fieldDocx}, out);
  EXPECT_EQ(NormaliseText(HelperText(out + "/table.doc")), tableText);
  EXPECT_EQ(NormaliseText(HelperText(out + "/fields.doc")), fieldText);
}

}  // namespace
