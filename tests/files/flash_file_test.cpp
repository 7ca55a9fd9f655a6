// Flash files: reading and writing their parts, checking a part against a calculator, and how the
// file page names them. Every file here is a small synthetic one built by the test.
#include "files/flash_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "files/file_family.h"
#include "files/file_info.h"
#include "files/file_list.h"
#include "files/info_panel.h"
#include "support/child_process.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// `size` bytes starting with `first`, then a pattern that shows a shifted or cut copy.
Bytes Data(std::uint8_t first, std::size_t size) {
  Bytes data(size);
  // The term i / 251 keeps the pattern from repeating every 256 bytes: byte 257 is 7 * 257 + 1 =
  // 1800, stored as 8, while byte 1 is 7. A copy that is off by a whole 256 or 65536 bytes
  // therefore compares unequal.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  // An empty vector has no element 0 to set, and App89("Calc", 0) does ask for no data.
  if (size > 0) data[0] = first;
  return data;
}

// The part's size field is taken from the data here, so a part built by this helper agrees with
// itself; the tests that need a wrong size damage the finished bytes instead. The default revision
// is 2.09.
FlashPart Part(const std::string& name, std::uint8_t device, std::uint8_t type, std::uint8_t hardware, Bytes data,
               std::uint8_t major = 2, std::uint8_t minor = 9) {
  FlashPart part;
  // The size has to be read before the data is moved away below; after the move it could no longer
  // be relied on.
  part.header = {name, major, minor, device, type, hardware, static_cast<std::uint32_t>(data.size())};
  part.data = std::move(data);
  return part;
}

// Hardware 0 means that the header names no model. For an application that is no obstacle, as the
// target check shows further down, while an operating system with 0 is refused.
FlashPart App89(const std::string& name = "Calc", std::size_t size = 40) {
  return Part(name, kFlashDeviceTi89, kFlashApplication, 0, Data(kFlashApplicationDataStart, size));
}
FlashPart OsFor(std::uint8_t device, std::uint8_t hardware, std::size_t size = 64) {
  return Part("", device, kFlashOs, hardware, Data(kFlashOsDataStart, size));
}
// A licence lies in a file beside other parts but is not sent to a calculator, so tests put it
// first to see that it is skipped when sending and still counted and listed.
FlashPart Licence(std::uint8_t device = kFlashDeviceTi89) {
  return Part("License", device, kFlashLicence, 0, Data('L', 30), 1, 0);
}

// The test framework builds a new fixture for each test, so each one starts with an empty scratch
// folder and can reuse file names without seeing another test's files.
class FlashFileTest : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return fs::path(dir_.path()) / name; }
  fs::path Put(const std::string& name, const Bytes& bytes) const {
    test::WriteBytes(Path(name), bytes);
    return Path(name);
  }

  test::ScratchDir dir_;
};

// The header's fields sit where calculators and other programs look for them.
TEST_F(FlashFileTest, WrittenHeaderHasEachFieldAtItsOffset) {
  // The values are picked so that a mix-up shows: 0x10203 has a different value in each byte of
  // the size field, and minor revision 10 would read 0x10 if it were stored as decimal digits.
  const Bytes bytes = FlashFileBytes({Part("Abc", 0x88, kFlashApplication, 8, Data(0x81, 0x10203), 3, 10)});
  ASSERT_EQ(bytes.size(), kFlashHeaderSize + 0x10203);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "**TIFL**");
  EXPECT_EQ(bytes[8], 3);
  EXPECT_EQ(bytes[9], 10);
  EXPECT_EQ(bytes[16], 3);
  // The length 8 is passed because a string made from the literal alone would end at its first
  // zero byte. The name field is filled up with zeros after its three letters, whose count stands
  // in byte 16.
  EXPECT_EQ(std::string(bytes.begin() + 17, bytes.begin() + 25), std::string("Abc\0\0\0\0\0", 8));
  EXPECT_EQ(bytes[48], 0x88);
  EXPECT_EQ(bytes[49], 0x24);
  EXPECT_EQ(bytes[73], 8);
  // The size is stored low byte first: 0x00010203 becomes 03 02 01 00. The header ends there, so
  // byte 78 is the first data byte.
  EXPECT_EQ(Bytes(bytes.begin() + 74, bytes.begin() + 78), (Bytes{0x03, 0x02, 0x01, 0x00}));
  EXPECT_EQ(bytes[78], 0x81);

  // A name of nine characters does not fit the eight-byte field, and the writer throws instead of
  // cutting it.
  EXPECT_THROW(FlashFileBytes({App89("NineChars")}), EFileFormatError);
}

