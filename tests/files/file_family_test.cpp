// The calculator families whose files share one layout: signatures, extensions, attributes.
#include "files/file_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantora {
namespace {

// Iterators do not convert to bytes, so the braces select the range constructor and copy the
// characters one by one; an empty text gives an empty vector.
std::vector<std::uint8_t> AsBytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(FileFamilies, SignatureAndExtensionsOfEachFamily) {
  struct Case {
    FileFamily family;
    std::string written;
    std::string group;
    // Differs from family only for Voyage200, which is written with the signature of Ti92Plus.
    FileFamily read_back;  // from the signature alone
  };
  const std::vector<Case> cases{
      {FileFamily::Ti92, "**TI92**", "92g", FileFamily::Ti92},
      {FileFamily::Ti92Plus, "**TI92P*", "9xg", FileFamily::Ti92Plus},
      {FileFamily::Voyage200, "**TI92P*", "v2g", FileFamily::Ti92Plus},
      {FileFamily::Ti89, "**TI89**", "89g", FileFamily::Ti89},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FamilyName(c.family));
    const FileSignature signature = FamilySignature(c.family);
    EXPECT_EQ(std::string(signature.begin(), signature.end()), c.written);
    EXPECT_EQ(GroupExtension(c.family), c.group);
    EXPECT_EQ(FamilyOfExtension(c.group), c.family);
    // The added text shows that bytes after the eight of the signature are ignored.
    EXPECT_EQ(FamilyOfSignature(AsBytes(c.written + "rest")), c.read_back);
    // The extension tells the two families that share a signature apart.
    EXPECT_EQ(FamilyOfFile(c.read_back, c.group), c.family);
  }
  // This signature is recognised when read, although FamilySignature does not give it for
  // Voyage200. Below, the v2g extension does not override a Ti89 signature: an extension decides
  // only between families that share one.
  EXPECT_EQ(FamilyOfSignature(AsBytes("**V200**")), FileFamily::Voyage200);
  EXPECT_EQ(FamilyOfFile(FileFamily::Ti89, "v2g"), FileFamily::Ti89);
  // Near misses: another model, one character short, empty, wrong letter case, and a wrong last
  // character. The whole signature has to match exactly.
  for (const std::string other : {"**TI85**", "**TI92*", "", "**ti92**", "**TI92P-"}) {
    EXPECT_EQ(FamilyOfSignature(AsBytes(other)), std::nullopt) << other;
  }
}

TEST(FileFamilies, ExtensionsNameTheirFamily) {
  // A leading dot and the letter case make no difference, as ".89Z" and "9Xt" show, but the rest
  // must match in full: "89" is too short and ".89pp" too long.
  const std::vector<std::pair<std::string, std::optional<FileFamily>>> cases{
      {"89p", FileFamily::Ti89},      {".89Z", FileFamily::Ti89},     {"9Xt", FileFamily::Ti92Plus},
      {".9xy", FileFamily::Ti92Plus}, {"V2G", FileFamily::Voyage200}, {"92b", FileFamily::Ti92},
      {"89b", std::nullopt},  // no memory-image backups on Flash models
      {"92z", std::nullopt},          {"92y", std::nullopt},          {"89q", FileFamily::Ti89},
      {".V2U", FileFamily::Voyage200}, {"9xk", FileFamily::Ti92Plus}, {"92k", std::nullopt},  // no Flash on a TI-92
      {"txt", std::nullopt},          {"89", std::nullopt},           {".89pp", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [extension, family] : cases) EXPECT_EQ(FamilyOfExtension(extension), family) << extension;
}

TEST(FileFamilies, SingleFileExtensionOfATypeInAFamily) {
  struct Case {
    std::uint8_t type;
    FileFamily family;
    std::optional<std::string> extension;
  };
  // The same type code gets a different ending in each family: 0x21 gives v2z for Voyage200, 89z
  // for Ti89 and nothing for Ti92.
  const std::vector<Case> cases{
      {0x12, FileFamily::Ti89, "89p"},      {0x0B, FileFamily::Ti92Plus, "9xt"},
      {0x10, FileFamily::Voyage200, "v2i"}, {0x1C, FileFamily::Ti92Plus, "9xy"},
      {0x21, FileFamily::Voyage200, "v2z"}, {0x21, FileFamily::Ti89, "89z"},
      {0x14, FileFamily::Ti89, "89x"},      {0x21, FileFamily::Ti92, std::nullopt},
      {0x1C, FileFamily::Ti92, std::nullopt},
      // Backups, folders, clocks, applications: never a single-variable file.
      {0x1D, FileFamily::Ti92, std::nullopt}, {0x1D, FileFamily::Ti89, std::nullopt},
      {0x1F, FileFamily::Ti89, std::nullopt}, {0x18, FileFamily::Ti89, std::nullopt},
      {0x24, FileFamily::Voyage200, std::nullopt},
  };
  for (const Case& c : cases) {
    // The type is widened to int because a stream would print a std::uint8_t as a character.
    EXPECT_EQ(SingleFileExtension(c.type, c.family), c.extension) << int{c.type} << " " << FamilyName(c.family);
  }
  // Every extension a family lists is one it is recognised by.
  for (const FileFamily family : kFileFamilies) {
    // Checks the family tables against the lookup functions in both directions, so an entry added
    // to a table is covered here without a new case.
    for (const FamilyFileType& type : FamilyFileTypes(family)) {
      EXPECT_EQ(FamilyOfExtension(type.extension), family) << type.extension;
      // A flash entry must have its type set, because it is dereferenced without a check. Its
      // extension comes from FlashFileExtension alone; the single-file lookup has to give nothing
      // for the same type.
      if (type.flash) {
        EXPECT_EQ(FlashFileExtension(*type.type, family), type.extension);
        EXPECT_EQ(SingleFileExtension(*type.type, family), std::nullopt) << type.extension;
      } else if (type.type && *type.type != 0x1D) {
        // Entries without a type are checked only by extension, and so is the backup type 0x1D,
        // for which SingleFileExtension gives nothing.
        EXPECT_EQ(SingleFileExtension(*type.type, family), type.extension);
      }
    }
  }
}

TEST(FileFamilies, AttributesAndFlashTypeNames) {
  EXPECT_FALSE(IsArchivedAttribute(0) || IsLockedAttribute(0));
  EXPECT_TRUE(IsLockedAttribute(1) && !IsArchivedAttribute(1));
  EXPECT_TRUE(IsArchivedAttribute(2) && IsArchivedAttribute(3));
  // Archived is not simply any value above 1: 2 and 3 count, 4 does not.
  EXPECT_FALSE(IsArchivedAttribute(4));
  // Pairs of the attribute given and the one stored. An archived 2 is stored as 3, and 7 becomes 0
  // rather than being masked down to 3.
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> written{{0, 0}, {1, 1}, {2, 3}, {3, 3}, {7, 0}};
  for (const auto& [given, stored] : written) EXPECT_EQ(WrittenAttribute(given), stored) << int{given};

  // A type can have a name here without having a single-file extension: 0x24 is named below, yet
  // SingleFileExtension gives nothing for it on Voyage200.
  EXPECT_EQ(FlashTypeName(0x1C), "other");
  EXPECT_EQ(FlashTypeName(0x21), "assembly program");
  EXPECT_EQ(FlashTypeName(0x24), "Flash application");
  EXPECT_EQ(FlashTypeName(0x0B), std::nullopt);  // the link's table names the TI-92's types
}

}  // namespace
}  // namespace vantora
