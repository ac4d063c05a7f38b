/*
 * Writes INI files and debug dumps into a temporary folder and checks the names and contents that
 * land on disk. The INI test covers one parse, edit and save round trip, then input that cannot be
 * parsed. The dump tests pass small images and metadata and look for files whose names carry the
 * given number and image size.
 */
#include "api/debug/dumps.h"

#include "api/debug/ini_file.h"
#include "support/images.h"
#include "support/temporary_folder.h"

namespace zeph::test {
namespace {

TEST(IniFile, ParsesEditsAndSaves) {
  const TemporaryFolder folder;
  // The section name runs to the last bracket, giving "one]two", and the key ends at the first
  // equals sign, so the value is "1 = 2". Notes and blank lines are lost on saving.
  folder.write("a.ini", "# note\n\n[one]two]\r\n  key \t= 1 = 2 \n");
  IniFile store;
  ASSERT_TRUE(IniFile_Open(store, folder.pathOf("a.ini").c_str()));
  EXPECT_TRUE(IniFile_SetInt(store, "new", "n", 1));
  EXPECT_TRUE(IniFile_SetInt(store, "new", "n", -2));
  EXPECT_FALSE(IniFile_SetInt(store, "new", std::string(64, 'k').c_str(), 3));
  ASSERT_TRUE(IniFile_Save(store));
  EXPECT_EQ(folder.read("a.ini"), "[one]two]\nkey=1 = 2\n[new]\nn=-2\n");

  for (const char* malformed : {"[open\n", "key=1\n", "[a]\nwords\n", "# only a note\n"}) {
    folder.write("b.ini", malformed);
    for (const bool readOnly : {true, false}) {
      IniFile other{readOnly};
      // Unparsable text fails a read-only open, while a writable store opens anyway and starts
      // empty.
      EXPECT_EQ(IniFile_Open(other, folder.pathOf("b.ini").c_str()), !readOnly) << malformed;
      EXPECT_TRUE(other.sections.empty());
    }
  }
}

TEST(Dumps, WriteTheInputsUnderTheirNames) {
  const TemporaryFolder folder;
  const TestImage image(PIXEL_NV21, 4, 2, 1);
  const CaptureMetadata metadata{.faceRects = {Rect{1, 2, 3, 4}}, .faceOrients = {3}, .facenum = 1};
  const uint8_t record[] = {'m', 'a', 'p'};
  EXPECT_EQ(ZEPH_DumpDisparityInputs({folder.path(), 77, true}, image, image, metadata, {.stCaliParams = {{0.5f}}}),
            POK);
  EXPECT_EQ(ZEPH_DumpVozirevInputs({folder.path(), 78}, image, metadata, record, {{}, 40}), POK);

  // Row padding is dumped too: two luma rows of 5 bytes and one chroma row of 6 make 16, where
  // tight rows would give 12.
  EXPECT_EQ(folder.read("VLMZEPHRIGHT_77_1_4X2.NV21").size(), 2 * 5u + 6u);
  EXPECT_TRUE(folder.read("VLMZEPHRIGHT_77_zephpair_cali_decoded.txt").starts_with("0.500000\r\n0.000000"));
  EXPECT_TRUE(folder.read("VLMZEPHRIGHT_77_cropsize.txt").starts_with("[0]\ni32MainWidth_CropNoScale=0\n"));
  EXPECT_TRUE(
      folder.read("VLMZEPH_78_0_4X2_metadata.txt")
          .ends_with("i32BlurIntensity=40\nfacenum=1\n[0_face_0]\nleft=1\ntop=2\nright=3\nbottom=4\norient=3\n"));
  EXPECT_EQ(folder.read("VLMZEPH_78_0_4X2.disp"), "map");
}

TEST(Dumps, APathThatDoesNotFitWritesNothing) {
  const TemporaryFolder folder;
  std::string longName = folder.path();
  // Trailing slashes still name the same folder, so the length is what makes the dump fail.
  longName.resize(1015, '/');
  const TestImage image(PIXEL_GRAY, 4, 2);
  EXPECT_EQ(ZEPH_DumpDisparityInputs({longName.c_str(), 77}, image, image, {}, {}), PERR_GENERAL);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace zeph::test