// Written and read back, whole and headers only; a part of exactly two full blocks keeps its
// length and is followed by the next part.
TEST_F(FlashFileTest, PartsRoundTrip) {
  // The long part sits in the middle: 131072 bytes are two blocks of 65536, and a reader that lost
  // count at a block's edge would not find the certificate's header behind it.
  const std::vector<FlashPart> parts{Licence(), App89("Calc", 65536 * 2), Part("Cert", 0x98, kFlashCertificate, 9,
                                                                               Data(0x03, 5), 1, 0)};
  WriteFlashFile(Path("calc.89k"), parts);
  const std::vector<FlashPart> read = ReadFlashFile(Path("calc.89k"));
  // This has to stop the test on a mismatch, since the loop below indexes both lists with the same
  // i.
  ASSERT_EQ(read.size(), parts.size());
  std::vector<FlashHeader> headers;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(read[i].header, parts[i].header) << i;
    EXPECT_EQ(read[i].data, parts[i].data) << i;
    headers.push_back(parts[i].header);
  }
  EXPECT_EQ(read[1].header.data_size, 131072u);
  // Reading the headers alone must give the same list, so it has to step over each part's data by
  // the size in its header.
  EXPECT_EQ(ReadFlashHeaders(Path("calc.89k")), headers);
  EXPECT_FALSE(read[0].header.IsSent());
  EXPECT_TRUE(read[1].header.IsSent() && read[2].header.IsSent());
  // The minor revision is shown with two digits, so 2 and 9 give "2.09" and not "2.9".
  EXPECT_EQ(read[1].header.RevisionText(), "2.09");
  EXPECT_EQ(read[2].header.RevisionText(), "1.00");

  // Writing again over it replaces it.
  WriteFlashFile(Path("calc.89k"), {App89("Other")});
  EXPECT_EQ(ReadFlashFile(Path("calc.89k")).at(0).header.name, "Other");
}

TEST_F(FlashFileTest, DamagedFilesAreRefusedWithTheirReason) {
  // The intact file has 78 + 100 bytes for its first part, so the second header begins at byte
  // 178, the second data at 256, and the whole ends at 326.
  const Bytes good = FlashFileBytes({OsFor(0x98, 3, 100), App89("Calc", 70)});
  const std::size_t second = kFlashHeaderSize + 100;  // where the second part's header begins
  // The change is made to a fresh copy, so one row's damage cannot carry over into the next.
  const auto with = [&](std::function<void(Bytes&)> change) {
    Bytes bytes = good;
    change(bytes);
    return bytes;
  };
  struct Case {
    std::string label;
    Bytes bytes;
    std::string reason;  // after `Flash file "PATH": `; empty: not a Flash file at all
  };
  // Offsets such as 48, 49 and 73 count from the start of a part's header, hence `second + 49` for
  // the data type of part 2. For "second part cut" the file ends at 178 + 78 + 12 = 268, which
  // leaves 12 of the 70 promised bytes. The eight signature bytes alone already make it a Flash
  // file, so that row gets a reason, whereas the empty file is simply not one.
  const std::vector<Case> cases{
      {"empty", {}, ""},
      {"a variable file", test::SingleFile(0x0B, {1}), ""},
      {"signature only", {'*', '*', 'T', 'I', 'F', 'L', '*', '*'},
       "its part 1 is cut short: the file ends 8 bytes into its 78-byte header"},
      {"second part cut", with([&](Bytes& b) { b.resize(second + kFlashHeaderSize + 12); }),
       "its part 2 says 70 bytes but the file ends after 12"},
      {"second header cut", with([&](Bytes& b) { b.resize(second + 40); }),
       "its part 2 is cut short: the file ends 40 bytes into its 78-byte header"},
      {"bytes after the parts", with([](Bytes& b) { b.insert(b.end(), {0, 0, 0, 0, 0}); }),
       "after its part 2 come 5 bytes that are no Flash part"},
      {"OS start", with([](Bytes& b) { b[kFlashHeaderSize] = 0x81; }),
       "an operating system's data must start with 0x80 (part 1 starts with 0x81)"},
      {"application start", with([&](Bytes& b) { b[second + kFlashHeaderSize] = 0x80; }),
       "an application's data must start with 0x81 (part 2 starts with 0x80)"},
      {"device", with([](Bytes& b) { b[48] = 0x73; }),
       "its part 1 is for device 0x73, not a TI-89 or TI-89 Titanium nor a TI-92 Plus or Voyage 200"},
      {"data type", with([&](Bytes& b) { b[second + 49] = 0x12; }),
       "its part 2 has data type 0x12, which is no operating system, application, certificate or licence"},
      {"hardware of the other device", with([](Bytes& b) { b[73] = 8; }),
       "its part 1 is for the TI-89 or TI-89 Titanium but names hardware 8, which is none of theirs"},
      {"unknown hardware", with([](Bytes& b) { b[73] = 5; }),
       "its part 1 is for the TI-89 or TI-89 Titanium but names hardware 5, which is none of theirs"},
      {"name length", with([&](Bytes& b) { b[second + 16] = 9; }),
       "its part 2 gives its name 9 characters; a header holds 8"},
      {"no data", FlashFileBytes({App89("Calc", 0)}), "its part 1 holds no data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path file = Put("bad.89u", c.bytes);
    // A file without the signature gets a sentence of its own; the others get the common beginning
    // followed by the row's reason.
    const std::string expected = c.reason.empty() ? "\"" + file.string() + "\" is not a Flash file"
                                                  : "Flash file \"" + file.string() + "\": " + c.reason;
    // The three ways in must agree word for word. That includes the header reader, which has to
    // notice short data and a wrong first data byte although it returns neither.
    const std::vector<std::function<void()>> readers{
        [&] { ParseFlashFile(c.bytes, file.string()); },
        [&] { ReadFlashFile(file); },
        [&] { ReadFlashHeaders(file); },
    };
    for (const auto& read : readers) {
      try {
        read();
        // This records a failure without throwing, so the catch below cannot swallow it. An
        // exception of another type leaves the loop and fails the test.
        ADD_FAILURE() << "read without an error";
      } catch (const EFileFormatError& error) {
        EXPECT_EQ(error.Message(), expected);
      }
    }
  }
}

TEST_F(FlashFileTest, AFileLargerThanAnyFlashFileIsNotRead) {
  // The file starts out valid and is then stretched to one byte over the limit, the smallest size
  // that must be refused. The size has to be judged before the contents, or the added zeros would
  // be reported as bytes after the last part.
  const fs::path file = Put("huge.89u", FlashFileBytes({OsFor(0x98, 3)}));
  fs::resize_file(file, kMaxFlashFileSize + 1);  // sparse: costs no disk
  const std::string expected = "\"" + file.string() + "\" is larger than 8 MB, more than any Flash file";
  for (const std::function<void()>& read : std::vector<std::function<void()>>{
           [&] { ReadFlashFile(file); }, [&] { ReadFlashHeaders(file); }}) {
    try {
      read();
      ADD_FAILURE() << "read without an error";
    } catch (const EFileFormatError& error) {
      EXPECT_EQ(error.Message(), expected);
    }
  }
}

TEST(FlashTargetCheck, EachKindOfPartGoesOnlyWhereItBelongs) {
  // A target is the device number and the hardware number the calculator reported. One device
  // number covers two models, 0x98 with hardware 3 or 9 and 0x88 with 1 or 8, so the hardware
  // number tells them apart.
  const FlashTarget ti89{0x98, 3};
  const FlashTarget titanium{0x98, 9};
  const FlashTarget ti92plus{0x88, 1};
  const FlashTarget v200{0x88, 8};
  const FlashTarget ti92{0x89, std::nullopt};
  // The device is known here but the model is not: enough for an application, too little for an
  // operating system.
  const FlashTarget unknown89{0x98, std::nullopt};
  struct Case {
    FlashPart part;
    FlashTarget calculator;
    // Empty when the part may be sent, otherwise the exact sentence for the person.
    std::optional<std::string> refusal;
  };
  // An operating system must match in device and hardware, so one for hardware 3 is refused by
  // hardware 9 although both are 0x98. Applications and certificates need the device alone. A
  // TI-92 is refused for its lack of Flash memory before the part's own device is compared, which
  // is why both parts tried on it get the same text.
  const std::vector<Case> cases{
      {OsFor(0x98, 3), ti89, std::nullopt},
      {OsFor(0x98, 9), titanium, std::nullopt},
      {OsFor(0x88, 8), v200, std::nullopt},
      {OsFor(0x98, 3), titanium,
       "the operating system is made for the TI-89 (hardware 3), and the calculator is a TI-89 Titanium (hardware 9)"},
      {OsFor(0x88, 8), ti92plus,
       "the operating system is made for the Voyage 200 (hardware 8), and the calculator is a TI-92 Plus (hardware 1)"},
      {OsFor(0x88, 1), ti89,
       "the operating system is made for the TI-92 Plus (hardware 1), and the calculator is a TI-89 (hardware 3)"},
      {OsFor(0x98, 0), ti89,
       "the operating system names no model in its header, so it cannot be checked against the calculator"},
      {OsFor(0x98, 9), unknown89,
       "the operating system is made for the TI-89 Titanium (hardware 9), and the calculator did not tell which "
       "model of the TI-89 or TI-89 Titanium it is"},
      {OsFor(0x98, 3), ti92, "the calculator is a TI-92, which has no Flash memory"},
      // The models of a device share applications and certificates, whatever hardware they name.
      {App89(), ti89, std::nullopt},
      {App89(), titanium, std::nullopt},
      {App89(), unknown89, std::nullopt},
      {Part("Geo", 0x88, kFlashApplication, 1, Data(0x81, 4)), v200, std::nullopt},
      {Part("Cert", 0x98, kFlashCertificate, 0, Data(0, 4)), titanium, std::nullopt},
      {Part("Geo", 0x88, kFlashApplication, 8, Data(0x81, 4)), titanium,
       "the application \"Geo\" is made for the TI-92 Plus or Voyage 200, and the calculator is a TI-89 Titanium "
       "(hardware 9)"},
      {Part("Cert", 0x98, kFlashCertificate, 0, Data(0, 4)), ti92plus,
       "the certificate \"Cert\" is made for the TI-89 or TI-89 Titanium, and the calculator is a TI-92 Plus "
       "(hardware 1)"},
      {App89(), ti92, "the calculator is a TI-92, which has no Flash memory"},
      {Licence(), ti89, "the licence \"License\" stays on the PC: a licence is never sent"},
      // A name's line breaks and escapes cannot split the message or reach a terminal as such.
      {Part("X\nY\r\x1B[2J", 0x98, kFlashOs, 3, Data(kFlashOsDataStart, 8)), titanium,
       "the operating system \"X\\x0AY\\x0D\\x1B[2J\" is made for the TI-89 (hardware 3), and the calculator is a "
       "TI-89 Titanium (hardware 9)"},
  };
  for (const Case& c : cases) {
    // The numbers are widened to int for the failure text, because a std::uint8_t would be printed
    // as a character.
    EXPECT_EQ(FlashPartRefusal(c.part.header, c.calculator), c.refusal)
        << FlashTypeText(c.part.header.type) << " " << int{c.part.header.hardware_id} << " to "
        << int{c.calculator.device};
  }

  // A file goes when every part to be sent may; its licence is left out.
  EXPECT_EQ(FlashFileRefusal({Licence(), OsFor(0x98, 9)}, titanium), std::nullopt);
  // The file's refusal is that of the part which cannot go: the licence is passed over, the
  // application fits the device, and the operating system for hardware 3 stops the whole file.
  EXPECT_EQ(FlashFileRefusal({Licence(), App89(), OsFor(0x98, 3)}, titanium),
            FlashPartRefusal(OsFor(0x98, 3).header, titanium));
  // With the licence left out nothing remains to send, so this must be a refusal and not an empty
  // success.
  EXPECT_EQ(FlashFileRefusal({Licence()}, titanium), "it holds a licence only, and a licence is never sent");
}

TEST_F(FlashFileTest, TheFilePageNamesFlashFilesAndTheirParts) {
  Put("calc.89k", FlashFileBytes({Licence(), App89("Calc")}));
  Put("new.v2u", FlashFileBytes({OsFor(0x88, 8)}));
  Put("os.9xu", FlashFileBytes({OsFor(0x88, 1)}));
  Put("cert.89q", FlashFileBytes({Part("Cert", 0x98, kFlashCertificate, 9, Data(0, 4), 1, 3)}));
  Put("lic.89k", FlashFileBytes({Licence()}));
  // One byte is missing from the end, so the header is complete and still promises 70 bytes where
  // 69 follow.
  Put("cut.89k", [] {
    Bytes b = FlashFileBytes({App89("Calc", 70)});
    b.resize(b.size() - 1);
    return b;
  }());
  const TypeNameTable names{};
  struct Case {
    std::string file;
    std::uint8_t kind;
    std::string kind_text;
    std::string comment;
    std::optional<FileFamily> family;
    // Licences count here, so calc.89k has 2 parts while its comment speaks of the application
    // alone.
    std::int32_t parts;
  };
  // The kind follows the parts and not the extension: lic.89k ends like an application file but
  // holds no part to send, so it stays unrecognized and without a family. The comment names one
  // model if the hardware number does, and both models of the device for hardware 0.
  const std::vector<Case> cases{
      {"calc.89k", fkFlashApp, "Flash application", "Calc 2.09 (TI-89 or TI-89 Titanium)", FileFamily::Ti89, 2},
      {"new.v2u", fkFlashOs, "Operating system", "2.09 (Voyage 200)", FileFamily::Voyage200, 1},
      {"os.9xu", fkFlashOs, "Operating system", "2.09 (TI-92 Plus)", FileFamily::Ti92Plus, 1},
      {"cert.89q", fkFlashCertificate, "Certificate", "Cert 1.03 (TI-89 Titanium)", FileFamily::Ti89, 1},
      {"lic.89k", fkUnrecognized, "-", "(licence only)", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    VariableFileType info;
    info.FileName = Path(c.file);
    // The licence-only file also returns true: it was read properly, it just has no kind of its
    // own. Damage is reported by an exception instead, as cut.89k shows below.
    EXPECT_TRUE(ReadFileInfo(info));
    EXPECT_EQ(info.Kind, c.kind);
    EXPECT_EQ(FileKindText(info.Kind, names), c.kind_text);
    EXPECT_EQ(info.Comment, c.comment);
    EXPECT_EQ(info.Family, c.family);
    EXPECT_EQ(info.EntryCount, c.parts);
    EXPECT_EQ(IsFlashKind(info.Kind), c.kind != fkUnrecognized);
  }
  EXPECT_EQ(ListIncludedVariables(Path("calc.89k"), names),
            (std::vector<IncludedVariable>{{"License", "licence", kFlashLicence, 0},
                                           {"Calc", "application", kFlashApplication, 0}}));
  EXPECT_EQ(ListIncludedVariables(Path("new.v2u"), names),
            (std::vector<IncludedVariable>{{"(no name)", "operating system", kFlashOs, 0}}));

  VariableFileType cut;
  cut.FileName = Path("cut.89k");
  EXPECT_THROW(ReadFileInfo(cut), EFileFormatError);

  // The default list shows them; the damaged one says why in its row.
  const std::vector<FileListRow> rows = ListFiles(dir_.path(), FileListSettings{}, names);
  std::vector<std::string> listed;
  for (const FileListRow& row : rows) listed.push_back(row.FileName + " | " + row.Type);
  // The same damage that makes ReadFileInfo throw becomes a row here, so one bad file does not
  // hide the others. The rows are in name order, and the click on row 0 below depends on that to
  // reach calc.89k.
  EXPECT_EQ(listed, (std::vector<std::string>{"calc.89k | Flash application", "cert.89q | Certificate",
                                              "cut.89k | (unreadable or damaged)", "lic.89k | -",
                                              "new.v2u | Operating system", "os.9xu | Operating system"}));

  // The file page's panel lists the parts, under a comment made from the header.
  const InfoPanelData panel = FileListClick(dir_.path(), rows, {0}, names);
  EXPECT_EQ(panel.TypeLine, "Flash application");
  EXPECT_TRUE(panel.ShowIncludedVariables);
  EXPECT_EQ(panel.IncludedVariables.size(), 2u);
  EXPECT_EQ(panel.FullComment, "Calc 2.09 (TI-89 or TI-89 Titanium)");
  EXPECT_TRUE(panel.CommentReadOnly);
}

TEST(FlashFileExtensions, EachFlashFamilyHasItsThree) {
  // The last letter follows the data type, k for an application, u for an operating system and q
  // for a certificate; the first two follow the family. A TI-92, a licence and an unknown type
  // have no extension.
  EXPECT_EQ(FlashFileExtension(kFlashApplication, FileFamily::Ti89), "89k");
  EXPECT_EQ(FlashFileExtension(kFlashOs, FileFamily::Voyage200), "v2u");
  EXPECT_EQ(FlashFileExtension(kFlashCertificate, FileFamily::Ti92Plus), "9xq");
  EXPECT_EQ(FlashFileExtension(kFlashApplication, FileFamily::Ti92), std::nullopt);
  EXPECT_EQ(FlashFileExtension(kFlashLicence, FileFamily::Ti89), std::nullopt);
  EXPECT_EQ(FlashFileExtension(0x12, FileFamily::Ti89), std::nullopt);
  for (const FileFamily family : kFileFamilies) {
    std::size_t flash = 0;
    for (const FamilyFileType& type : FamilyFileTypes(family)) flash += type.flash ? 1 : 0;
    // The table of file types has to agree with the function above: three Flash types for a
    // family, and none for the TI-92.
    EXPECT_EQ(flash, family == FileFamily::Ti92 ? 0u : 3u) << FamilyName(family);
  }
}

}  // namespace
}  // namespace vantora
